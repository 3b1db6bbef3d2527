// Image processing against independent results: SciPy's correlate with replicated edges for the convolutions, PIL for
// the rotations, cjpeg/djpeg for the JPEG round trip, and the worked values of gamma and stretch.
#include "imaging/image_processing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/image/kim_codec.h"
#include "devicelink/image/timage.h"
#include "devicelink/strings/bitstring.h"
#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/kim.h"
#include "tests/devsim/imager_responder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace peers = imvara::compression::testing;
const std::string kPython = "/usr/bin/python3";

// The patches are runs of five bytes counted through the whole buffer, not per row: indices 0..4,
// 15..19, 30..34 and so on become 120. At a width that is no multiple of 15 they shift from row to
// row, so flat and noisy areas meet in both directions.
Bytes Noise(int width, int height, std::uint32_t seed) {
  Bytes p = peers::RandomBytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), seed);
  // Flat patches, so that the document filter's threshold has both sides.
  for (std::size_t i = 0; i < p.size(); ++i)
    if ((i / 5) % 3 == 0) p[i] = 120;
  return p;
}

// The kernel travels to the Python script as one argument, which the script splits at the commas.
// A trailing comma would leave an empty piece that int() refuses, so the separator is put before
// each value but the first.
std::string Join(const std::vector<int>& v) {
  std::string s;
  for (const int x : v) {
    if (!s.empty()) s += ',';
    s += std::to_string(x);
  }
  return s;
}

