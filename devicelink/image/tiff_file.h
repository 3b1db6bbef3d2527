// The TIFF files of the image object: single-page, single-strip, little-endian baseline TIFF 6.0 in three variants,
// binary uncompressed, binary Group 4 (T.6) and 8-bit grey, with a fixed tag layout, 300 x 300 resolution and no
// absolute unit.
//
// The reader takes the files the writer makes and the same kind of file made by other writers (a directory elsewhere
// in the file, SHORT sizes and offsets, BitsPerSample left at its default of 1); it is not a general TIFF reader. Every
// offset, count and dimension it takes from a file is checked against the file and against the limits before use.
#pragma once

#include <cstdint>

#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

inline constexpr std::uint32_t kTiffResolution = 300;
// Private tag holding the offset just past the strip (Group 4 files, on request).
inline constexpr std::uint16_t kTiffEndOfDataTag = 34171;
inline constexpr std::uint32_t kTiffT6Options = 32;

// Limits on what the reader accepts; a file beyond them is refused before anything is allocated.
inline constexpr int kTiffMaxDimension = 16384;
inline constexpr std::uint64_t kTiffMaxPixels = std::uint64_t{1} << 26;  // 64 Mi pixels, one byte each once read

struct TiffLimits {
  int maxWidth = kTiffMaxDimension;
  int maxHeight = kTiffMaxDimension;
  std::uint64_t maxPixels = kTiffMaxPixels;
};

enum class TiffError {
  kNone,
  kBadArgument,   // writer: no output or pixels, a dimension of 0 or less, fewer pixels than width x height
  kNoRoom,        // the output could not grow
  kNotTiff,       // not "II", 42 (big-endian files included)
  kBadDirectory,  // directory outside the file, an entry count that does not match, or a second page
  kBadTag,        // a known tag with the wrong type or count, or a value outside the file
  kBadValue,      // a tag value this reader does not take (bits, compression, photometric, fill order, resolution..)
  kTooLarge,      // dimensions beyond the limits
  kShortData,     // the strip lies outside the file or is shorter than the pixels it promises
  kBadGroup4,     // the Group 4 strip does not decode into width x height pixels
};

[[nodiscard]] const char* TiffErrorText(TiffError error);

// Appends the 8-byte header "II", 42, 8.
bool WriteTIFFHeader(TSTRING* out);

// Empties out and writes the whole file of width x height grey pixels (pixels holds at least that many bytes): grey
// as 8-bit BlackIsZero, otherwise binarised (a pixel below threshold is black) as 1-bit WhiteIsZero, uncompressed or
// Group 4 (then with ImageWidth rounded up to a multiple of 8, the pad columns white). description, when not null,
// is stored as ImageDescription; endOfDataTag adds the private tag of a Group 4 file. The cursor of out is left at
// the start. False when an argument is bad or out cannot grow.
bool WriteTIFF(BITSTRING* out, const TSTRING* pixels, int width, int height, bool grey, bool group4,
               const char* description, bool endOfDataTag, int threshold, TiffError* error = nullptr);

// Reads a file into width x height grey pixels (binary files give 0 and 255). The width, height, bits per sample,
// compression and description outputs may be null. False for every file it does not take; out may then be partly
// filled.
bool ReadTIFF(const TSTRING* in, TSTRING* out, int* width, int* height, int* bitsPerSample, int* compression,
              TSTRING* description, TiffError* error = nullptr, const TiffLimits& limits = {});
