/*
 * Checks the TIFF writer byte by byte, and the reader through round trips and through files
 * damaged in one chosen place. The writer's output is parsed with small little-endian helpers
 * rather than with ReadTIFF, so a mistake common to writer and reader cannot hide itself. The
 * damage tests take a good file from Write, find a field through ValueAt, overwrite it with Put16
 * or Put32 and compare the resulting TiffError. These patches rely on the writer's layout:
 * directory at byte 8, strip last in the file. The pixels come from a formula, so each run sees
 * the same bytes, and the tests share no state.
 */
#include "devicelink/image/tiff_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The x * y term makes the step between neighbours change along rows and columns, so swapped axes
// or a wrong row stride show up in a comparison. The sum is cut to a byte: x = 10, y = 20 gives 70
// + 260 + 200 = 530, stored as 18. Values fall on both sides of the 128 threshold, which gives the
// binary variants black and white pixels.
Bytes GreyPixels(int width, int height) {
  Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) & 0xFF);
  return pixels;
}

TSTRING Wrap(const Bytes& bytes) {
  return TSTRING(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

// An empty description still produces an ImageDescription entry holding just the terminating zero;
// only nullptr leaves the entry out. That choice moves everything behind the directory by 12
// bytes, so the expected offsets in the tests depend on it.
Bytes Write(const Bytes& pixels, int width, int height, bool grey, bool group4, const char* description = "",
            bool endOfData = false) {
  const TSTRING in = Wrap(pixels);
  BITSTRING out(0u, true);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. After a failed write the test goes on with whatever out holds.
  EXPECT_TRUE(WriteTIFF(&out, &in, width, height, grey, group4, description, endOfData, 128));
  return Bytes(out.buffer, out.buffer + out.size);
}

// The bytes at and at + 1 must lie inside f; the index is not checked.
std::uint32_t U16(const Bytes& f, std::size_t at) {
  return f[at] | (f[at + 1] << 8);
}
// U16 already returns an unsigned 32-bit value, so shifting the high half by 16 cannot run into a
// sign bit.
std::uint32_t U32(const Bytes& f, std::size_t at) {
  return U16(f, at) | (U16(f, at + 2) << 16);
}
// Overwrites in place and never changes the file's length. The casts keep the low 8 bits of each
// part, so higher bits of v are dropped.
void Put16(Bytes& f, std::size_t at, std::uint32_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& f, std::size_t at, std::uint32_t v) {
  Put16(f, at, v & 0xFFFF);
  Put16(f, at + 2, v >> 16);
}

// One 12-byte directory entry: tag and type of 2 bytes each, count and value of 4. The defaulted
// comparison lets a test match a whole directory with a single EXPECT_EQ.
struct Entry {
  std::uint32_t tag, type, count, value;
  bool operator==(const Entry&) const = default;
};

// Expects the directory at byte 8, where the writer puts it: the count there, the first entry at
// 10. Each value is read as 32 bits even for a SHORT, so the expected tables also require the two
// unused upper bytes to be 0.
std::vector<Entry> Entries(const Bytes& f) {
  std::vector<Entry> entries;
  const std::uint32_t n = U16(f, 8);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t at = 10 + 12 * i;
    entries.push_back({U16(f, at), U16(f, at + 2), U32(f, at + 4), U32(f, at + 8)});
  }
  return entries;
}

// Position of the value field of a tag's entry.
std::size_t ValueAt(const Bytes& f, std::uint32_t tag) {
  for (std::uint32_t i = 0; i < U16(f, 8); ++i)
    if (U16(f, 10 + 12 * i) == tag) return 10 + 12 * i + 8;
  // Marks the test as failed but lets it run on; the 0 returned then points at the file header.
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

// The output pointers may be null when a test does not need them. The parsed bits per sample and
// compression are received but not passed on.
bool Read(const Bytes& file, Bytes* pixels, TiffError* error = nullptr, int* width = nullptr, int* height = nullptr,
          std::string* description = nullptr, const TiffLimits& limits = {}) {
  const TSTRING in = Wrap(file);
  TSTRING out(0u, true);
  TSTRING text(0u, true);
  int bits = 0;
  int compression = 0;
  const bool ok = ReadTIFF(&in, &out, width, height, &bits, &compression, &text, error, limits);
  // Copied whether or not the read succeeded, so after a failure pixels may hold a partly filled
  // image.
  if (pixels != nullptr) pixels->assign(out.buffer, out.buffer + out.size);
  // Taking the length from text.size instead of stopping at a zero byte would expose a terminator
  // left in the description.
  if (description != nullptr) description->assign(text.buffer, text.size);
  return ok;
}

// Same rule as the writer at threshold 128: 127 becomes 0 and 128 becomes 255.
Bytes Binarised(const Bytes& grey) {
  Bytes out(grey.size());
  for (std::size_t i = 0; i < grey.size(); ++i) out[i] = grey[i] < 128 ? 0 : 255;
  return out;
}

TEST(TiffWriter, GreyFileHasTheFixedLayout) {
  const Bytes pixels = GreyPixels(640, 480);
  const Bytes file = Write(pixels, 640, 480, true, false);
  // 30 bytes are fixed: 8 of header, 2 of entry count, 4 of next-directory offset and 16 for two
  // resolution fractions. With 13 entries of 12 bytes the strip starts at 30 + 156 = 186.
  ASSERT_EQ(file.size(), 30u + 12 * 13 + 640 * 480);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));
  const std::vector<Entry> expected = {{256, 4, 1, 640}, {257, 4, 1, 480},       {258, 3, 1, 8},   {259, 3, 1, 1},
                                       {262, 3, 1, 1},   {266, 3, 1, 1},         {270, 2, 1, 0},   {273, 4, 1, 186},
                                       {278, 4, 1, 480}, {279, 4, 1, 640 * 480}, {282, 5, 1, 170}, {283, 5, 1, 178},
                                       {296, 3, 1, 1}};
  EXPECT_EQ(Entries(file), expected);
  EXPECT_EQ(U32(file, 166), 0u);  // no next directory
  // Two fractions of 300/1, for x and y: 44 + 1 * 256 = 300, then the denominator 1.
  EXPECT_EQ((Bytes(file.begin() + 170, file.begin() + 186)), (Bytes{44, 1, 0, 0, 1, 0, 0, 0, 44, 1, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(file.begin() + 186, file.end()), pixels);
}

// Every directory entry, tag by tag, of an uncompressed binary file and of a Group 4 file.
TEST(TiffWriter, BinaryFilesPackAndCodeTheThresholdedPixels) {
  // 10 x 2: row 0 dark on the left, row 1 bright; a pixel below 128 is a 1 bit.
  Bytes pixels(20, 200);
  // 127 is the brightest value that still counts as black, so this also tests the edge of the
  // threshold.
  for (int x = 0; x < 3; ++x) pixels[x] = 127;
  pixels[9] = 0;
  const Bytes plain = Write(pixels, 10, 2, false, false, nullptr);
  const std::vector<Entry> plainEntries = {{256, 4, 1, 10}, {257, 4, 1, 2},   {258, 3, 1, 1},   {259, 3, 1, 1},
                                           {262, 3, 1, 0},  {266, 3, 1, 1},   {273, 4, 1, 174}, {278, 4, 1, 2},
                                           {279, 4, 1, 4},  {282, 5, 1, 158}, {283, 5, 1, 166}, {296, 3, 1, 1}};
  // A null description leaves 12 entries, so the fractions start at 8 + 2 + 144 + 4 = 158 and the
  // strip at 174.
  EXPECT_EQ(Entries(plain), plainEntries);
  ASSERT_EQ(plain.size(), 178u);
  // Ten pixels take two bytes per row. In row 0 the pixels 0 to 2 give 1110 0000 = 0xE0, and pixel
  // 9 is the second bit of the next byte, 0x40; the six pad bits stay 0.
  EXPECT_EQ(Bytes(plain.begin() + 174, plain.end()), (Bytes{0xE0, 0x40, 0x00, 0x00}));

  // A 641-pixel-wide Group 4 image is stored 648 wide, with T6Options 32.
  const Bytes g4 = Write(GreyPixels(641, 20), 641, 20, false, true);
  // The code length depends on the picture, so it is derived from the file size. The strip starts
  // at 198, since 14 entries end the directory at 182 and the fractions add 16.
  const auto code = static_cast<std::uint32_t>(g4.size()) - 198;
  const std::vector<Entry> g4Entries = {{256, 4, 1, 648}, {257, 4, 1, 20},   {258, 3, 1, 1},   {259, 3, 1, 4},
                                        {262, 3, 1, 0},   {266, 3, 1, 1},    {270, 2, 1, 0},   {273, 4, 1, 198},
                                        {278, 4, 1, 20},  {279, 4, 1, code}, {282, 5, 1, 182}, {283, 5, 1, 190},
                                        {293, 4, 1, 32},  {296, 3, 1, 1}};
  EXPECT_EQ(Entries(g4), g4Entries);
  EXPECT_EQ(U32(g4, 178), 0u);  // no next directory
  EXPECT_EQ((Bytes(g4.begin() + 182, g4.begin() + 198)), (Bytes{44, 1, 0, 0, 1, 0, 0, 0, 44, 1, 0, 0, 1, 0, 0, 0}));
}

// The extra entry is the fifteenth and has the highest tag number, which puts it last in a
// directory sorted by tag. As the strip ends the file, the offset past it equals the file size.
TEST(TiffWriter, EndOfDataTagPointsPastTheStrip) {
  const Bytes g4 = Write(GreyPixels(64, 64), 64, 64, false, true, "", true);
  ASSERT_EQ(U16(g4, 8), 15u);
  const Entry last = Entries(g4).back();
  EXPECT_EQ(last.tag, 34171u);
  EXPECT_EQ(last.value, g4.size());
  // Only Group 4 files carry it.
  EXPECT_EQ(U16(Write(GreyPixels(64, 64), 64, 64, false, false, "", true), 8), 13u);
}

// A value of up to 4 bytes, terminating zero included, sits in the entry itself; a longer one is
// stored elsewhere and the entry holds its offset. "abc" needs 4 bytes and "abcd" needs 5, so the
// two cases lie on either side of that border.
TEST(TiffWriter, DescriptionsInsideAndAfterTheirEntry) {
  const Bytes pixels = GreyPixels(8, 2);
  const Bytes shortText = Write(pixels, 8, 2, true, false, "abc");
  EXPECT_EQ((Bytes(shortText.begin() + ValueAt(shortText, 270), shortText.begin() + ValueAt(shortText, 270) + 4)),
            (Bytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(U32(shortText, ValueAt(shortText, 273)), 30u + 12 * 13);

  const Bytes longText = Write(pixels, 8, 2, true, false, "abcd");
  EXPECT_EQ(U32(longText, ValueAt(longText, 270) - 4), 5u);  // count
  EXPECT_EQ(U32(longText, ValueAt(longText, 270)), 30u + 12 * 13);
  // The five description bytes sit between the fractions and the strip, which moves from 186 to
  // 191.
  EXPECT_EQ(U32(longText, ValueAt(longText, 273)), 30u + 12 * 13 + 5);
  // The length of 5 brings the terminating zero of the literal into the comparison.
  EXPECT_EQ(std::string(longText.begin() + 186, longText.begin() + 191), std::string("abcd", 5));

  for (const char* text : {"", "abc", "abcd", "a longer description"}) {
    std::string back;
    Bytes read;
    ASSERT_TRUE(Read(Write(pixels, 8, 2, true, false, text), &read, nullptr, nullptr, nullptr, &back)) << text;
    EXPECT_EQ(back, text);
    EXPECT_EQ(read, pixels);
  }
}

TEST(TiffWriter, RefusesBadArguments) {
  const TSTRING pixels = Wrap(GreyPixels(8, 2));
  BITSTRING out(0u, true);
  TiffError error = TiffError::kNone;
  EXPECT_FALSE(WriteTIFF(&out, &pixels, 8, 3, true, false, nullptr, false, 128, &error));  // 16 pixels for 24
  EXPECT_EQ(error, TiffError::kBadArgument);
  EXPECT_FALSE(WriteTIFF(&out, &pixels, 0, 2, true, false, nullptr, false, 128));
  // The same object is given as input and output. Writing starts by emptying the output, which
  // would destroy the pixels, so the call has to be refused.
  EXPECT_FALSE(WriteTIFF(&out, &out, 8, 2, true, false, nullptr, false, 128));
}

// The widths 37 and 641 are not multiples of 8, so they cover the pad bits of an uncompressed row
// and the widened Group 4 image; 640 covers rows that end on a byte.
TEST(TiffReader, ReadsBackEveryVariant) {
  struct Case {
    int width, height;
    bool grey, group4;
  } const cases[] = {{640, 480, true, false}, {37, 11, false, false}, {640, 48, false, true}, {641, 7, false, true}};
  for (const Case& c : cases) {
    const Bytes pixels = GreyPixels(c.width, c.height);
    Bytes read;
    int width = 0;
    int height = 0;
    TiffError error = TiffError::kNone;
    ASSERT_TRUE(Read(Write(pixels, c.width, c.height, c.grey, c.group4), &read, &error, &width, &height))
        << TiffErrorText(error);
    // Group 4 files are stored at the next multiple of 8: (641 + 7) / 8 * 8 = 648, while 640 stays
    // 640.
    const int storedWidth = c.group4 ? (c.width + 7) / 8 * 8 : c.width;
    EXPECT_EQ(width, storedWidth);
    EXPECT_EQ(height, c.height);
    if (storedWidth == c.width) {
      EXPECT_EQ(read, c.grey ? pixels : Binarised(pixels));
    } else {
      // The pad columns of a Group 4 file read as white.
      const Bytes binary = Binarised(pixels);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < storedWidth; ++x)
          ASSERT_EQ(read[y * storedWidth + x], x < c.width ? binary[y * c.width + x] : 255) << x << "," << y;
    }
  }
}

TEST(TiffReader, BlackIsZeroBinaryReadsOneBitsAsWhite) {
  Bytes pixels(16, 255);
  pixels[0] = 0;  // one black pixel: a single 1 bit in a WhiteIsZero file
  for (bool group4 : {false, true}) {
    Bytes file = Write(pixels, 8, 2, false, group4);
    // Only the photometric tag changes; the strip keeps its bits. The single 1 bit that meant
    // black now means white and the 0 bits mean black, so the picture comes back inverted.
    Put16(file, ValueAt(file, 262), 1);
    Bytes read;
    ASSERT_TRUE(Read(file, &read));
    Bytes expected(16, 0);
    expected[0] = 255;
    EXPECT_EQ(read, expected) << group4;
  }
}

// Each case damages a fresh copy of a good file and names the exact error, so a refusal for some
// other reason also fails. The lambdas reach an entry's fields backwards from its value: 8 bytes
// before it is the tag, 6 the type, 4 the count.
TEST(TiffReader, RefusesWhatItDoesNotTake) {
  const Bytes grey = Write(GreyPixels(16, 8), 16, 8, true, false);
  const Bytes binary = Write(GreyPixels(16, 8), 16, 8, false, false);
  const Bytes g4 = Write(GreyPixels(64, 16), 64, 16, false, true);
  struct Case {
    const char* name;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
    TiffError expected;
  } const cases[] = {
      {"big-endian", &grey, [](Bytes& f) { f[0] = f[1] = 'M'; }, TiffError::kNotTiff},
      {"too short for a header", &grey, [](Bytes& f) { f.resize(7); }, TiffError::kNotTiff},
      {"directory past the end", &grey, [](Bytes& f) { Put32(f, 4, 0xFFFFFFF0u); }, TiffError::kBadDirectory},
      {"fewer entries than counted", &grey, [](Bytes& f) { Put16(f, 8, 14); }, TiffError::kBadDirectory},
      {"more entries than counted", &grey, [](Bytes& f) { Put16(f, 8, 12); }, TiffError::kBadDirectory},
      {"entry count past the end", &grey, [](Bytes& f) { Put16(f, 8, 0xFFFF); }, TiffError::kBadDirectory},
      {"FillOrder missing", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 266) - 8, 999); }, TiffError::kBadValue},
      {"FillOrder 2", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 266), 2); }, TiffError::kBadValue},
      {"resolution 72/1", &grey, [](Bytes& f) { Put32(f, U32(f, ValueAt(f, 282)), 72); }, TiffError::kBadValue},
      {"resolution outside the file", &grey, [](Bytes& f) { Put32(f, ValueAt(f, 283), 0xFFFFFFFCu); },
       TiffError::kBadTag},
      {"ImageWidth as ASCII", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 256) - 6, 2); }, TiffError::kBadTag},
      {"BitsPerSample as LONG", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 258) - 6, 4); }, TiffError::kBadTag},
      {"ImageWidth count 2", &grey, [](Bytes& f) { Put32(f, ValueAt(f, 256) - 4, 2); }, TiffError::kBadTag},
      {"width 0", &grey, [](Bytes& f) { Put32(f, ValueAt(f, 256), 0); }, TiffError::kBadValue},
      {"4 bits per sample", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 258), 4); }, TiffError::kBadValue},
      {"LZW compression", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 259), 5); }, TiffError::kBadValue},
      {"Group 4 grey", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 259), 4); }, TiffError::kBadValue},
      {"RGB photometric", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 262), 2); }, TiffError::kBadValue},
      {"inch resolution unit", &grey, [](Bytes& f) { Put16(f, ValueAt(f, 296), 2); }, TiffError::kBadValue},
      {"RowsPerStrip not the height", &grey, [](Bytes& f) { Put32(f, ValueAt(f, 278), 4); }, TiffError::kBadValue},
      {"T6Options 2", &g4, [](Bytes& f) { Put32(f, ValueAt(f, 293), 2); }, TiffError::kBadValue},
      {"description outside the file", &grey,
       [](Bytes& f) {
         // The start, 50 bytes before the end, is inside the file, but 100 bytes from there run 50
         // past it. Checking the offset alone would let this through.
         Put32(f, ValueAt(f, 270) - 4, 100);
         Put32(f, ValueAt(f, 270), static_cast<std::uint32_t>(f.size()) - 50);
       },
       TiffError::kBadTag},
      {"a second page", &grey, [](Bytes& f) { Put32(f, 10 + 12 * 13, 8); }, TiffError::kBadDirectory},
      {"width beyond the limit", &grey, [](Bytes& f) { Put32(f, ValueAt(f, 256), kTiffMaxDimension + 1); },
       TiffError::kTooLarge},
      {"width x height beyond the limit", &grey,
       [](Bytes& f) {
         // Both sides are exactly at their own limit, so only the product can fail: 16384 * 16384
         // is 2^28 pixels against the allowed 2^26. RowsPerStrip follows the height, otherwise the
         // file would be refused as kBadValue.
         Put32(f, ValueAt(f, 256), kTiffMaxDimension);
         Put32(f, ValueAt(f, 257), kTiffMaxDimension);
         Put32(f, ValueAt(f, 278), kTiffMaxDimension);
       },
       TiffError::kTooLarge},
      {"strip offset past the end", &grey, [](Bytes& f) { Put32(f, ValueAt(f, 273), 0x7FFFFFFF); },
       TiffError::kShortData},
      {"grey strip cut short", &grey, [](Bytes& f) { f.pop_back(); }, TiffError::kShortData},
      {"binary strip cut short", &binary, [](Bytes& f) { f.pop_back(); }, TiffError::kShortData},
      {"strip byte count past the end", &g4, [](Bytes& f) { Put32(f, ValueAt(f, 279), U32(f, ValueAt(f, 279)) + 1); },
       TiffError::kShortData},
      {"Group 4 strip cut short", &g4,
       [](Bytes& f) {
         // The byte count shrinks with the file, so the strip still lies inside it and only the
         // decoder can notice the missing code. Shortening the file alone would end in kShortData.
         f.resize(f.size() - 8);
         Put32(f, ValueAt(f, 279), U32(f, ValueAt(f, 279)) - 8);
       },
       TiffError::kBadGroup4},
      {"Group 4 strip damaged", &g4, [](Bytes& f) { std::memset(&f[U32(f, ValueAt(f, 273))], 0, 4); },
       TiffError::kBadGroup4},
  };
  for (const Case& c : cases) {
    Bytes file = *c.base;
    c.damage(file);
    TiffError error = TiffError::kNone;
    // The case name in the message tells which row of the table failed, as the loop carries on
    // after a mismatch.
    EXPECT_FALSE(Read(file, nullptr, &error)) << c.name;
    EXPECT_EQ(error, c.expected) << c.name << ": " << TiffErrorText(error);
  }
}

