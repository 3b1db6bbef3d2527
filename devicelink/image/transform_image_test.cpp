/*
 * Runs TransformImage over small synthetic images and compares whole output buffers. Numbered
 * makes an image whose bytes name their own row and column, and Transform runs one call on a copy
 * and returns the flag, size and bytes together. The tests go from plain sampling through
 * rotation, refusal and filtering to the byte-string form. Expected pixels are written out by
 * hand, except for rotation, where an unrotated call on a reversed image supplies them.
 */
#include "devicelink/image/transform_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

// Pixel value = 16 x row + column, so every output names its source.
Pixels Numbered(int width, int height) {
  Pixels p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // In hex the high digit is the row and the low digit the column, so 0x24 is row 2, column 4.
  // This holds up to 16 x 16 pixels; beyond that the values repeat and a wrong sample could pass
  // unnoticed.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(16 * y + x);
  return p;
}

struct Result {
  bool ok = false;
  int width = 0, height = 0;
  Pixels pixels;
};

// Width and height go in as the source size and come back as the output size. The output buffer is
// as large as the source, which is enough because a window or a step never enlarges the image.
Result Transform(const Pixels& source, int width, int height, const TransformOptions& options) {
  Result r;
  r.width = width;
  r.height = height;
  // 0xEE is above every value Numbered gives for the sizes used here (at most 0x68), so a byte
  // left unwritten shows up.
  Pixels out(source.size(), 0xEE);
  r.ok = TransformImage(source.data(), out.data(), &r.width, &r.height, options);
  // After a refusal the buffer keeps its full length, so the caller can check that all its bytes
  // are still 0xEE.
  if (r.ok) out.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
  r.pixels = out;
  return r;
}

