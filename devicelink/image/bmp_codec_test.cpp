/*
 * Checks WriteBMP and ReadBMP against stated bytes, pixels and error codes, with no other imaging
 * program involved. Small wrappers turn byte vectors into the string types the codec takes and
 * copy the results back. The writer's layout is pinned first; its output then feeds the reader,
 * both as written and turned top-down, and is the sound file that the refusal table damages in one
 * way per case. Depths the writer does not make, and an 8-bit colour palette, come from BuildBmp.
 */
#include "devicelink/image/bmp_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devicelink/image/bmp_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP stores its numbers, whatever the byte order of the host. The caller keeps
// at + 1 inside f.
std::uint32_t U16(const Bytes& f, std::size_t at) {
  return f[at] | (f[at + 1] << 8);
}
std::uint32_t U32(const Bytes& f, std::size_t at) {
  // Both halves are unsigned 32-bit values, so a high half of 0x8000 or more shifts without
  // overflowing a signed int.
  return U16(f, at) | (U16(f, at + 2) << 16);
}
using bmp_test::BuildBmp;
using bmp_test::Put32;

// The length is passed explicitly because pixels and headers contain zero bytes.
TSTRING Wrap(const Bytes& b) {
  return TSTRING(reinterpret_cast<const char*>(b.data()), static_cast<unsigned>(b.size()));
}

Bytes Write(const Bytes& pixels, int width, int height, int bits, int threshold = 128) {
  const TSTRING in = Wrap(pixels);
  BITSTRING out(0u, true);
  // A failed write is recorded but does not stop the caller, which gets whatever out holds; tests
  // that index the result assert its size first.
  EXPECT_TRUE(WriteBMP(&out, &in, width, height, bits, threshold));
  return Bytes(out.buffer, out.buffer + out.size);
}

bool Read(const Bytes& file, Bytes* pixels, int* width, int* height, int* bits, BmpError* error) {
  const TSTRING in = Wrap(file);
  TSTRING out;
  const bool ok = ReadBMP(&in, &out, width, height, bits, error);
  // Copied after a failure too, when out may hold only part of the image.
  if (pixels != nullptr) pixels->assign(out.buffer, out.buffer + out.size);
  return ok;
}

