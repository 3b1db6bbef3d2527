// Tag numbers, field types and values of the TIFF files, shared by the writer and the reader.
#pragma once

#include <cstdint>

namespace tiff {

enum FieldType : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

enum Tag : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kImageDescription = 270,
  kStripOffsets = 273,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kT6Options = 293,
  kResolutionUnit = 296,
};

inline constexpr std::uint16_t kCompressionNone = 1;
inline constexpr std::uint16_t kCompressionGroup4 = 4;
inline constexpr std::uint16_t kWhiteIsZero = 0;
inline constexpr std::uint16_t kBlackIsZero = 1;

}  // namespace tiff
