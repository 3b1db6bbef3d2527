// Group 4 facsimile coding (ITU-T T.6) of bilevel images: every row coded two-dimensionally against the row above
// (the first against an imaginary white row), no end-of-line codes between rows, the end-of-facsimile block (two
// EOL codes) after the last row and 0 bits up to a whole byte.
//
// Packed rows: one bit per pixel, most significant bit first, 1 = black, each row ceil(width / 8) bytes; pad bits
// after the last pixel of a row count as white. Neither function throws.
#pragma once

#include <cstddef>

#include "devicelink/strings/tstring.h"

// Largest width or height the codec takes; positions and runs stay well inside 32 bits.
inline constexpr int kGroup4MaxDimension = 1 << 20;

// Codes height packed rows of width pixels from rows (which must hold ceil(width / 8) x height bytes) and appends
// the code to out. Returns the length of the code in bytes; 0 for bad arguments or when out cannot grow (out then
// keeps what it held).
unsigned EncodeGroup4(const TSTRING* rows, int width, int height, TSTRING* out);

enum class Group4Error {
  kNone,
  kBadArgument,  // width or height out of range, or no output
  kNoRoom,       // the output cannot hold the rows
  kShortData,    // the code ends, or holds the end-of-facsimile block, before the last row is complete
  kBadCode,      // a bit pattern that is no mode or run code where one must stand, or an EOL inside a row
  kBadPosition,  // a mode that puts a changing element outside the row or before the current position
  kUnsupported,  // an extension code (uncompressed mode), which this decoder does not take
};

[[nodiscard]] const char* Group4ErrorText(Group4Error error);

// Decodes height rows of width pixels from length bytes of T.6 code into out (emptied first), as packed rows. Reads
// nothing past code + length; what follows the last row (the end-of-facsimile block, fill bits) is not examined.
bool DecodeGroup4(const unsigned char* code, std::size_t length, int width, int height, TSTRING* out,
                  Group4Error* error = nullptr);
