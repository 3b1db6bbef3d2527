// KIM, the imager's compact image code, and the KIM file.
//
// Grey (depth 8): 4-bit codes, two to a byte, high nibble first. A code 0..7 or 9..15 is a delta of 0..+7 or -7..-1
// against the previous pixel; code 8 is an escape followed by the pixel's high and low nibble. The predictor runs on
// across row ends. Encoders start it outside the byte range, so the first pixel is always an escape; an odd number
// of codes is padded with a code 8.
//
// Binary (depth 1): bytes giving alternating runs, white first. A leading byte 1 marks a black first run and codes
// no pixels; n in 1..255 is a run of n followed by a change of colour; 0 is 255 pixels with no change.
//
// KIM file: width and height as "%04d%04d", the grey stream, CR LF.
//
// Pixels are 8-bit grey, top row first, 0 black. All operations return true on success and never throw; on failure
// the output may be partly filled and `error`, when given, says why. Encoded output is left with its bit cursor at the
// start, ready for reading.
#pragma once

#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

// Largest width or height of a KIM stream or file: the KIM file's fields hold four decimal digits.
inline constexpr int kKimMaxDimension = 9999;
// Threshold with which the image object binarises: a pixel at or above it is white.
inline constexpr int kKimDefaultThreshold = 128;

enum class KimError {
  kNone,
  kBadArgument,       // width, height, depth, input length or offset out of range
  kNoRoom,            // the output string could not grow to the size needed
  kUnencodableStart,  // binary image whose first run is a single white pixel: the run code cannot express it
  kShortData,         // the stream ended before width x height pixels
  kRunTooLong,        // a run of the binary code passes the last pixel
  kBadHeader,         // an image-transfer header is malformed or has a field out of range
};

[[nodiscard]] const char* KimErrorText(KimError error);

// Empties out and writes a KIM file of width x height grey pixels (width and height 1..kKimMaxDimension, the input
// holding exactly width x height bytes).
bool CreateKIMFile(BITSTRING* out, const TSTRING* pixels, int width, int height, KimError* error = nullptr);

// Empties out and writes a headerless KIM stream: depth 8 the grey code followed by CR LF, depth 1 the run code of the
// pixels binarised at threshold. Refuses a binary image whose first run is a single white pixel (kUnencodableStart):
// a leading byte 1 always marks a black start, so no run code decodes back to it.
bool EncodeKIMStream(BITSTRING* out, const TSTRING* pixels, int width, int height, int depth, int threshold,
                     KimError* error = nullptr);

// Empties out and decodes width x height pixels of the given depth from the stream starting at byte offset of in.
// The grey predictor starts at 0. Fails unless exactly width x height pixels come out; bytes after the last pixel
// (the pad code, CR LF) are ignored, and nothing past the end of the input is read. in and out may be one string.
bool DecodeKIMStream(const TSTRING* in, TSTRING* out, int width, int height, int depth, unsigned offset,
                     KimError* error = nullptr);

// EncodeKIMStream without emptying: appends the stream after what out holds (a header, say). On failure out keeps
// its old size.
bool AppendKIMStream(BITSTRING* out, const TSTRING* pixels, int width, int height, int depth, int threshold,
                     KimError* error = nullptr);
