// BMP files of the image object: uncompressed, 40-byte info header. The writer makes bottom-up files of 1 bit (palette
// black then white) or 8 bits (grey palette) per pixel. The reader takes those, top-down ones (negative height), and
// the 4-bit (palette) and 24-bit (blue, green, red) files other programs write, turned into grey.
// Every field the reader takes from a file is checked against the file and the limits before use.
#pragma once

#include <cstdint>

#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

// Largest width or height, and pixel count, that the reader and writer take.
inline constexpr int kBmpMaxDimension = 16384;
inline constexpr std::uint64_t kBmpMaxPixels = std::uint64_t{1} << 26;
inline constexpr unsigned kBmpFileHeaderSize = 14;
inline constexpr unsigned kBmpInfoHeaderSize = 40;
inline constexpr unsigned kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

enum class BmpError {
  kNone,
  kBadArgument,  // writer: no output or pixels, a dimension out of range, a pixel count other than width x height
  kNoRoom,       // the output could not grow
  kTooShort,     // 54 bytes or fewer
  kNotBmp,       // no "BM", or reserved words not zero
  kBadHeader,    // info header not 40 bytes, planes not 1, a size field or colour count that does not fit the file,
                 // a 4-bit pixel beyond the palette
  kUnsupported,  // compression other than none, bits other than 1, 4, 8, 24, a 1-bit palette other than black, white
  kTooLarge,     // width or height not positive or beyond the limits
  kShortData,    // the data offset lies inside the headers and palette, or the rows run past the end of the file
};

[[nodiscard]] const char* BmpErrorText(BmpError error);

// Empties out and writes a bottom-up BMP of width x height grey pixels (exactly that many bytes). bits 8 keeps the
// grey values; bits 1 makes a pixel at or above threshold white.
bool WriteBMP(BITSTRING* out, const TSTRING* pixels, int width, int height, int bits, int threshold,
              BmpError* error = nullptr);

// Reads a BMP into width x height grey pixels, top row first. 1-bit files give 0 and 255; the palette of an 8-bit file
// is not applied (ours is grey). A 4-bit file's palette colours and a 24-bit file's pixels become grey by
// BmpGreyLevel. in and out are two strings; the width, height and bits outputs may be null (bits gives the file's 1,
// 4, 8 or 24). On failure out may be partly filled.
// Grey level of a colour: ITU-R BT.601 luma weights 0.299 red, 0.587 green, 0.114 blue, rounded (16-bit fixed point).
[[nodiscard]] constexpr unsigned char BmpGreyLevel(unsigned red, unsigned green, unsigned blue) {
  return static_cast<unsigned char>((19595u * red + 38470u * green + 7471u * blue + 32768u) >> 16);
}

bool ReadBMP(const TSTRING* in, TSTRING* out, int* width, int* height, int* bits, BmpError* error = nullptr);