TEST(TransformImage, WindowsStepsAndReversals) {
  const Pixels image = Numbered(8, 6);
  struct Case {
    TransformOptions options;
    int width, height;
    Pixels expected;
  } const cases[] = {
      // step 2 over the whole image
      {{.step = 2}, 4, 3, {0x00, 0x02, 0x04, 0x06, 0x20, 0x22, 0x24, 0x26, 0x40, 0x42, 0x44, 0x46}},
      // window columns 2..5, rows 1..3
      {{.left = 2, .right = 5, .top = 1, .bottom = 3},
       4,
       3,
       {0x12, 0x13, 0x14, 0x15, 0x22, 0x23, 0x24, 0x25, 0x32, 0x33, 0x34, 0x35}},
      // the same by a margin of 1 around columns 1..6, rows 0..4
      {{.left = 1, .right = 6, .top = 0, .bottom = 4, .margin = 1},
       4,
       3,
       {0x12, 0x13, 0x14, 0x15, 0x22, 0x23, 0x24, 0x25, 0x32, 0x33, 0x34, 0x35}},
      // reversed columns start at the right edge of the window
      {{.reverseColumns = true, .step = 3, .left = 0, .right = 7, .top = 0, .bottom = 3}, 2, 1, {0x07, 0x04}},
      {{.reverseRows = true, .step = 2, .left = 1, .right = 4, .top = 0, .bottom = 4}, 2, 2, {0x41, 0x43, 0x21, 0x23}},
      // step 0 and negative edges normalised to 1 and the whole image
      {{.step = 0, .left = -5, .right = -1, .top = 4, .bottom = -1},
       8,
       2,
       {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
  };
  // A fresh output buffer per case keeps one result from hiding an error in the next.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Result r = Transform(image, 8, 6, cases[i].options);
    ASSERT_TRUE(r.ok) << "case " << i;
    EXPECT_EQ(r.width, cases[i].width) << "case " << i;
    EXPECT_EQ(r.height, cases[i].height) << "case " << i;
    EXPECT_EQ(r.pixels, cases[i].expected) << "case " << i;
  }
}

TEST(TransformImage, RotationReadsTheWindowOfTheTurnedImage) {
  constexpr int kWidth = 9, kHeight = 7;
  const Pixels image = Numbered(kWidth, kHeight);
  // Reversing all bytes of a row-by-row image turns it by 180 degrees.
  Pixels turned(image.rbegin(), image.rend());
  for (const int step : {1, 2, 3}) {
    // Rows 2..6 lie off centre, so using the window on the unturned image fails. At step 2 the
    // seven columns leave one over: the turned image is read at 1, 3, 5, which are source columns
    // 7, 5, 3, not 5, 3, 1.
    const TransformOptions window{.step = step, .left = 1, .right = 7, .top = 2, .bottom = 6};
    TransformOptions rotated = window;
    rotated.rotate180 = true;
    const Result expected = Transform(turned, kWidth, kHeight, window);
    const Result r = Transform(image, kWidth, kHeight, rotated);
    ASSERT_TRUE(r.ok && expected.ok) << "step " << step;
    EXPECT_EQ(r.width, expected.width);
    EXPECT_EQ(r.pixels, expected.pixels) << "step " << step;
  }
}

TEST(TransformImage, RefusesWindowsThatDoNotFit) {
  const Pixels image = Numbered(8, 6);
  const TransformOptions cases[] = {
      {.margin = 3},                                                           // not below height / 2
      {.left = 0, .right = 8},                                                 // past the last column
      {.top = 2, .bottom = 6},                                                 // past the last row
      {.step = 3, .left = 2, .right = 4},                                      // narrower than a step
      {.step = 2, .left = 1, .right = 6, .top = 0, .bottom = 5, .margin = 2},  // shrinks to fewer columns than the step
                                                                               // needs
      {.left = 5, .right = 2},                                                 // inverted
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Result r = Transform(image, 8, 6, cases[i]);
    EXPECT_FALSE(r.ok) << "case " << i;
    EXPECT_EQ(r.width, 8) << "case " << i;
    // Shows that a refusal writes nothing.
    EXPECT_EQ(r.pixels, Pixels(image.size(), 0xEE)) << "case " << i;
  }
  // A destination that overlaps the source without being it.
  Pixels buffer(2 * image.size());
  // The source takes bytes 0..47 and the destination starts at byte 4, so they share 44 bytes.
  std::copy(image.begin(), image.end(), buffer.begin());
  int width = 8, height = 6;
  EXPECT_FALSE(TransformImage(buffer.data(), buffer.data() + 4, &width, &height, TransformOptions{.step = 2}));
}

TEST(TransformImage, FiltersAverageWithoutChangingFlatAreas) {
  constexpr int kSide = 40;
  const Pixels flat(kSide * kSide, 90);
  // Steps 11 and 12 lie past the last kernel, so there the plain filter takes samples while the
  // box still averages.
  for (int step = 2; step <= 12; ++step) {
    for (const bool box : {false, true}) {
      const Result r = Transform(flat, kSide, kSide, {.step = step, .filter = true, .boxFilter = box});
      ASSERT_TRUE(r.ok) << "step " << step;
      EXPECT_EQ(r.pixels, Pixels(r.pixels.size(), 90)) << "step " << step << " box " << box;
    }
  }
  // One bright pixel: the kernel spreads it over its block, the box over 5 x 5; a step above 10 takes samples.
  Pixels dot(kSide * kSide, 0);
  dot[0] = 250;
  // 250 / 4 is 62.5, so the result is rounded, not cut off.
  EXPECT_EQ(Transform(dot, kSide, kSide, {.step = 2, .filter = true}).pixels[0], 63);  // weight 1 of 4
  // Around the corner pixel only 3 x 3 of the 5 x 5 box lies inside the image, hence the division
  // by 9.
  EXPECT_EQ(Transform(dot, kSide, kSide, {.step = 2, .filter = true, .boxFilter = true}).pixels[0], 28);  // 250 / 9
  EXPECT_EQ(Transform(dot, kSide, kSide, {.step = 11, .filter = true}).pixels[0], 250);
  EXPECT_EQ(Transform(dot, kSide, kSide, {.step = 2}).pixels[0], 250);
}

TEST(TransformImage, ByteStringFormWorksInPlace) {
  const Pixels image = Numbered(8, 6);
  TSTRING data(reinterpret_cast<const char*>(image.data()), static_cast<unsigned>(image.size()));
  int width = 8, height = 6;
  ASSERT_TRUE(TransformImage(&data, &data, &width, &height, TransformOptions{}));  // nothing to do
  EXPECT_EQ(data.size, image.size());
  // 8 / 3 and 6 / 3 both give 2, so columns 0 and 3 of rows 0 and 3 remain and the string shrinks
  // from 48 to 4 bytes.
  ASSERT_TRUE(TransformImage(&data, &data, &width, &height, TransformOptions{.step = 3}));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(Pixels(data.buffer, data.buffer + data.size), (Pixels{0x00, 0x03, 0x30, 0x33}));
  // The source must hold exactly width x height bytes.
  width = 3;
  height = 3;
  TSTRING out;
  // The string now holds 4 bytes where 3 x 3 needs 9.
  EXPECT_FALSE(TransformImage(&data, &out, &width, &height, TransformOptions{}));
}

}  // namespace