// SciPy's result of a convolution with replicated edges, with this system's division, bias, clamp and threshold.
Bytes SciPyConvolve(const peers::CScratchDir& dir, const Bytes& pixels, int width, int height,
                    const std::vector<int>& kernel, int kh, int kw, int divisor, int bias, int threshold) {
  // NumPy's // rounds down, so the quotient is taken on absolute values and given its sign
  // afterwards: -7 over 2 becomes -3, not -4. The picture is widened to int64 first, or
  // differences would wrap at 8 bits. correlate, unlike convolve, does not mirror the kernel,
  // which matters for the lopsided one. With a threshold, windows of lower contrast take their
  // plain mean.
  static const char* script = R"(
import sys, numpy as np
from scipy import ndimage
path, w, h, kh, kw, div, bias, thr, kernel = sys.argv[1:]
w, h, kh, kw, div, bias, thr = map(int, (w, h, kh, kw, div, bias, thr))
img = np.fromfile(path, dtype=np.uint8).reshape(h, w).astype(np.int64)
k = np.array([int(v) for v in kernel.split(',')], dtype=np.int64).reshape(kh, kw)
s = ndimage.correlate(img, k, mode='nearest')
q = np.sign(s) * (np.abs(s) // abs(div)) * np.sign(div)
out = np.clip(bias + q, 0, 255)
if thr:
    plain = ndimage.correlate(img, np.ones((kh, kw), dtype=np.int64), mode='nearest')
    contrast = ndimage.maximum_filter(img, size=(kh, kw), mode='nearest') - ndimage.minimum_filter(img, size=(kh, kw), mode='nearest')
    out = np.where(contrast >= thr, out, plain // (kh * kw))
out.astype(np.uint8).tofile(path + '.out')
)";
  peers::WriteFileBytes(dir.File("conv.raw"), pixels);
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
  // cannot be used in a function that returns the pixels.
  EXPECT_TRUE(peers::RunTool(
      kPython,
      {"-c", script, dir.File("conv.raw").string(), std::to_string(width), std::to_string(height), std::to_string(kh),
       std::to_string(kw), std::to_string(divisor), std::to_string(bias), std::to_string(threshold), Join(kernel)}));
  return peers::ReadFileBytes(dir.File("conv.raw.out"));
}

// Each case is filtered by SciPy and by ConvolveImage, and the two pictures must agree byte for
// byte. The kernels that have a filter of their own are then compared with SharpenEdges and
// InfinityFilterImage, so a change to a built-in kernel or divisor shows up here.
TEST(ImageProcessing, ConvolutionsMatchSciPyWithReplicatedEdges) {
  if (!peers::PythonHasModules({"numpy", "scipy"})) GTEST_SKIP() << "python3-scipy missing";
  peers::CScratchDir dir;
  // The values sum to 21 - 8 = 13, the divisor used with this kernel, so a flat area keeps its
  // level.
  const std::vector<int> sharpen = {-1, -1, -1, -1, 21, -1, -1, -1, -1};
  // The values sum to 16 - 12 = 4, which is again the divisor, so flat areas are unchanged whether
  // a window is filtered or takes its mean.
  const std::vector<int> document = {-1, -2, -1, -2, 16, -2, -1, -2, -1};
  std::vector<int> odd;  // 5 x 7, lopsided, with a negative divisor and a bias
  // Gives whole numbers within -11..11, starting -11, 3, -6. The kernel has no symmetry, so
  // reading it mirrored, or with its rows and columns swapped, would change the result; the
  // symmetric kernels cannot show that.
  for (int i = 0; i < 35; ++i) odd.push_back((i * 37) % 23 - 11);
  // Sums beyond the single-precision quotient's range take the exact division.
  const std::vector<int> large = {-3000, 2500, -3000, 2500, 9000, 2500, -3000, 2500, -3000};
  // The 9 x 9 kernel sums to 523 while its divisor is 512, so flat areas rise slightly: 120
  // becomes 120 * 523 / 512 = 122.6, cut to 122.
  std::vector<int> infinity;
  {
    const int row[5][9] = {{-1, -5, -19, -38, -48, -38, -19, -5, -1},
                           {-5, -24, -35, -12, 10, -12, -35, -24, -5},
                           {-19, -35, -3, 1, -25, 1, -3, -35, -19},
                           {-38, -12, 1, 94, 239, 94, 1, -12, -38},
                           {-48, 10, -25, 239, 419, 239, -25, 10, -48}};
    // The table holds only the upper five rows. The rows below the middle repeat them in reverse,
    // which makes 9 x 9 = 81 values; listing row 4 once keeps the middle row single.
    for (int r : {0, 1, 2, 3, 4, 3, 2, 1, 0}) infinity.insert(infinity.end(), row[r], row[r] + 9);
  }
  struct Case {
    const char* what;
    int width, height;
    std::vector<int> kernel;
    // The kernel's height comes before its width, the opposite of the picture's width and height
    // above; the initialisers and the ConvolveImage call depend on this order.
    int kh, kw, divisor, bias, threshold;
  };
  // The last two cases are smaller than their kernels, so each window there reads replicated edge
  // pixels. For the single pixel p the window holds nine copies of p, and 13 * p / 13 gives p
  // back. The lopsided case is the one with a negative divisor, and only the document filter uses
  // a threshold.
  const Case cases[] = {
      // Rows wide enough for whole vectors as well as a remainder.
      {"sharpen", 133, 23, sharpen, 3, 3, 13, 0, 0},          {"document filter", 101, 23, document, 3, 3, 4, 0, 60},
      {"infinity 9 x 9", 101, 29, infinity, 9, 9, 512, 0, 0}, {"lopsided 5 x 7", 19, 13, odd, 5, 7, -9, 40, 0},
      {"large taps", 37, 11, large, 3, 3, 997, 7, 0},         {"one pixel", 1, 1, sharpen, 3, 3, 13, 0, 0},
      {"one row", 6, 1, infinity, 9, 9, 512, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pixels = Noise(c.width, c.height, static_cast<std::uint32_t>(c.width * 31 + c.kh));
    // SciPy's result must be taken first, because ConvolveImage overwrites the pixels it is given.
    const Bytes expected =
        SciPyConvolve(dir, pixels, c.width, c.height, c.kernel, c.kh, c.kw, c.divisor, c.bias, c.threshold);
    ASSERT_TRUE(CImageProcessing::ConvolveImage(pixels.data(), QSize(c.width, c.height), c.kernel.data(), c.kh, c.kw,
                                                c.divisor, c.bias, c.threshold));
    EXPECT_EQ(pixels, expected);
  }
  // The named filters are these kernels.
  Bytes a = Noise(37, 23, 5), b = a;
  // Strength 12 corresponds to the kernel with 21 in the middle and divisor 13.
  ASSERT_TRUE(CImageProcessing::SharpenEdges(a.data(), 37, 23, 12));
  ASSERT_TRUE(CImageProcessing::ConvolveImage(b.data(), QSize(37, 23), sharpen.data(), 3, 3, 13, 0, 0));
  EXPECT_EQ(a, b);
  a = Noise(41, 29, 6);
  const Bytes filtered = SciPyConvolve(dir, a, 41, 29, infinity, 9, 9, 512, 0, 0);
  ASSERT_TRUE(CImageProcessing::InfinityFilterImage(a.data(), QSize(41, 29)));
  EXPECT_EQ(a, filtered);
}

// Covers the limits of the filters' arguments: strengths beyond the range, a picture without
// contrast, and calls that must be refused because the pixels, the size or the divisor is missing.
TEST(ImageProcessing, FilterEdgeCases) {
  // Strengths outside 1..24 are taken as their nearest end.
  for (const auto& [strength, as] : std::vector<std::pair<int, int>>{{0, 1}, {30, 24}, {-5, 1}}) {
    Bytes a = Noise(9, 7, 3), b = a;
    CImageProcessing::SharpenEdges(a.data(), 9, 7, strength);
    CImageProcessing::SharpenEdges(b.data(), 9, 7, as);
    EXPECT_EQ(a, b) << strength;
  }
  // A uniform picture stays as it is under the document filter.
  Bytes flat(12 * 5, 77);
  // The result is 77 on either path: the mean of a uniform window is 77, and the document kernel
  // used above gives 77 * 4 / 4 = 77.
  ASSERT_TRUE(CImageProcessing::UltraTextImage(flat.data(), 12, 5, 1));
  EXPECT_EQ(flat, Bytes(12 * 5, 77));
  // Nothing is touched without pixels, size or divisor.
  const int kernel[1] = {1};
  EXPECT_FALSE(CImageProcessing::ConvolveImage(nullptr, QSize(3, 3), kernel, 1, 1, 1, 0, 0));
  EXPECT_FALSE(CImageProcessing::ConvolveImage(flat.data(), QSize(0, 3), kernel, 1, 1, 1, 0, 0));
  EXPECT_FALSE(CImageProcessing::ConvolveImage(flat.data(), QSize(3, 3), kernel, 1, 1, 0, 0, 0));
  EXPECT_FALSE(CImageProcessing::GammaImage(nullptr, 3, 3, 100));
  EXPECT_EQ(CImageProcessing::IsValidAddress(nullptr), CImageProcessing::RESULT_ADDRESS_NULL);
}

// Checks the two level mappings against numbers worked out by hand, including where the stretch
// takes its sample from and how many pixels a level needs before it sets an end of the range.
TEST(ImageProcessing, GammaAndStretchGiveTheWorkedValues) {
  Bytes p = {0, 128, 254, 255, 1};
  ASSERT_TRUE(CImageProcessing::GammaImage(p.data(), 5, 1, 100));
  // At gamma 100 the exponent is 1, yet the levels between the ends come out one lower (128 gives
  // 127, 1 gives 0), while 0 and 255 stay. The comparison is exact, so a change from cutting to
  // rounding would fail here.
  EXPECT_EQ(p, (Bytes{0, 127, 253, 255, 0}));
  p = {0, 64, 128, 255};
  ASSERT_TRUE(CImageProcessing::GammaImage(p.data(), 4, 1, 50));  // exponent 0.5 brightens
  // 255 * sqrt(64 / 255) is 127.7 and 255 * sqrt(128 / 255) is 180.7; both are cut to whole
  // numbers, not rounded.
  EXPECT_EQ(p, (Bytes{0, 127, 180, 255}));

  // Sampled pixels all 100: lo = hi = 100, r = 1.
  const int w = 64, h = 48;
  Bytes s(static_cast<std::size_t>(w * h), 100);
  s[0] = 50;                                       // row 0 lies outside the sample (rows 3..44)
  s[static_cast<std::size_t>(w * 47 + 63)] = 150;  // so does row 47
  ASSERT_TRUE(CImageProcessing::StretchImage(s.data(), w, h, w, h));
  // With lo = 100 and a range of 1, each level becomes (v - 100) * 255 clamped to 0..255: 50 falls
  // below 0, 150 goes far above 255, and 100 itself gives 0. Pixels outside the sample are still
  // mapped, although they have no say in lo and hi.
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[static_cast<std::size_t>(w * 47 + 63)], 255);
  EXPECT_EQ(s[static_cast<std::size_t>(w * 20 + 20)], 0);

  // 640 x 480: the sample is rows 30..449 and columns 40..599, and a level counts once more than 2352 pixels reach it.
  for (const int tail : {2352, 2353}) {
    // The sample has 420 rows of 560 columns, 235200 pixels, and 2352 is one hundredth of that.
    // The two runs of the loop lie on either side of this limit.
    Bytes big(640u * 480u, 100);
    for (int i = 0; i < tail; ++i) {
      // Fills the sample from its first row, 560 pixels to a row: 2352 pixels take four full rows
      // and 112 pixels of a fifth. The bright pixels fill it from the last row upwards, so the two
      // groups never overlap.
      big[static_cast<std::size_t>((30 + i / 560) * 640 + 40 + i % 560)] = 10;
      big[static_cast<std::size_t>((449 - i / 560) * 640 + 40 + i % 560)] = 250;
    }
    // This probe lies outside the sample, so it shows the mapping without changing the counts that
    // decide it.
    big[0] = 180;
    ASSERT_TRUE(CImageProcessing::StretchImage(big.data(), 640, 480, 640, 480));
    if (tail == 2353) {
      // 170 * 255 / 240 is 180.6, cut to 180. With one pixel fewer at each end neither tail
      // counts, and 80 * 255 is clamped to 255.
      EXPECT_EQ(big[0], (180 - 10) * 255 / 240);  // lo 10, hi 250
    } else {
      EXPECT_EQ(big[0], 255);  // lo = hi = 100
    }
  }
}

TEST(ImageProcessing, RotationsMatchPil) {
  if (!peers::PythonHasModules({"PIL"})) GTEST_SKIP() << "python3-pil missing";
  peers::CScratchDir dir;
  const int w = 45, h = 37;  // larger than one tile in neither direction, odd sizes
  const Bytes pixels = Noise(w, h, 9);
  peers::WriteFileBytes(dir.File("in.raw"), pixels);
  // PIL names its rotations counter-clockwise, so its ROTATE_270 is the reference for 90 degrees
  // clockwise, and the other way round. The 180 degree turn is the same in both directions.
  const char* script = R"(
import sys
from PIL import Image
w, h = int(sys.argv[2]), int(sys.argv[3])
im = Image.frombytes('L', (w, h), open(sys.argv[1] + '/in.raw', 'rb').read())
for name, how in (('90', Image.Transpose.ROTATE_270), ('180', Image.Transpose.ROTATE_180), ('270', Image.Transpose.ROTATE_90)):
    open(sys.argv[1] + '/r' + name, 'wb').write(im.transpose(how).tobytes())
)";
  ASSERT_TRUE(peers::RunTool(kPython, {"-c", script, dir.File("").string(), std::to_string(w), std::to_string(h)}));
  const std::pair<CImageProcessing::ImageRotation_t, const char*> cases[] = {{CImageProcessing::ROTATE_90, "r90"},
                                                                             {CImageProcessing::ROTATE_180, "r180"},
                                                                             {CImageProcessing::ROTATE_270, "r270"}};
  for (const auto& [rotation, file] : cases) {
    Bytes p = pixels;
    ASSERT_TRUE(CImageProcessing::RotateImage(p.data(), w, h, rotation));
    // For the quarter turns the result is 37 wide and 45 high in the same 1665 bytes. Only the
    // bytes are compared, so the swapped sides show in their order.
    EXPECT_EQ(p, peers::ReadFileBytes(dir.File(file))) << file;
  }
  Bytes p = pixels;
  // The value 4 is no named rotation; it must be refused before a single pixel moves, which the
  // comparison with the untouched copy confirms.
  EXPECT_FALSE(CImageProcessing::RotateImage(p.data(), w, h, static_cast<CImageProcessing::ImageRotation_t>(4)));
  EXPECT_EQ(p, pixels);
}

