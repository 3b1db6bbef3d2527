#include "devicelink/image/timage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devicelink/image/bmp_codec.h"

namespace {

using Pixels = std::vector<unsigned char>;

// Starts black, so the binary run code can express it.
Pixels Scene(int width, int height) {
  Pixels p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>((x * 7 + y * 11 + (x * y) % 5) % 256);
  return p;
}

Pixels Binarised(const Pixels& p, int threshold) {
  Pixels out(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) out[i] = p[i] < threshold ? 0 : 255;
  return out;
}

Pixels DataOf(const TIMAGE& image) {
  const auto* b = reinterpret_cast<const unsigned char*>(image.m_pImageData->buffer);
  return Pixels(b, b + image.m_pImageData->size);
}

void SetData(TIMAGE& image, const std::string& bytes) {
  image.m_pImageData->Copy(bytes.data(), static_cast<unsigned>(bytes.size()));
}

TEST(Timage, EveryFormatRoundTripsThroughTheWorkingForm) {
  constexpr int kWidth = 37, kHeight = 23;
  const Pixels scene = Scene(kWidth, kHeight);
  const Pixels binary = Binarised(scene, 128);
  struct Case {
    int format, depth;
    bool grey;
  } const cases[] = {
      {0, 8, true}, {0, 1, false}, {1, 8, false}, {2, 8, false}, {3, 8, true}, {4, 8, false},
      {5, 8, true}, {7, 8, false}, {8, 8, true},  {8, 1, false}, {9, 8, true},
  };
  for (const Case& c : cases) {
    TIMAGE image(scene.data(), kWidth, kHeight);
    image.m_nDepth = c.depth;
    ASSERT_TRUE(image.FormatImage(c.format)) << "format " << c.format << " depth " << c.depth;
    EXPECT_EQ(image.m_nFormat, c.format);
    if (c.format != 5) {
      EXPECT_NE(DataOf(image), scene) << "format " << c.format;
    }
    ASSERT_TRUE(image.UnformatImage()) << "format " << c.format << " depth " << c.depth;
    EXPECT_EQ(image.m_nFormat, 5);
    EXPECT_EQ(image.m_nWidth, kWidth);
    EXPECT_EQ(image.m_nHeight, kHeight);
    EXPECT_EQ(DataOf(image), c.grey ? scene : binary) << "format " << c.format << " depth " << c.depth;
  }
}

// The image object's TIFF files carry an empty description (tag 270, count 1, zero value field), so their layout is
// fixed: 13 entries (14 with Group 4's T6Options), the resolutions after the directory and the strip right behind.
TEST(Timage, TiffFilesHaveTheFixedLayoutWithAnEmptyDescription) {
  constexpr int kWidth = 640, kHeight = 480;
  const Pixels scene = Scene(kWidth, kHeight);
  struct Case {
    int format;
    std::vector<unsigned> tags;
    unsigned stripOffset;
    unsigned stripLength;  // 0: whatever the Group 4 code takes
  } const cases[] = {
      {1, {256, 257, 258, 259, 262, 266, 270, 273, 278, 279, 282, 283, 296}, 186, 80 * kHeight},
      {2, {256, 257, 258, 259, 262, 266, 270, 273, 278, 279, 282, 283, 293, 296}, 198, 0},
      {3, {256, 257, 258, 259, 262, 266, 270, 273, 278, 279, 282, 283, 296}, 186, kWidth * kHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TIMAGE image(scene.data(), kWidth, kHeight);
    ASSERT_TRUE(image.FormatImage(c.format));
    const Pixels file = DataOf(image);
    const auto u16 = [&](std::size_t at) { return unsigned(file.at(at)) | unsigned(file.at(at + 1)) << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(u16(8), c.tags.size());
    std::vector<unsigned> tags;
    unsigned stripOffset = 0, stripLength = 0;
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      const std::size_t entry = 10 + 12 * i;
      tags.push_back(u16(entry));
      if (u16(entry) == 270) {
        EXPECT_EQ(u16(entry + 2), 2u);  // ASCII
        EXPECT_EQ(u32(entry + 4), 1u);  // the closing zero alone
        EXPECT_EQ(u32(entry + 8), 0u);
      }
      if (u16(entry) == 273) stripOffset = u32(entry + 8);
      if (u16(entry) == 279) stripLength = u32(entry + 8);
    }
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(u32(10 + 12 * c.tags.size()), 0u);  // no next directory
    EXPECT_EQ(stripOffset, c.stripOffset);
    if (c.stripLength != 0) {
      EXPECT_EQ(stripLength, c.stripLength);
    }
    EXPECT_EQ(file.size(), std::size_t{stripOffset} + stripLength);
  }
}

TEST(Timage, JpegRoundTripKeepsTheSizeAndStaysClose) {
  constexpr int kWidth = 64, kHeight = 48;
  Pixels smooth(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) smooth[i] = static_cast<unsigned char>(i % kWidth * 3 + i / kWidth);
  for (const bool fast : {true, false}) {
    TIMAGE image(smooth.data(), kWidth, kHeight);
    image.m_bFastDct = fast;
    image.m_nJpegQuality = 90;
    ASSERT_TRUE(image.FormatImage(6));
    EXPECT_EQ(static_cast<unsigned char>(image.m_pImageData->buffer[0]), 0xFF);
    ASSERT_TRUE(image.UnformatImage());
    const Pixels back = DataOf(image);
    ASSERT_EQ(back.size(), smooth.size());
    long error = 0;
    for (std::size_t i = 0; i < back.size(); ++i) error += std::abs(back[i] - smooth[i]);
    EXPECT_LT(error / static_cast<long>(back.size()), 3);
  }
}

TEST(Timage, RawBinaryPacksRowsToWholeBytesAtTheThreshold) {
  const Pixels pixels = {0,   255, 99, 100, 0, 0, 0, 0, 255, 255,   // row 0
                         255, 0,   0,  0,   0, 0, 0, 0, 0,   255};  // row 1
  TIMAGE image(pixels.data(), 10, 2);
  image.m_nThreshold = 100;
  ASSERT_TRUE(image.FormatImage(4));
  EXPECT_EQ(DataOf(image), (Pixels{0x50, 0xC0, 0x80, 0x40}));
}

TEST(Timage, FormatImageRefusesWithoutChangingTheImage) {
  const Pixels scene = Scene(8, 4);
  TIMAGE image(scene.data(), 8, 4);
  EXPECT_FALSE(image.FormatImage(12));
  EXPECT_FALSE(image.FormatImage(-1));
  EXPECT_EQ(image.m_nFormat, 5);

  // Only the working form is formatted.
  ASSERT_TRUE(image.FormatImage(0));
  const Pixels kim = DataOf(image);
  EXPECT_FALSE(image.FormatImage(3));
  EXPECT_EQ(image.m_nFormat, 0);
  EXPECT_EQ(DataOf(image), kim);

  // A conversion that fails (a binary image starting with one white pixel has no run code) keeps format and data.
  Pixels whiteStart = scene;
  whiteStart[0] = 255;
  TIMAGE binary(whiteStart.data(), 8, 4);
  binary.m_nDepth = 1;
  EXPECT_FALSE(binary.FormatImage(0));
  EXPECT_EQ(binary.m_nFormat, 5);
  EXPECT_EQ(DataOf(binary), whiteStart);

  // Working data whose length is not width x height is no image.
  TIMAGE shortData(scene.data(), 8, 4);
  shortData.m_nHeight = 5;
  EXPECT_FALSE(shortData.FormatImage(3));
  EXPECT_EQ(shortData.m_nFormat, 5);
}

TEST(Timage, UnformatImageRefusesDataThatDoesNotFitTheSize) {
  const Pixels scene = Scene(16, 8);
  // Each row: the format to make, then a change that makes the data disagree with the object.
  struct Case {
    int format;
    int width, height;  // the object's size when unformatting
  } const cases[] = {
      {0, 16, 9},              // the KIM stream ends early
      {1, 17, 8},              // the TIFF is another size
      {3, 16, 7}, {4, 16, 9},  // packed rows: too few bytes
      {4, 8, 8},               // too many
      {6, 16, 9},              // the JPEG is another size
      {8, 17, 8},              // the BMP is another size
      {9, 16, 9},              // expands to fewer bytes
      {9, 16, 7},              // expands to more
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TIMAGE image(scene.data(), 16, 8);
    ASSERT_TRUE(image.FormatImage(cases[i].format)) << "case " << i;
    const Pixels formatted = DataOf(image);
    image.m_nWidth = cases[i].width;
    image.m_nHeight = cases[i].height;
    EXPECT_FALSE(image.UnformatImage()) << "case " << i;
    EXPECT_EQ(image.m_nFormat, cases[i].format) << "case " << i;
    EXPECT_EQ(DataOf(image), formatted) << "case " << i;
  }
  // The working form itself, too long or too short.
  TIMAGE image(scene.data(), 16, 8);
  SetData(image, std::string(127, 'x'));
  EXPECT_FALSE(image.UnformatImage());
  // A BMP of the right size but another depth.
  TIMAGE bmp(scene.data(), 16, 8);
  ASSERT_TRUE(bmp.FormatImage(8));
  bmp.m_nDepth = 1;
  EXPECT_FALSE(bmp.UnformatImage());
  EXPECT_EQ(bmp.m_nFormat, 8);
  // No image at all.
  TIMAGE none;
  none.m_nFormat = 10;
  EXPECT_FALSE(none.UnformatImage());
}

TEST(Timage, KimStreamWithItsOwnHeaderBringsItsSize) {
  const Pixels scene = Scene(6, 3);
  TIMAGE source(scene.data(), 6, 3);
  ASSERT_TRUE(source.FormatImage(0));
  const std::string header =
      "]!!)8bT(000600030000000000050002"
      "0001";
  TIMAGE image;
  image.m_nFormat = 0;
  image.m_nDepth = 1;
  SetData(image, header + std::string(source.m_pImageData->buffer, source.m_pImageData->size));
  ASSERT_TRUE(image.UnformatImage());
  EXPECT_EQ(image.m_nWidth, 6);
  EXPECT_EQ(image.m_nHeight, 3);
  EXPECT_EQ(image.m_nDepth, 8);
  EXPECT_EQ(DataOf(image), scene);
}

TEST(Timage, ConstructorsTakeValidWindowsOnly) {
  // 5 x 4 buffer, window columns 1..3, rows 1..2.
  const Pixels big = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34};
  TIMAGE window(big.data(), 5, 1, 3, 1, 2);
  EXPECT_EQ(window.m_nWidth, 3);
  EXPECT_EQ(window.m_nHeight, 2);
  EXPECT_EQ(window.m_nLeft, 1);
  EXPECT_EQ(window.m_nBottom, 2);
  EXPECT_EQ(DataOf(window), (Pixels{11, 12, 13, 21, 22, 23}));

  TIMAGE beyondStride(big.data(), 5, 3, 5, 0, 1);
  EXPECT_EQ(beyondStride.m_pImageData->size, 0u);
  // Wider than the sensor's window range: nothing copied.
  const Pixels wide(3000, 1);
  TIMAGE tooWide(wide.data(), 3000, 1);
  EXPECT_EQ(tooWide.m_pImageData->size, 0u);
  EXPECT_FALSE(tooWide.FormatImage(3));
  TIMAGE negative(wide.data(), INT_MIN, INT_MIN);
  EXPECT_EQ(negative.m_pImageData->size, 0u);

  // From a message, and back to empty.
  TIMAGE source(big.data(), 5, 4);
  ASSERT_TRUE(source.FormatImage(9));
  TSTRING message;
  ASSERT_TRUE(source.BuildTaggedMessage(&message, true));
  TIMAGE loaded(&message);
  EXPECT_EQ(loaded.m_nFormat, 9);
  ASSERT_TRUE(loaded.UnformatImage());
  EXPECT_EQ(DataOf(loaded), big);
  loaded.Reset();
  EXPECT_EQ(loaded.m_nWidth, 0);
  EXPECT_EQ(loaded.m_nFormat, 5);
  EXPECT_EQ(loaded.m_pImageData->size, 0u);
}

}  // namespace