// The image has 64 * 64 = 4096 pixels. A maximum width of 32 refuses it, a limit of 4095 pixels
// refuses it by one, and 4096 accepts it, so the limits are inclusive.
TEST(TiffReader, LimitsAreSettable) {
  const Bytes file = Write(GreyPixels(64, 64), 64, 64, false, true);
  TiffError error = TiffError::kNone;
  EXPECT_FALSE(Read(file, nullptr, &error, nullptr, nullptr, nullptr, TiffLimits{32, 64, 4096}));
  EXPECT_EQ(error, TiffError::kTooLarge);
  EXPECT_FALSE(Read(file, nullptr, &error, nullptr, nullptr, nullptr, TiffLimits{64, 64, 4095}));
  EXPECT_TRUE(Read(file, nullptr, &error, nullptr, nullptr, nullptr, TiffLimits{64, 64, 4096}));
  // No limit lets the pixels outgrow what one string can hold.
  Bytes huge = Write(GreyPixels(8, 8), 8, 8, false, false);
  // 2^17 * 2^17 is 2^34 pixels, one byte each once read, which is more than a 32-bit size can
  // express. The limits passed below allow both the sides and the product, so the refusal must
  // come from the string's own capacity.
  Put32(huge, ValueAt(huge, 256), 1u << 17);
  Put32(huge, ValueAt(huge, 257), 1u << 17);
  Put32(huge, ValueAt(huge, 278), 1u << 17);
  EXPECT_FALSE(Read(huge, nullptr, &error, nullptr, nullptr, nullptr, TiffLimits{1 << 20, 1 << 20, ~std::uint64_t{0}}));
  EXPECT_EQ(error, TiffError::kTooLarge);
}