// djpeg's picture of cjpeg's compression of the pixels at the quality, with the fast transform.
Bytes CjpegRoundTrip(const peers::CScratchDir& dir, const Bytes& pixels, int width, int height, int quality) {
  peers::WritePgm(dir.File("in.pgm"), pixels, width, height);
  // The fast transform is asked for when compressing only; djpeg decodes with its default.
  // -baseline limits the quantization values to 8 bits, which makes a difference at low qualities.
  EXPECT_TRUE(
      peers::RunTool("/usr/bin/cjpeg", {"-quality", std::to_string(quality), "-dct", "fast", "-baseline", "-outfile",
                                        dir.File("out.jpg").string(), dir.File("in.pgm").string()}));
  EXPECT_TRUE(peers::RunTool("/usr/bin/djpeg",
                             {"-pnm", "-outfile", dir.File("out.pgm").string(), dir.File("out.jpg").string()}));
  Bytes out;
  int w = 0, h = 0;
  EXPECT_TRUE(peers::ReadPgm(dir.File("out.pgm"), out, w, h));
  return out;
}

// Returns the picture as width x height bytes without the bitmap's row padding, so that it can be
// compared directly with the plain buffers used in these tests.
Bytes GreyOf(const CDib& dib) {
  Bytes p(static_cast<std::size_t>(dib.GetWidth()) * static_cast<std::size_t>(dib.GetHeight()));
  dib.GetGrayBytes(p.data());
  return p;
}

