// CMfxPalette: the logical palette every bitmap owns, with the octree colour quantizer that reduces a 16-, 24- or
// 32-bit picture to a given number of colours.
#pragma once

#include <cstdint>
#include <vector>

// A colour as 0x00BBGGRR.
using COLORREF = std::uint32_t;

[[nodiscard]] constexpr COLORREF MakeColor(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
[[nodiscard]] constexpr unsigned RedOf(COLORREF c) {
  return c & 0xFFu;
}
[[nodiscard]] constexpr unsigned GreenOf(COLORREF c) {
  return (c >> 8) & 0xFFu;
}
[[nodiscard]] constexpr unsigned BlueOf(COLORREF c) {
  return (c >> 16) & 0xFFu;
}

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;

  bool operator==(const PaletteEntry&) const = default;
};

// A logical palette as it is created: version and entries.
struct LogPalette {
  std::uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};

class CMfxPalette {
 public:
  CMfxPalette() = default;
  virtual ~CMfxPalette() = default;
  CMfxPalette(const CMfxPalette&) = delete;
  CMfxPalette& operator=(const CMfxPalette&) = delete;

  // True while a palette exists.
  [[nodiscard]] virtual bool GetSafeHandle() const { return m_bCreated; }
  virtual void DeleteObject();
  // Index of the entry nearest to the colour (smallest squared distance, the first of equals); -1 without entries.
  [[nodiscard]] virtual int GetNearestPaletteIndex(COLORREF color) const;
  // Replaces the palette; false (no palette) for an empty or over-long entry list.
  virtual bool CreatePalette(const LogPalette& palette);
  // Copies up to count entries from start; the number copied.
  virtual int GetPaletteEntries(int start, int count, PaletteEntry* entries) const;

  [[nodiscard]] int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
  [[nodiscard]] const std::vector<PaletteEntry>& Entries() const { return m_entries; }

  // Deletes the palette and keeps the value; true.
  bool Reset(int value);
  [[nodiscard]] int ResetValue() const { return m_nResetValue; }

  // Builds the palette by octree quantization of a width x height picture of 16 (5-5-5), 24 (blue, green, red) or 32
  // (blue, green, red, unused) bits per pixel whose rows, top row first, lie stride bytes apart. Pixels are taken
  // bottom row first, the order of a bottom-up bitmap's memory, which decides which branches are merged first. At
  // most maxColors entries with colourBits (1..8) bits per channel in the tree; false for another depth, colour bits
  // above 8 or a tree that cannot be reduced to maxColors.
  bool CreateOctreePalette(int width, int height, int bitsPerPixel, const std::uint8_t* pixels, std::size_t stride,
                           int maxColors, int colorBits);

 private:
  bool m_bCreated = false;
  int m_nResetValue = 0;
  std::vector<PaletteEntry> m_entries;
  bool m_bIdentityGrey = false;  // entry i is (i, i, i) for all 256: grey colours map to their level directly
};

// Position of the lowest set bit (-1 for 0), and 8 minus the number of set bits: how a channel mask is turned into
// an 8-bit value.
[[nodiscard]] int LowestBitIndex(std::uint32_t mask);
[[nodiscard]] int ShiftToEightBits(std::uint32_t mask);
