// Modes 3 to 5: 8-bit grey JPEG through libjpeg, with this system's memory source, memory destination and an error
// handler that abandons the conversion instead of ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_status.h"

namespace imvara::compression {

struct JpegCompressParams {
  int width = 480;
  int height = 640;
  int quality = 80;   // clamped to 0..100
  int smoothing = 0;  // clamped to 0..100
  bool fastDct = false;
  std::size_t outputLimit = kJpegOutputArea;  // largest output accepted
};

// Compresses pixels, which must be exactly width x height bytes. More than params.outputLimit bytes of output fail.
[[nodiscard]] CompressionStatus JpegCompress(std::span<const std::uint8_t> pixels, const JpegCompressParams& params,
                                             std::vector<std::uint8_t>& out);

// Decodes a one-component grey JPEG into width x height bytes. Images beyond kJpegMaxDimension, kJpegMaxPixels or
// limit bytes, and colour images, are refused before any pixel memory is taken.
[[nodiscard]] CompressionStatus JpegExpand(std::span<const std::uint8_t> stream, bool fastDct, bool blockSmoothing,
                                           std::size_t limit, std::vector<std::uint8_t>& out, int& width, int& height);

}  // namespace imvara::compression