// The expected picture is built with the class's own static filters, so this test does not prove
// the filters themselves. It proves their order, the conversion of the settings into filter
// arguments, and the JPEG step at the end.
TEST(ImageProcessing, ApplyImageSettingsRunsTheStepsInOrderThenTheJpegRoundTrip) {
  if (!peers::ToolExists("/usr/bin/cjpeg") || !peers::ToolExists("/usr/bin/djpeg")) GTEST_SKIP() << "cjpeg missing";
  peers::CScratchDir dir;
  const int w = 37, h = 23;  // rows padded to 40 bytes in the bitmap
  const Bytes pixels = peers::GreyImage(w, h);
  CDib dib;
  ASSERT_TRUE(dib.Create(GreyBitmapInfo(w, h), nullptr));
  // The rows are copied one at a time because the source rows are 37 bytes apart and the bitmap's
  // 40; one block copy would slant the picture.
  for (int y = 0; y < h; ++y) std::memcpy(dib.MutableBits() + y * dib.GetStride(), pixels.data() + y * w, w);

  ImageSettingAttribute a;
  a.bDocumentFilter = true;
  // 30 percent of 255 is 76.5, cut to 76.
  a.nUltraText = 30;  // threshold 76
  a.bEdgeSharpen = true;
  a.nEdgeSharpen = 50;  // strength 12
  a.bGammaCorrection = true;
  a.dGamma = 7.5;  // gamma 75
  a.bHistogram = a.bHistogramStretch = true;
  a.bFlipImage = true;
  a.nJpegQualFactor = 60;
  // The order matters: each filter clamps or cuts its output to whole levels, so the same filters
  // in another order would generally give other pixels. The flip comes before the compression,
  // whose 8 x 8 blocks start at the top left corner of the turned picture.
  Bytes expected = pixels;
  CImageProcessing::UltraTextImage(expected.data(), w, h, 76);
  CImageProcessing::SharpenEdges(expected.data(), w, h, 12);
  CImageProcessing::GammaImage(expected.data(), w, h, 75);
  CImageProcessing::StretchImage(expected.data(), w, h, w, h);
  CImageProcessing::RotateImage(expected.data(), w, h, CImageProcessing::ROTATE_180);
  expected = CjpegRoundTrip(dir, expected, w, h, 60);

  CImageProcessing processing;
  // The result is the bitmap that was passed in, changed in place; no new object is made that the
  // caller would have to delete.
  EXPECT_EQ(processing.ApplyImageSettings(&dib, a), &dib);
  EXPECT_EQ(GreyOf(dib), expected);

  // Nothing chosen: the JPEG round trip alone.
  CDib plain;
  ASSERT_TRUE(plain.Create(GreyBitmapInfo(w, h), nullptr));
  for (int y = 0; y < h; ++y) std::memcpy(plain.MutableBits() + y * plain.GetStride(), pixels.data() + y * w, w);
  ImageSettingAttribute none;
  none.nJpegQualFactor = 85;
  none.nUltraText = 80;  // strengths without their switches do nothing
  processing.ApplyImageSettings(&plain, none);
  EXPECT_EQ(GreyOf(plain), CjpegRoundTrip(dir, pixels, w, h, 85));

  BitmapInfo colour = GreyBitmapInfo(4, 4);
  // Only the depth differs from a grey bitmap, so the null result below comes from the check for 8
  // bits per pixel.
  colour.header.bitCount = 24;
  CDib rgb;
  ASSERT_TRUE(rgb.Create(colour, nullptr));
  EXPECT_EQ(processing.ApplyImageSettings(&rgb, none), nullptr);
}

