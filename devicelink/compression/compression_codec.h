// The transfer compression modes 0 to 8 over byte buffers: one entry point per direction that picks the codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_status.h"

namespace imvara::compression {

inline constexpr int kMaxCompressionMode = 8;

struct CompressOptions {
  int stride = 640;  // mode 2
  int width = 480;   // modes 3 to 5: grey image geometry, JPEG quality and smoothing
  int height = 640;
  int quality = 80;
  int smoothing = 0;
};

struct ExpandOptions {
  bool blockSmoothing = true;      // modes 3 to 5
  std::size_t expectedLength = 0;  // 0: unknown; otherwise the output may not exceed it
};

struct ExpandedImageSize {
  int width = 0;  // set by modes 3 to 5
  int height = 0;
};

[[nodiscard]] CompressionStatus CompressBytes(int mode, std::span<const std::uint8_t> data,
                                              const CompressOptions& options, std::vector<std::uint8_t>& out);

[[nodiscard]] CompressionStatus ExpandBytes(int mode, std::span<const std::uint8_t> data, const ExpandOptions& options,
                                            std::vector<std::uint8_t>& out, ExpandedImageSize* size = nullptr);

}  // namespace imvara::compression