// A few bytes that announce the largest image the limits allow fail on the strip, before the output is sized.
TEST(TiffReader, ShortStripFailsBeforeTheOutputGrows) {
  for (const bool grey : {true, false}) {
    Bytes file = Write(GreyPixels(8, 2), 8, 2, grey, false);
    // 8192 * 8192 is exactly 2^26, the default pixel limit, so the size check passes and the strip
    // check decides. The strip really holds 16 bytes for grey and 2 for binary.
    Put32(file, ValueAt(file, 256), 8192);
    Put32(file, ValueAt(file, 257), 8192);
    Put32(file, ValueAt(file, 278), 8192);
    const TSTRING in = Wrap(file);
    TSTRING out(0u, true);
    TiffError error = TiffError::kNone;
    // ReadTIFF is called directly because Read keeps its output string to itself, and the capacity
    // of that string is needed below.
    EXPECT_FALSE(ReadTIFF(&in, &out, nullptr, nullptr, nullptr, nullptr, nullptr, &error)) << grey;
    EXPECT_EQ(error, TiffError::kShortData) << grey;
    // Room for the announced image would be 64 MiB; staying under 64 KiB shows that the strip was
    // checked before memory was reserved for the pixels.
    EXPECT_LT(out.GetCapacity(), 1u << 16) << grey;
  }
}

}  // namespace