TEST(ImageProcessing, CompressedSizeIsOfTheFirstPixelBytesTakenAtTheCropWidth) {
  if (!peers::ToolExists("/usr/bin/cjpeg")) GTEST_SKIP() << "cjpeg missing";
  peers::CScratchDir dir;
  const int w = 62, h = 48;  // rows padded to 64 bytes in the bitmap
  const Bytes pixels = peers::GreyImage(w, h);
  CDib dib;
  ASSERT_TRUE(dib.Create(GreyBitmapInfo(w, h), nullptr));
  for (int y = 0; y < h; ++y) std::memcpy(dib.MutableBits() + y * dib.GetStride(), pixels.data() + y * w, w);
  // The reference takes the first width * height bytes of the unpadded picture and lets the rows
  // run on. For 40 x 30, the second crop row starts with the last 22 bytes of picture row 0 and
  // ends with the first 18 of row 1. Unlike the round trip above, cjpeg runs here with its default
  // transform.
  const auto cjpegSize = [&](int width, int height) {
    const Bytes first(pixels.begin(), pixels.begin() + width * height);
    peers::WritePgm(dir.File("in.pgm"), first, width, height);
    EXPECT_TRUE(peers::RunTool("/usr/bin/cjpeg", {"-quality", "70", "-baseline", "-outfile", dir.File("o.jpg").string(),
                                                  dir.File("in.pgm").string()}));
    return static_cast<int>(peers::ReadFileBytes(dir.File("o.jpg")).size());
  };
  // The whole picture, a narrower crop (its rows run on into the next picture row) and one wider than the picture.
  for (const QSize size : {QSize(w, h), QSize(40, 30), QSize(31, 9), QSize(100, 20)}) {
    CImageProcessing processing;
    EXPECT_EQ(processing.GetNumberOfCompressByte(&dib, w * h, size, 70), cjpegSize(size.width(), size.height()))
        << size.width() << "x" << size.height();
  }
  CImageProcessing processing;
  // The capacity is compared with the uncompressed bytes: 62 * 48 = 2976 passes above, and one
  // byte less is refused. In the next call the capacity is ample, but 63 * 48 = 3024 bytes are
  // more than the picture's 2976.
  EXPECT_EQ(processing.GetNumberOfCompressByte(&dib, w * h - 1, QSize(w, h), 70), 0);   // larger than its buffer
  EXPECT_EQ(processing.GetNumberOfCompressByte(&dib, 100000, QSize(w + 1, h), 70), 0);  // more than the picture holds
}

