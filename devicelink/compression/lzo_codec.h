// Mode 8: LZO1X-999 with LZO1X optimisation, and the bounds-checked LZO1X decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_status.h"

namespace imvara::compression {

[[nodiscard]] CompressionStatus LzoCompress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// Decodes into at most expectedLength bytes, or, when it is 0, two and a half times the input (never above
// kMaxUnsizedExpandedLength). Trailing bytes after the stream's end are accepted. On failure out holds what had
// been produced.
[[nodiscard]] CompressionStatus LzoExpand(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                                          std::vector<std::uint8_t>& out);

}  // namespace imvara::compression