TEST(BmpCodec, WritesBottomUpFilesWithTheFixedHeaders) {
  // 3 x 2 grey: rows of 3 bytes padded to 4, bottom row first.
  const Bytes grey = {1, 2, 3, 4, 5, 6};
  const Bytes f8 = Write(grey, 3, 2, 8);
  // 256 palette entries of 4 bytes and two rows of 4 make 1086 bytes. The assertion is fatal
  // because the checks below index fixed places.
  ASSERT_EQ(f8.size(), 54u + 1024u + 8u);
  EXPECT_EQ(f8[0], 'B');
  EXPECT_EQ(f8[1], 'M');
  EXPECT_EQ(U32(f8, 2), f8.size());
  EXPECT_EQ(U32(f8, 6), 0u);
  EXPECT_EQ(U32(f8, 10), 54u + 1024u);
  EXPECT_EQ(U32(f8, 14), 40u);
  EXPECT_EQ(U32(f8, 18), 3u);
  EXPECT_EQ(U32(f8, 22), 2u);
  EXPECT_EQ(U16(f8, 26), 1u);
  EXPECT_EQ(U16(f8, 28), 8u);
  EXPECT_EQ(U32(f8, 30), 0u);
  EXPECT_EQ(U32(f8, 34), 0u);
  EXPECT_EQ(U32(f8, 46), 256u);
  EXPECT_EQ(U32(f8, 50), 256u);
  // Palette entry 200 holds C8 C8 C8 00: equal blue, green and red, then the zero byte, which
  // lands on top when read low byte first.
  EXPECT_EQ(U32(f8, 54 + 4 * 200), 0x00C8C8C8u);
  EXPECT_EQ(Bytes(f8.end() - 8, f8.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));

  // 10 x 2 binary at threshold 100: two bytes a row padded to four, palette black then white.
  const Bytes pixels = {0, 255, 99, 100, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255};
  const Bytes f1 = Write(pixels, 10, 2, 1, 100);
  ASSERT_EQ(f1.size(), 54u + 8u + 8u);
  EXPECT_EQ(U32(f1, 10), 62u);
  EXPECT_EQ(U32(f1, 46), 2u);
  EXPECT_EQ(Bytes(f1.begin() + 54, f1.begin() + 62), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
  // The top row has 255, 100 and the last two 255s at or above 100: bits 01010000 11, so 0x50
  // 0xC0. It comes second, after the bottom row's 0x80 0x40.
  EXPECT_EQ(Bytes(f1.end() - 8, f1.end()), (Bytes{0x80, 0x40, 0, 0, 0x50, 0xC0, 0, 0}));

  const TSTRING in = Wrap(grey);
  BITSTRING out(0u, true);
  BmpError error = BmpError::kNone;
  // 4 bits can be read but not written.
  EXPECT_FALSE(WriteBMP(&out, &in, 3, 2, 4, 128, &error));
  EXPECT_FALSE(WriteBMP(&out, &in, 2, 2, 8, 128, &error));  // length is not width x height
  EXPECT_FALSE(WriteBMP(&out, &in, 0, 2, 8, 128, &error));
  // -3 times -2 is 6, the true pixel count, so comparing the product alone would let this pass;
  // the signs need their own check.
  EXPECT_FALSE(WriteBMP(&out, &in, -3, -2, 8, 128, &error));
  EXPECT_EQ(error, BmpError::kBadArgument);
}

TEST(BmpCodec, ReadsWhatItWritesAndTopDownFiles) {
  const Bytes grey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // The 1-bit source holds just 0 and 255, the values a 1-bit file can give back, so both depths
  // must return exactly what went in.
  for (const int bits : {1, 8}) {
    const Bytes source = bits == 8 ? grey : Bytes{0, 255, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 255, 0};
    Bytes file = Write(source, 5, 3, bits);
    Bytes pixels;
    int width = 0, height = 0, depth = 0;
    BmpError error = BmpError::kNone;
    ASSERT_TRUE(Read(file, &pixels, &width, &height, &depth, &error)) << BmpErrorText(error);
    EXPECT_EQ(pixels, source);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(depth, bits);

    // The size field may leave out 40 bytes; nothing else.
    Put32(file, 2, static_cast<std::uint32_t>(file.size() - 40));
    EXPECT_TRUE(Read(file, nullptr, nullptr, nullptr, nullptr, &error));
    // Put32 overwrites in place, so file.size() is still the true length. At 8 bits that is 54 +
    // 1024 + 3 rows of 8 = 1102: 1062 was accepted above, 1101 must be refused.
    Put32(file, 2, static_cast<std::uint32_t>(file.size() - 1));
    EXPECT_FALSE(Read(file, nullptr, nullptr, nullptr, nullptr, &error));
    EXPECT_EQ(error, BmpError::kBadHeader);
  }
  // Top-down: negative height, rows in file order.
  Bytes file = Write(grey, 5, 3, 8);
  Put32(file, 22, static_cast<std::uint32_t>(-3));
  Bytes pixels;
  int height = 0;
  ASSERT_TRUE(Read(file, &pixels, nullptr, &height, nullptr, nullptr));
  EXPECT_EQ(height, 3);
  // Only the sign of the height changed, not the stored rows. The file begins with the source's
  // bottom row, so read top-down the rows come out in reverse order.
  EXPECT_EQ(pixels, (Bytes{11, 12, 13, 14, 15, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5}));
}

TEST(BmpCodec, ReadsFourEightAndTwentyFourBitFilesAsGrey) {
  // BT.601 grey of pure red, green, blue: 76, 150, 29; white stays 255, mid grey 128.
  // 4 bits: a short palette (black, red, green, blue; blue, green, red, 0 each), two pixels a byte, high nibble first.
  const Bytes palette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  Bytes file = BuildBmp(3, 4, palette, {{0x01, 0x20}, {0x32, 0x10}});
  Bytes pixels;
  int width = 0, height = 0, bits = 0;
  BmpError error = BmpError::kNone;
  ASSERT_TRUE(Read(file, &pixels, &width, &height, &bits, &error)) << BmpErrorText(error);
  // The top row 0x01 0x20 holds indices 0, 1, 2: black, red, green. The next, 0x32 0x10, holds 3,
  // 2, 1. With an odd width the last low nibble is filler and must not become a pixel.
  EXPECT_EQ(pixels, (Bytes{0, 76, 150, 29, 150, 76}));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(bits, 4);
  // A pixel beyond the four entries, and more entries than 4 bits can address, are refused.
  file[file.size() - 4] = 0x41;
  // BuildBmp stores the top row last, so the byte changed is that row's first, now index 4 where
  // the palette ends at 3.
  EXPECT_FALSE(Read(file, nullptr, nullptr, nullptr, nullptr, &error));
  EXPECT_EQ(error, BmpError::kBadHeader);
  // The pixel indices here are all valid, so the count of 17 is the only thing to refuse.
  file = BuildBmp(3, 4, Bytes(17 * 4, 0), {{0x01, 0x20}});
  EXPECT_FALSE(Read(file, nullptr, nullptr, nullptr, nullptr, &error));
  EXPECT_EQ(error, BmpError::kBadHeader);

  // 8 bits with a colour palette (entry i: red 255 - i, blue i): the pixels are grey levels of their colours, not the
  // indices themselves. (A grey palette, as written above, gives the indices back.)
  Bytes colours;
  for (int i = 0; i < 256; ++i) colours.insert(colours.end(), {std::uint8_t(i), 0, std::uint8_t(255 - i), 0});
  file = BuildBmp(3, 8, colours, {{0, 1, 255}, {128, 7, 0}});
  ASSERT_TRUE(Read(file, &pixels, &width, &height, &bits, &error)) << BmpErrorText(error);
  // The expected values use the codec's own formula, so this case tests which colour each pixel
  // takes; the weights themselves are pinned by the literal numbers of the 4-bit and 24-bit cases.
  const auto grey = [](int i) { return BmpGreyLevel(255u - unsigned(i), 0, unsigned(i)); };
  EXPECT_EQ(pixels, (Bytes{grey(0), grey(1), grey(255), grey(128), grey(7), grey(0)}));
  EXPECT_EQ(bits, 8);

  // 24 bits: blue, green, red per pixel; rows of 6 bytes padded to 8.
  file = BuildBmp(2, 24, {}, {{0, 0, 255, 255, 255, 255}, {255, 0, 0, 128, 128, 128}});
  ASSERT_TRUE(Read(file, &pixels, &width, &height, &bits, &error)) << BmpErrorText(error);
  // Bytes 0, 0, 255 are red and give 76; read in red, green, blue order they would give 29. The
  // second row starts with blue and tests the reverse.
  EXPECT_EQ(pixels, (Bytes{76, 255, 29, 128}));
  EXPECT_EQ(bits, 24);
  // The lost byte is row padding, not a pixel: a row counts with its padding. The size field is
  // now one too high, yet the expected error is kShortData.
  file.pop_back();
  EXPECT_FALSE(Read(file, nullptr, nullptr, nullptr, nullptr, &error));
  EXPECT_EQ(error, BmpError::kShortData);
}

TEST(BmpCodec, RefusesFilesWhoseHeadersDoNotHold) {
  // At width 12 an 8-bit row needs no padding, so cutting one byte from the file cuts a real
  // pixel.
  const Bytes grey(12 * 5, 77);
  const Bytes good = Write(grey, 12, 5, 8);
  const Bytes goodBinary = Write(grey, 12, 5, 1);
  // Each case spoils one thing and names the error it must give, so it also pins which check
  // answers. Some values aim at arithmetic: 0xFFFFFFF0 plus 60 bytes of rows wraps to 44 in 32
  // bits, 0x80000000 has no positive counterpart as an int, and 16384 x 16384 passes both
  // dimension limits but is 2^28 pixels against a limit of 2^26.
  struct Case {
    const char* what;
    // Picks the 1-bit file, whose palette has two entries, in place of the 8-bit one.
    bool binary;
    std::function<void(Bytes&)> damage;
    BmpError error;
  } const cases[] = {
      {"54 bytes only", false, [](Bytes& f) { f.resize(54); }, BmpError::kTooShort},
      {"not BM", false, [](Bytes& f) { f[1] = 'A'; }, BmpError::kNotBmp},
      {"reserved word", false, [](Bytes& f) { f[8] = 1; }, BmpError::kNotBmp},
      {"info header 108", false, [](Bytes& f) { Put32(f, 14, 108); }, BmpError::kBadHeader},
      {"planes 2", false, [](Bytes& f) { f[26] = 2; }, BmpError::kBadHeader},
      {"run-length compression", false, [](Bytes& f) { Put32(f, 30, 1); }, BmpError::kUnsupported},
      {"2 bits", false, [](Bytes& f) { f[28] = 2; }, BmpError::kUnsupported},
      {"32 bits", false, [](Bytes& f) { f[28] = 32; }, BmpError::kUnsupported},
      {"negative width", false, [](Bytes& f) { Put32(f, 18, static_cast<std::uint32_t>(-12)); }, BmpError::kTooLarge},
      {"zero height", false, [](Bytes& f) { Put32(f, 22, 0); }, BmpError::kTooLarge},
      {"most negative height", false, [](Bytes& f) { Put32(f, 22, 0x80000000u); }, BmpError::kTooLarge},
      {"huge width", false, [](Bytes& f) { Put32(f, 18, 0x7FFFFFFFu); }, BmpError::kTooLarge},
      {"too many pixels", false, [](Bytes& f) { Put32(f, 18, 16384), Put32(f, 22, 16384); }, BmpError::kTooLarge},
      {"offset inside the palette", false, [](Bytes& f) { Put32(f, 10, 54 + 1020); }, BmpError::kShortData},
      {"offset past the end", false, [](Bytes& f) { Put32(f, 10, 0xFFFFFFF0u); }, BmpError::kShortData},
      {"rows cut short", false, [](Bytes& f) { f.pop_back(); }, BmpError::kShortData},
      {"more rows than data", false, [](Bytes& f) { Put32(f, 22, 6); }, BmpError::kShortData},
      {"colours used 16", false, [](Bytes& f) { Put32(f, 46, 16); }, BmpError::kBadHeader},
      {"colours important 3", true, [](Bytes& f) { Put32(f, 50, 3); }, BmpError::kBadHeader},
      {"white then black", true, [](Bytes& f) { std::swap_ranges(f.begin() + 54, f.begin() + 58, f.begin() + 58); },
       BmpError::kUnsupported},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damage does not add up.
    Bytes file = c.binary ? goodBinary : good;
    c.damage(file);
    BmpError error = BmpError::kNone;
    EXPECT_FALSE(Read(file, nullptr, nullptr, nullptr, nullptr, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what << ": " << BmpErrorText(error);
  }
}

}  // namespace
