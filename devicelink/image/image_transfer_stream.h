// The image-transfer stream: a 36-character ASCII header followed by raw or KIM-coded pixels.
//
//   "]!!)"  depth "1"/"8"  "b"  coding "T" (KIM) / "U" (uncoded)  "("
//   width, height, left, top, right, bottom, step: each four decimal digits ("%04d")
//
// Data after the header: "T" depth 8 a grey KIM stream, "T" depth 1 a binary KIM stream, "U" depth 8 width x height
// bytes, "U" depth 1 one bit per pixel (1 = white, most significant bit first, each row padded to a byte with 0s).
//
// Every field is range-checked before a header is written or accepted, so a caller may divide by the step and size
// buffers from width and height. Builders differ on whether right and bottom are the last column and row or the edges
// just past them, so the window is checked for order only: 0 <= left <= right, 0 <= top <= bottom.
#pragma once

#include "devicelink/image/kim_codec.h"
#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

inline constexpr unsigned kImageTransferHeaderLength = 36;
inline constexpr char kImageTransferMarker[] = "]!!)";
// Largest width or height that a transfer header may announce.
inline constexpr int kImageTransferMaxDimension = 2048;
// Largest value of a four-digit field.
inline constexpr int kImageTransferMaxField = 9999;

struct ImageTransferHeader {
  int depth = 8;  // 1 or 8
  bool coded = false;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int step = 1;

  bool operator==(const ImageTransferHeader&) const = default;
};

// True when every field lies in its range: depth 1 or 8; width and height 1..kImageTransferMaxDimension; step
// 1..kImageTransferMaxField; the edges 0..kImageTransferMaxField with left <= right and top <= bottom.
[[nodiscard]] bool IsValidImageTransferHeader(const ImageTransferHeader& header);

// Reads the header at the start of data. Numeric fields are decimal numbers that take up all four characters;
// leading blanks and a sign are allowed. False for a short or malformed header or a field out of range.
bool ParseImageTransferHeader(const unsigned char* data, unsigned length, ImageTransferHeader* header);

// The number of pixels that a header's width and height fields announce (their product), whether or not the other
// fields pass their checks: what a receiver must read past when it refuses the header. 0 when data is shorter than a
// header or either field is not a positive number.
[[nodiscard]] long long AnnouncedImageTransferPixels(const unsigned char* data, unsigned length);

// Appends the 36 header characters to out; false, nothing appended, for an invalid header or no room.
bool AppendImageTransferHeader(TSTRING* out, const ImageTransferHeader& header);

// Empties out and writes the header followed by the pixels (width x height bytes) in the coding asked for; uncoded
// depth 1 pixels at or above threshold are white.
bool BuildImageTransferStream(BITSTRING* out, const TSTRING* pixels, bool coded, int width, int height, int depth,
                              int threshold, int left, int top, int right, int bottom, int step,
                              KimError* error = nullptr);

// Empties out and decodes the stream into width x height grey pixels. A stream beginning with "]!!)" sets the
// in/out fields from its header (only once the header has been accepted); any other input is a headerless KIM stream
// decoded with the width, height and depth passed in.
bool DecodeImageTransferStream(const TSTRING* in, BITSTRING* out, bool* coded, int* width, int* height, int* depth,
                               int* left, int* top, int* right, int* bottom, int* step, KimError* error = nullptr);