// Level L occupies columns 2L + 1 and 2L + 2, and its count is scaled so that the largest reaches
// 255 rows above row 255. Here level 0 has three pixels and lands on row 0; level 255 has one, 255
// / 3 = 85, and lands on row 170.
TEST(ImageProcessing, HistogramPlotHasItsOwnSize) {
  const Bytes tiny = {0, 0, 0, 255};  // 2 x 2: far smaller than the plot
  std::vector<std::uint8_t> plot;
  ASSERT_TRUE(CImageProcessing::HistogramImage(tiny.data(), 2, 2, &plot));
  ASSERT_EQ(plot.size(), 514u * 258u);
  EXPECT_EQ(plot[0 * 514 + 1], 255);  // level 0: the largest count, top row
  EXPECT_EQ(plot[0 * 514 + 2], 255);
  EXPECT_EQ(plot[170u * 514 + 511], 255);        // level 255: a third of it, row 255 - 85
  EXPECT_EQ(plot[255u * 514 + 2 * 7 + 1], 255);  // an empty level lies on the bottom row
  int set = 0;
  for (const std::uint8_t v : plot) set += v == 255;
  // Each of the 256 levels sets two neighbouring pixels in one row, a dot and not a filled bar,
  // which makes 512.
  EXPECT_EQ(set, 512);
}

