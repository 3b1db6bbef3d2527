// Test support of the BMP tests: bitmap files built by hand, as other programs lay them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bmp_test {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bottom-up file with a 40-byte info header, colours used = palette entries (palette: blue, green, red, 0 each) and
// the size field the whole file; rows are given top row first and padded here to a multiple of 4 bytes.
inline Bytes BuildBmp(int width, int bits, const Bytes& palette, const std::vector<Bytes>& rowsTopFirst) {
  const std::size_t stride = (rowsTopFirst[0].size() + 3) / 4 * 4;
  const auto offset = static_cast<std::uint32_t>(54 + palette.size());
  Bytes f(offset, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 10, offset);
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<std::uint32_t>(width));
  Put32(f, 22, static_cast<std::uint32_t>(rowsTopFirst.size()));
  f[26] = 1;
  f[28] = static_cast<std::uint8_t>(bits);
  Put32(f, 46, static_cast<std::uint32_t>(palette.size() / 4));
  std::copy(palette.begin(), palette.end(), f.begin() + 54);
  for (auto row = rowsTopFirst.rbegin(); row != rowsTopFirst.rend(); ++row) {
    f.insert(f.end(), row->begin(), row->end());
    f.resize(f.size() + stride - row->size(), 0);
  }
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  return f;
}

}  // namespace bmp_test
