/*
 * Converts between one-byte-per-pixel grey images, top row first, and uncompressed bitmap files.
 * WriteBMP produces 1-bit or 8-bit files with a full palette and bottom-up rows; ReadBMP also
 * takes 4-bit and 24-bit files and either row order, and turns colours into grey levels. Both use
 * the same row geometry and dimension limits. ReadBMP checks the header, sizes and palette in an
 * order that makes each later read stay inside the file, and only then resizes the output.
 * Failures return false with a reason in the optional error argument.
 */
#include "devicelink/image/bmp_codec.h"

#include <cstring>

#include "devicelink/image/packed_rows.h"

namespace {

constexpr std::uint32_t kNoCompression = 0;

struct Geometry {
  std::uint64_t rowBytes = 0;  // bytes of pixel data in a row
  std::uint64_t stride = 0;    // rowBytes padded to a multiple of 4
  std::uint32_t paletteEntries = 0;
};

// Bits are rounded up to whole bytes and then to a multiple of 4. A 1-bit row of 10 pixels needs
// (10 + 7) / 8 = 2 bytes and has a stride of 4; a 24-bit row of 5 pixels needs 15 and has a stride
// of 16. The palette count suits the two written depths; ReadBMP takes its own from
// PaletteEntries.
Geometry GeometryOf(std::uint64_t width, int bits) {
  Geometry g;
  g.rowBytes = (width * static_cast<std::uint64_t>(bits) + 7) / 8;
  g.stride = (g.rowBytes + 3) / 4 * 4;
  g.paletteEntries = bits == 8 ? 256 : 2;
  return g;
}

bool ReadableDepth(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Palette entries the file must hold, from a colour count (colours used or important); false when the count does not
// fit the depth. Our own depths (1, 8) hold the full table, and the count is 0 or its size; a 4-bit table may be
// shorter, and a 24-bit file may carry an optional table of up to 256 entries that no pixel refers to.
bool PaletteEntries(int bits, std::uint32_t count, std::uint32_t* entries) {
  switch (bits) {
    case 1:
    case 8:
      *entries = std::uint32_t{1} << bits;
      return count == 0 || count == *entries;
    case 4:
      *entries = count == 0 ? 16 : count;
      return count <= 16;
    // ReadableDepth has already narrowed the depth, so this is 24 bits. A count of 0 means no
    // table here, whereas for the palette depths it means a full one.
    default:
      *entries = count;
      return count <= 256;
  }
}

// Always returns false, so a caller can record the reason and leave in one statement; a null error
// pointer is allowed.
bool Fail(BmpError* error, BmpError why) {
  if (error != nullptr) *error = why;
  return false;
}

// File fields are little-endian. Assembling them byte by byte works on any host byte order and at
// unaligned offsets: bytes 0x36, 0x04 give 0x0436, or 1078.
std::uint32_t U16(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
std::uint32_t U32(const unsigned char* p) {
  return U16(p) | (U16(p + 2) << 16);
}
void Put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// Takes 64-bit values so that a negated 32-bit height still fits. Each side is checked before the
// product is formed, so the casts to unsigned never see a negative number.
bool DimensionsFit(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kBmpMaxDimension && height <= kBmpMaxDimension &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kBmpMaxPixels;
}

}  // namespace

const char* BmpErrorText(BmpError error) {
  switch (error) {
    case BmpError::kNone:
      return "no error";
    case BmpError::kBadArgument:
      return "bad argument";
    case BmpError::kNoRoom:
      return "no room for the output";
    case BmpError::kTooShort:
      return "file too short for a bitmap";
    case BmpError::kNotBmp:
      return "not a bitmap file";
    case BmpError::kBadHeader:
      return "bitmap header does not match the file";
    case BmpError::kUnsupported:
      return "bitmap kind not supported";
    case BmpError::kTooLarge:
      return "bitmap dimensions out of range";
    case BmpError::kShortData:
      return "bitmap data outside the file";
  }
  return "unknown error";
}

bool WriteBMP(BITSTRING* out, const TSTRING* pixels, int width, int height, int bits, int threshold, BmpError* error) {
  if (error != nullptr) *error = BmpError::kNone;
  // DimensionsFit must come before the size comparison, which casts width and height to unsigned.
  // The input has to hold exactly one byte per pixel, without row padding.
  if (out == nullptr || pixels == nullptr || (bits != 1 && bits != 8) || !DimensionsFit(width, height) ||
      pixels->size != std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height))
    return Fail(error, BmpError::kBadArgument);
  const Geometry g = GeometryOf(static_cast<std::uint64_t>(width), bits);
  const std::uint64_t offset = kBmpHeadersSize + 4ull * g.paletteEntries;
  const std::uint64_t total = offset + g.stride * static_cast<std::uint64_t>(height);
  out->Zero();
  // The 64-bit total is compared with the capacity before it is narrowed to unsigned.
  if (total > TSTRING::kMaxCapacity || !out->SetSize(static_cast<unsigned>(total)))
    return Fail(error, BmpError::kNoRoom);
  auto* f = reinterpret_cast<unsigned char*>(out->buffer);
  // Fields not written below rely on these zeros, among them the reserved words and the
  // compression field that ReadBMP requires to be 0, and the fourth byte of each palette entry.
  std::memset(f, 0, static_cast<std::size_t>(offset));
  f[0] = 'B';
  f[1] = 'M';
  Put32(f + 2, static_cast<std::uint32_t>(total));
  Put32(f + 10, static_cast<std::uint32_t>(offset));
  Put32(f + 14, kBmpInfoHeaderSize);
  Put32(f + 18, static_cast<std::uint32_t>(width));
  Put32(f + 22, static_cast<std::uint32_t>(height));
  Put16(f + 26, 1);
  Put16(f + 28, static_cast<std::uint32_t>(bits));
  Put32(f + 46, g.paletteEntries);
  Put32(f + 50, g.paletteEntries);
  unsigned char* palette = f + kBmpHeadersSize;
  for (std::uint32_t i = 0; i < g.paletteEntries; ++i) {
    // At 8 bits entry i is grey level i; at 1 bit entry 0 is black and entry 1 white, the one
    // 1-bit palette that ReadBMP accepts.
    const auto level = static_cast<unsigned char>(bits == 8 ? i : (i == 0 ? 0 : 255));
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = level;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(pixels->buffer);
  unsigned char* row = f + offset;
  const auto w = static_cast<std::size_t>(width);
  // Rows are stored bottom first, so the source runs backwards while the destination advances by
  // the padded stride.
  for (int y = height - 1; y >= 0; --y, row += g.stride) {
    const unsigned char* src = in + static_cast<std::size_t>(y) * w;
    if (bits == 8)
      std::memcpy(row, src, w);
    else
      packed_rows::PackRow(src, width, threshold, false, row);
  }
  out->Rewind();
  return true;
}

bool ReadBMP(const TSTRING* in, TSTRING* out, int* width, int* height, int* bits, BmpError* error) {
  if (error != nullptr) *error = BmpError::kNone;
  // The input cannot double as the output, because f keeps pointing into it while out is resized.
  if (in == nullptr || out == nullptr || in == out) return Fail(error, BmpError::kBadArgument);
  // The header reads at fixed offsets below depend on this length check.
  if (in->size <= kBmpHeadersSize) return Fail(error, BmpError::kTooShort);
  const auto* f = reinterpret_cast<const unsigned char*>(in->buffer);
  if (f[0] != 'B' || f[1] != 'M' || U16(f + 6) != 0 || U16(f + 8) != 0) return Fail(error, BmpError::kNotBmp);
  if (U32(f + 14) != kBmpInfoHeaderSize || U16(f + 26) != 1) return Fail(error, BmpError::kBadHeader);
  const std::uint32_t bitCount = U16(f + 28);
  if (U32(f + 30) != kNoCompression || !ReadableDepth(bitCount)) return Fail(error, BmpError::kUnsupported);
  const auto fileWidth = static_cast<std::int32_t>(U32(f + 18));
  const auto fileHeight = static_cast<std::int32_t>(U32(f + 22));
  // A negative height marks rows stored top row first; a negative width means nothing.
  const bool topDown = fileHeight < 0;
  const std::int64_t w = fileWidth;
  // Widening before negating matters for -2147483648, whose positive value does not fit in 32
  // bits. A stored height of 0xFFFFFFFE reads as -2 and gives two top-down rows.
  const std::int64_t h = topDown ? -std::int64_t{fileHeight} : std::int64_t{fileHeight};
  if (!DimensionsFit(w, h)) return Fail(error, BmpError::kTooLarge);

  const int depth = static_cast<int>(bitCount);
  const Geometry g = GeometryOf(static_cast<std::uint64_t>(w), depth);
  const std::uint32_t used = U32(f + 46);
  const std::uint32_t important = U32(f + 50);
  std::uint32_t entries = 0, importantEntries = 0;
  // The last test compares the raw important count, not importantEntries: a 4-bit file with 5
  // colours and an important count of 0 passes, although 0 expands to 16 entries.
  if (!PaletteEntries(depth, used, &entries) || !PaletteEntries(depth, important, &importantEntries) ||
      (depth != 1 && depth != 8 && important > entries))
    return Fail(error, BmpError::kBadHeader);
  const std::uint64_t offset = U32(f + 10);
  const std::uint64_t computed = offset + g.stride * static_cast<std::uint64_t>(h);
  // Ensures that both the palette and the last padded row lie inside the file, so it has to
  // precede every palette and pixel read. Bytes after the pixel data are tolerated.
  if (offset < kBmpHeadersSize + 4ull * entries || in->size < computed) return Fail(error, BmpError::kShortData);
  const std::uint64_t sizeField = U32(f + 2);
  // The size field must match the end of the pixel data or be exactly 40 less; for an end at 1078
  // + 64 = 1142, both 1142 and 1102 pass.
  if (sizeField != computed && sizeField + 40 != computed) return Fail(error, BmpError::kBadHeader);
  const unsigned char* palette = f + kBmpHeadersSize;
  if (depth == 1) {
    static const unsigned char kBlackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    // The fourth byte of an entry is reserved.
    if (std::memcmp(palette, kBlackWhite, 3) != 0 || std::memcmp(palette + 4, kBlackWhite + 4, 3) != 0)
      return Fail(error, BmpError::kUnsupported);
  }
  // Palette pixels are the grey levels of their colours; a grey palette (as our files have) gives the indices.
  unsigned char greyOf[256] = {};
  bool greyPalette = true;
  if (depth == 4 || depth == 8)
    for (std::uint32_t i = 0; i < entries; ++i) {
      greyOf[i] = BmpGreyLevel(palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
      greyPalette = greyPalette && greyOf[i] == i;
    }

  const auto pixelCount = static_cast<unsigned>(w * h);
  if (!out->SetSize(pixelCount)) return Fail(error, BmpError::kNoRoom);
  auto* dst = reinterpret_cast<unsigned char*>(out->buffer);
  const auto cols = static_cast<std::size_t>(w);
  for (std::int64_t y = 0; y < h; ++y) {
    // The output is always top row first. In a bottom-up file of 3 rows, output row 0 comes from
    // stored row 2.
    const std::uint64_t stored = topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(h - 1 - y);
    const unsigned char* row = f + offset + stored * g.stride;
    unsigned char* line = dst + static_cast<std::size_t>(y) * cols;
    switch (depth) {
      case 1:
        // The palette check has fixed the two colours, so constant levels serve here; greyOf is
        // filled for depths 4 and 8 only.
        packed_rows::UnpackRow(row, static_cast<int>(w), 255, 0, line);
        break;
      case 4:
        for (std::size_t x = 0; x < cols; ++x) {
          // The high half of a byte is the left pixel: 0xA3 yields index 10, then 3. A short table
          // makes the range check necessary, since four bits can name an entry the file does not
          // hold.
          const unsigned index = (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2]) & 0x0Fu;
          if (index >= entries) return Fail(error, BmpError::kBadHeader);
          line[x] = greyOf[index];
        }
        break;
      case 8:
        if (greyPalette) {
          std::memcpy(line, row, cols);
        } else {
          // No range check is needed: an 8-bit table always has 256 entries, one for each byte
          // value.
          for (std::size_t x = 0; x < cols; ++x) line[x] = greyOf[row[x]];
        }
        break;
      default:  // 24 bits: blue, green, red
        for (std::size_t x = 0; x < cols; ++x) line[x] = BmpGreyLevel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
    }
  }
  // The optional results are written only on success.
  if (width != nullptr) *width = static_cast<int>(w);
  if (height != nullptr) *height = static_cast<int>(h);
  if (bits != nullptr) *bits = depth;
  return true;
}
