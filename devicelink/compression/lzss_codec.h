// Mode 1: LZSS with a 4096-byte window and 2..17-byte matches, behind a 4-byte little-endian length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_status.h"

namespace imvara::compression {

// Compresses data into the mode 1 stream. Fails only for data longer than the 32-bit length field.
[[nodiscard]] CompressionStatus LzssCompress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// Expands a mode 1 stream. Output beyond limit bytes fails with kOutputTooLarge. A stream whose bits end before the
// end marker is accepted only when what was produced has the length in its header.
[[nodiscard]] CompressionStatus LzssExpand(std::span<const std::uint8_t> stream, std::size_t limit,
                                           std::vector<std::uint8_t>& out);

}  // namespace imvara::compression
