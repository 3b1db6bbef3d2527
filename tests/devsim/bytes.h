#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Printable ASCII as is, everything else as <XX>; for test failure messages.
std::string ToPrintable(ByteView bytes);

// True when needle occurs in haystack (an empty needle always does).
bool Contains(ByteView haystack, ByteView needle);

}  // namespace devsim