// A received image through the processing: document, stored device image, bitmap file.
class DeviceImages : public ::testing::Test {
 protected:
  // Qt takes its temporary directory from TMPDIR on Unix, so the bitmaps made while opening KIM
  // files land in the scratch directory. The variable holds for the whole process, hence its
  // removal in TearDown.
  void SetUp() override { setenv("TMPDIR", dir.File("").c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }

  static BITSTRING Bits(const devsim::Bytes& bytes) {
    BITSTRING b(0u, true);
    // The length is passed explicitly because image data may contain zero bytes, which would end a
    // C string early.
    b.Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    return b;
  }
  QString Path(const char* name) const { return QString::fromStdString(dir.File(name).string()); }

  peers::CScratchDir dir;
};

TEST_F(DeviceImages, AKimImageBecomesADocumentWithItsKimFileAndABitmapFile) {
  const int w = 40, h = 20;
  // The window 1..44 x 3..26 less a margin of 2: 40 x 20 pixels from (3, 5).
  const devsim::Bytes pixels = devsim::ScenePicture(3, 5, w, h, 1);
  // The tags give 44 columns and 24 rows; the margin of 2 comes off each side, leaving 44 - 4 = 40
  // and 24 - 4 = 20. The origin checked below moves by the same margin, from (1, 3) to (3, 5).
  const BITSTRING message = Bits(devsim::TaggedFrame("IMGSHP", "1L44R3T26B2M8D1S0F", devsim::EncodeGreyKim(pixels)));
  CImageProcessing processing;
  const std::unique_ptr<CDibDoc> doc = processing.OpenImageFromDevice(&message, Path("shown.bmp"), 640, 480);
  ASSERT_TRUE(doc) << (processing.Messages().empty() ? "" : processing.Messages()[0].text.toStdString());
  EXPECT_TRUE(processing.Messages().empty());
  EXPECT_EQ(GreyOf(*doc->GetDib()), Bytes(pixels.begin(), pixels.end()));
  EXPECT_EQ(doc->m_nOriginX, 3);
  EXPECT_EQ(doc->m_nOriginY, 5);
  EXPECT_EQ(doc->m_nSubsample, 1);
  // The document keeps the whole message byte for byte, tags included, and not just the decoded
  // pixels.
  EXPECT_EQ(std::string(doc->TaggedMessage()->buffer, doc->TaggedMessage()->size),
            std::string(message.buffer, message.size));
  CDib shown;
  ASSERT_TRUE(shown.ReadFile(Path("shown.bmp")));
  EXPECT_EQ(GreyOf(shown), Bytes(pixels.begin(), pixels.end()));
  // The device image is kept: saved as KIM it is the picture the device sent.
  ASSERT_TRUE(doc->SaveImageIn(Path("again.kim"), TIMAGE_FORMAT_KIM));
  EXPECT_EQ(std::string(doc->FormatName()->buffer), "KIM File Format");
  CKim kim;
  ASSERT_TRUE(kim.ReadFile(Path("again.kim")));
  EXPECT_EQ(GreyOf(kim), Bytes(pixels.begin(), pixels.end()));
}

TEST_F(DeviceImages, DamagedOrUndecodableImages) {
  // A rejected parameter: shown with a warning, or silently while previewing.
  const devsim::Bytes pixels = devsim::ScenePicture(0, 0, 8, 4, 1);
  const BITSTRING partial = Bits(devsim::TaggedFrame("IMGSHP", "0L7R0T3B5F200J", pixels));
  for (const bool preview : {false, true}) {
    CImageProcessing processing;
    processing.m_bPreviewModeActive = preview;
    EXPECT_TRUE(processing.OpenImageFromDevice(&partial, Path("p.bmp"), 640, 480));
    // The image is delivered in both modes; preview mode suppresses only the message.
    EXPECT_EQ(processing.Messages().size(), preview ? 0u : 1u);
  }
  // Not an image: "Corrupt image." with the error icon.
  const BITSTRING junk = Bits(devsim::TaggedFrame("IMGSHP", "0L7R0T3B5F", devsim::Bytes(5, 1)));
  CImageProcessing processing;
  EXPECT_FALSE(processing.OpenImageFromDevice(&junk, Path("j.bmp"), 640, 480));
  ASSERT_EQ(processing.Messages().size(), 1u);
  EXPECT_EQ(processing.Messages()[0].text.toStdString(), "Corrupt image.");
  EXPECT_TRUE(processing.Messages()[0].error);

  // A compressed binary TIFF is shown as uniform mid-grey; the document keeps it for saving.
  Bytes binary(64 * 8);
  // Runs of five pixels never line up with the eight pixels packed into a byte, and 64 is no
  // multiple of ten, so the pattern shifts between rows. A slip in bit order or row length would
  // therefore show in the final comparison.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = (i / 5) % 2 ? 255 : 0;
  TIMAGE g4(binary.data(), 64, 8);
  ASSERT_TRUE(g4.FormatImage(TIMAGE_FORMAT_TIFF_GROUP4));
  TSTRING framed(0u, true);
  ASSERT_TRUE(g4.BuildTaggedMessage(&framed, true));
  BITSTRING g4Message(0u, true);
  g4Message.Copy(&framed);
  CImageProcessing tiff;
  const std::unique_ptr<CDibDoc> doc = tiff.OpenImageFromDevice(&g4Message, Path("g4.bmp"), 640, 480);
  ASSERT_TRUE(doc);
  EXPECT_EQ(GreyOf(*doc->GetDib()), Bytes(64 * 8, 128));
  ASSERT_TRUE(doc->SaveImageIn(Path("g4.bin"), TIMAGE_FORMAT_RAW_BINARY));
  TIMAGE back;
  // A raw binary file carries no size or format, so these must be set by hand before UnformatImage
  // can unpack the bits.
  back.m_nWidth = 64;
  back.m_nHeight = 8;
  back.m_nFormat = TIMAGE_FORMAT_RAW_BINARY;
  const Bytes raw = peers::ReadFileBytes(dir.File("g4.bin"));
  back.m_pImageData->Copy(reinterpret_cast<const char*>(raw.data()), static_cast<unsigned>(raw.size()));
  ASSERT_TRUE(back.UnformatImage());
  // Getting the exact 0 and 255 pattern back shows that saving uses the image as received, not the
  // uniform grey of the displayed bitmap.
  EXPECT_EQ(Bytes(back.m_pImageData->buffer, back.m_pImageData->buffer + back.m_pImageData->size), binary);
}

// Follows OpenImage through each of its four results, then checks the way back from a bitmap to a
// KIM file. The steps build on each other: the bitmap read from the KIM file is written as
// grey.bmp, which is later opened and saved as KIM again.
TEST_F(DeviceImages, OpeningFiles) {
  CImageProcessing missing;
  EXPECT_EQ(missing.OpenImage(Path("nowhere.kim"), 0), CImageProcessing::IMAGE_OPEN_FAIL);
  EXPECT_TRUE(missing.m_bIsFileNotFound);
  ASSERT_EQ(missing.Messages().size(), 1u);
  EXPECT_EQ(missing.Messages()[0].text, Path("nowhere.kim") + " File not found ");
  EXPECT_TRUE(missing.TemporaryBitmapFile().isEmpty());

  // A KIM file opens through a bitmap under a new temporary name.
  const Bytes pixels = peers::GreyImage(30, 10);
  // This is a view of the 30 * 10 = 300 pixel bytes, so the pixel buffer must live as long as the
  // view is used.
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(pixels.data()), 300);
  BITSTRING kimFile(0u, true);
  ASSERT_TRUE(CreateKIMFile(&kimFile, &in, 30, 10));
  peers::WriteFileBytes(dir.File("a.kim"), Bytes(kimFile.buffer, kimFile.buffer + kimFile.size));
  CImageProcessing kim;
  EXPECT_EQ(kim.OpenImage(Path("a.kim"), 0), CImageProcessing::IMAGE_OPEN_KIM);
  ASSERT_FALSE(kim.TemporaryBitmapFile().isEmpty());
  EXPECT_TRUE(kim.TemporaryBitmapFile().startsWith(Path("")));
  CDib shown;
  ASSERT_TRUE(shown.ReadFile(kim.TemporaryBitmapFile()));
  EXPECT_EQ(GreyOf(shown), pixels);
  CImageProcessing second;
  ASSERT_TRUE(second.OpenKimImage(Path("a.kim")));
  // Opening the same file twice gives two names, so one view's bitmap is not overwritten by
  // another. Each caller has its own file to delete.
  EXPECT_NE(second.TemporaryBitmapFile(), kim.TemporaryBitmapFile());

