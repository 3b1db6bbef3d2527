// Rows of one bit per pixel, most significant bit first, each row padded to a whole byte with 0 bits: the layout of
// binary TIFF strips, 1-bit BMP rows, the packed raw image and the uncoded binary transfer stream. Only the meaning of
// a 1 bit differs between them, so it is a parameter here.
#pragma once

#include <cstddef>

namespace packed_rows {

[[nodiscard]] inline std::size_t RowBytes(int width) {
  return (static_cast<std::size_t>(width) + 7) / 8;
}

// Packs width grey pixels into the RowBytes(width) bytes of row, all of them written: a 1 bit for a pixel at or above
// threshold, or for one below it when oneBelow. Whole bytes are gathered eight pixels at a time.
inline void PackRow(const unsigned char* pixels, int width, int threshold, bool oneBelow, unsigned char* row) {
  const auto bit = [threshold, oneBelow](unsigned char p) { return (p >= threshold) != oneBelow ? 1u : 0u; };
  const auto w = static_cast<std::size_t>(width);
  const std::size_t whole = w / 8;
  for (std::size_t byte = 0; byte < whole; ++byte) {
    const unsigned char* s = pixels + 8 * byte;
    unsigned bits = 0;
    for (unsigned k = 0; k < 8; ++k) bits = (bits << 1) | bit(s[k]);
    row[byte] = static_cast<unsigned char>(bits);
  }
  if (whole * 8 < w) {
    unsigned bits = 0;
    for (std::size_t x = whole * 8; x < w; ++x) bits |= bit(pixels[x]) << (7 - x % 8);
    row[whole] = static_cast<unsigned char>(bits);
  }
}

// Spreads the first width bits of row into one byte per pixel: one for a 1 bit, zero for a 0 bit.
inline void UnpackRow(const unsigned char* row, int width, unsigned char one, unsigned char zero,
                      unsigned char* pixels) {
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t x = 0; x < w; ++x) pixels[x] = (row[x >> 3] & (0x80u >> (x & 7))) != 0 ? one : zero;
}

}  // namespace packed_rows
