// Modes 6 and 7: zlib-format deflate at level 9 (default or Huffman-only strategy) and bounded inflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_status.h"

namespace imvara::compression {

// Deflates in one call with the finish flag, window bits 15, memory level 8.
[[nodiscard]] CompressionStatus DeflateCompress(std::span<const std::uint8_t> data, bool huffmanOnly,
                                                std::vector<std::uint8_t>& out);

// Inflates until the stream ends. expectedLength > 0 bounds the output to that length; 0 bounds it to
// kMaxUnsizedExpandedLength. Output beyond the bound fails with kOutputTooLarge; memory grows with the output, not
// with the announced length. On failure out holds what had been produced.
[[nodiscard]] CompressionStatus DeflateExpand(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                                              std::vector<std::uint8_t>& out);

}  // namespace imvara::compression
