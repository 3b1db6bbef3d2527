// Rows as arrays of changing elements, shared by the Group 4 encoder and decoder.
//
// Element 0 is -1 (the imaginary start before the first pixel); then the positions at which the colour changes, in
// increasing order, those at odd indices changing to black and those at even indices to white; then the width three
// times, so that b1, b2, a1 and a2 always have an element to stand on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devicelink/image/group4_tables.h"

namespace group4 {

// Room for a change at every pixel, the start marker and the terminators.
inline std::size_t ChangeArrayLength(int width) {
  return static_cast<std::size_t>(width) + 25;
}

inline void SetWhiteRow(std::int32_t* line, int width) {
  line[0] = -1;
  line[1] = line[2] = line[3] = width;
}

// Fills line with the changing elements of a packed row of stride bytes; changes in the pad bits are dropped. Whole
// 8-byte words of the current colour are stepped over, the rest is looked up a byte at a time.
inline void FindChanges(const unsigned char* row, std::size_t stride, int width, std::int32_t* line) {
  std::size_t n = 0;
  line[n++] = -1;
  unsigned mask = 0;
  std::size_t i = 0;
  while (i < stride) {
    const std::uint64_t same = mask != 0 ? ~std::uint64_t{0} : 0;
    std::uint64_t word;
    while (i + 8 <= stride && (std::memcpy(&word, row + i, 8), word == same)) i += 8;
    if (i >= stride) break;
    const unsigned byte = row[i];
    const std::int16_t* pos = kChangingPositions[byte ^ mask].data();
    const auto base = static_cast<std::int32_t>(i * 8);
    while (*pos >= 0) line[n++] = base + *pos++;
    mask = (byte & 1u) != 0 ? 0xFFu : 0u;
    ++i;
  }
  while (n > 1 && line[n - 1] >= width) --n;
  line[n] = line[n + 1] = line[n + 2] = width;
}

// Index of b1 on the reference line: the first element right of a0 that changes to the colour opposite to colour
// (or the first terminator's neighbour). hint is the index of an earlier b1; a0 only moves right, so the search
// starts there, backing off one element at most (after a left vertical step the new b1 may lie just before it).
inline int FindB1(const std::int32_t* ref, int hint, int a0, int colour) {
  int j = hint;
  while (j > 1 && ref[j - 1] > a0) --j;
  while (ref[j] <= a0) ++j;
  // Odd indices change to black, which is the colour opposite to white.
  if (((j & 1) != 0) != (colour == kWhite)) ++j;
  return j;
}

}  // namespace group4
