// The Aztec symbol encoder the bar-code windows call: a message in, a bitmap file out, one module drawn as a square
// of the given number of pixels. It stands in for the external encoder library and keeps its record and result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The encoder's input record. The fields keep their order and meaning; the message address is pointer-sized, so on
// a 64-bit machine the fields after it lie 4 bytes further on and the record is 72 bytes rather than 64. The
// caller zeroes the record before setting the fields.
struct AztecInput_t {
  const char* pMessage;      // the message bytes (8-bit, zero-terminated)
  int32_t nMessageLength;    // characters of the message to encode
  int32_t nModuleSize;       // pixels per module: 1 to kMaxModuleSize
  int32_t nErrorCorrection;  // 0: the usual 23 % (plus 3 codewords); 1 to 4: 10, 23, 36 or 50 %
  int32_t nSymbolSize;       // 0: the smallest symbol that holds the message at that error correction; 1 to 4 the
                             // compact sizes, 5 to 36 the full-range ones (kLargestSymbol the largest)
  int32_t nQuietZone;        // white modules around the symbol
  int32_t nReserved24;       // passed as 1, not used
  uint8_t bReserved28;       // passed as 0, not used
  uint8_t reserved29[27];
  int32_t nReserved56;
  int32_t nReserved60;
};

namespace aztec {

inline constexpr int kMaxModuleSize = 32;
inline constexpr int kLargestSymbol = 36;
// Longest message taken; no Aztec symbol holds more than about 3,800 characters.
inline constexpr int kMaxMessageLength = 8192;

enum class Status {
  Written,
  InvalidInput,          // no message, an empty or too long one, a module size or option out of range
  TooLongForCorrection,  // does not fit at this error correction and size; the largest symbol would hold it
  TooLong,               // no symbol holds it
  EncoderFailed,         // the encoder library failed for another reason (see detail)
  WriteFailed,           // the bitmap file could not be written (see detail)
};

struct Result {
  Status status = Status::EncoderFailed;
  std::string detail;  // the library's or the file system's words, for the message shown to the user
};

// Encodes the message and writes it as a 1-bit BMP file at outputPath (replacing any file there).
[[nodiscard]] Result EncodeFile(const AztecInput_t& input, const char* outputPath);

}  // namespace aztec

// The encoder's entry point: nonzero when a bitmap file readable as an image was written at the path.
int kdAztecEncodeFile(const AztecInput_t* input, const char* outputPath);