  // Bitmaps and other images; a file that is neither.
  ASSERT_TRUE(shown.WriteFile(Path("grey.bmp")));
  BitmapInfo rgb = GreyBitmapInfo(3, 3);
  rgb.header.bitCount = 24;
  CDib colour;
  ASSERT_TRUE(colour.Create(rgb, nullptr));
  ASSERT_TRUE(colour.WriteFile(Path("rgb.bmp")));
  ASSERT_TRUE(QImage(5, 5, QImage::Format_RGB32).save(Path("p.png")));
  peers::WriteFileBytes(dir.File("junk.bin"), Bytes(100, 7));
  CImageProcessing files;
  EXPECT_EQ(files.OpenImage(Path("grey.bmp"), 0), CImageProcessing::IMAGE_8BIT_BMP_OPEN);
  EXPECT_EQ(files.OpenImage(Path("rgb.bmp"), 0), CImageProcessing::IMAGE_OPEN_SUCCESSFULLY);
  EXPECT_EQ(files.OpenImage(Path("p.png"), 0), CImageProcessing::IMAGE_OPEN_SUCCESSFULLY);
  // The file exists but is no image, so it is also tried as a KIM file; the open fails only after
  // that attempt.
  EXPECT_EQ(files.OpenImage(Path("junk.bin"), 0), CImageProcessing::IMAGE_OPEN_FAIL);

  // A bitmap saved as KIM, and a file that is no bitmap refused with its message.
  CImageProcessing save;
  ASSERT_TRUE(save.SaveToKimImage(Path("grey.bmp"), Path("b.kim")));
  CKim back;
  ASSERT_TRUE(back.ReadFile(Path("b.kim")));
  EXPECT_EQ(GreyOf(back), pixels);
  EXPECT_FALSE(save.SaveToKimImage(Path("junk.bin"), Path("c.kim")));
  // The messages of one instance accumulate, so the newest one is at the back.
  EXPECT_EQ(save.Messages().back().text.toStdString(), "This is not a valid file to save");
  // The source is refused before the target is created, so no empty or partial KIM file stays
  // behind.
  EXPECT_FALSE(QFile::exists(Path("c.kim")));
}

}  // namespace
