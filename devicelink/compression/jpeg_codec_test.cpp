// Modes 3 to 5 against libjpeg-turbo's cjpeg/djpeg and PIL, and the limits on what expansion accepts.
#include "devicelink/compression/jpeg_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "devicelink/compression/compression_codec.h"
#include "devicelink/compression/peer_tools_test_support.h"

namespace imvara::compression {
namespace {

using namespace imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kCjpeg = "/usr/bin/cjpeg";
constexpr const char* kDjpeg = "/usr/bin/djpeg";
constexpr const char* kPython = "/usr/bin/python3";
// With -c, Python puts the first argument after the script into sys.argv[1]: here the JPEG,
// followed by the file for the raw pixels.
constexpr const char* kPilDecode =
    "import sys\n"
    "from PIL import Image\n"
    "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).tobytes())\n";

bool HaveJpegTools() {
  return ToolExists(kCjpeg) && ToolExists(kDjpeg);
}

// Returns the pixels djpeg makes of the stream, or nothing when the tool or the reading of its PGM
// fails; the empty result then fails the caller's comparison. fastDct must match the mode under
// test, since the two DCT methods can round differently.
Bytes DecodeWithDjpeg(const CScratchDir& dir, const Bytes& jpeg, bool fastDct) {
  WriteFileBytes(dir.File("in.jpg"), jpeg);
  if (!RunTool(kDjpeg, {"-dct", fastDct ? "fast" : "int", "-pnm", "-outfile", dir.File("out.pgm"), dir.File("in.jpg")}))
    return {};
  Bytes pixels;
  int w = 0, h = 0;
  if (!ReadPgm(dir.File("out.pgm"), pixels, w, h)) return {};
  return pixels;
}

struct JpegCase {
  int mode;
  int quality;
  int smoothing;
};

class JpegPeers : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegPeers, MatchesCjpegAndDecodesLikeDjpeg) {
  if (!HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
  const JpegCase& c = GetParam();
  // Of the modes tested here only mode 4 uses the fast DCT; cjpeg must run with the same method,
  // or the streams would differ.
  const bool fast = c.mode == 4;
  const int width = 640, height = 480;
  const Bytes image = GreyImage(width, height);
  CScratchDir dir;

  Bytes ours;
  const CompressOptions options{0, width, height, c.quality, c.smoothing};
  ASSERT_EQ(CompressBytes(c.mode, image, options, ours), CompressionStatus::kOk);

  WritePgm(dir.File("image.pgm"), image, width, height);
  ASSERT_TRUE(RunTool(kCjpeg, {"-quality", std::to_string(c.quality), "-smooth", std::to_string(c.smoothing), "-dct",
                               fast ? "fast" : "int", "-outfile", dir.File("theirs.jpg"), dir.File("image.pgm")}));
  const Bytes theirs = ReadFileBytes(dir.File("theirs.jpg"));
  EXPECT_EQ(ours, theirs) << "the same parameters give the same stream";

  Bytes decoded;
  ExpandedImageSize size;
  ASSERT_EQ(ExpandBytes(c.mode, ours, {false, 0}, decoded, &size), CompressionStatus::kOk);
  EXPECT_EQ(size.width, width);
  EXPECT_EQ(size.height, height);
  EXPECT_EQ(decoded, DecodeWithDjpeg(dir, ours, fast));

  Bytes decodedTheirs;
  // The expected length is exactly 640 x 480 = 307200 bytes, which must still pass: only a larger
  // image is refused.
  ASSERT_EQ(ExpandBytes(c.mode, theirs, {true, static_cast<std::size_t>(width * height)}, decodedTheirs),
            CompressionStatus::kOk);
  EXPECT_EQ(decodedTheirs, DecodeWithDjpeg(dir, theirs, fast));
}

// Each mode runs once at quality 80 without smoothing; two more cases vary both values for modes 3
// and 4.
INSTANTIATE_TEST_SUITE_P(Modes, JpegPeers,
                         ::testing::Values(JpegCase{3, 80, 0}, JpegCase{4, 80, 0}, JpegCase{5, 80, 0},
                                           JpegCase{3, 25, 40}, JpegCase{4, 95, 10}),
                         [](const auto& p) {
                           // Parameter names must be unique within the suite, so all three values
                           // go in, as in Mode3Q25S40; the mode alone would repeat.
                           return "Mode" + std::to_string(p.param.mode) + "Q" + std::to_string(p.param.quality) + "S" +
                                  std::to_string(p.param.smoothing);
                         });

// Encodes raw grey bytes of width argv[3] and height argv[4], then saves PIL's own decoding of the
// result under the added suffix .raw. JPEG loses detail, so our pixels are compared with that
// decoding and not with the source image.
constexpr const char* kPilEncode =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.frombytes('L', (int(sys.argv[3]), int(sys.argv[4])), open(sys.argv[1], 'rb').read())\n"
    "im.save(sys.argv[2], 'JPEG', quality=70)\n"
    "open(sys.argv[2] + '.raw', 'wb').write(Image.open(sys.argv[2]).tobytes())\n";

TEST(JpegCodec, PilAndWeDecodeEachOthersJpegsAlike) {
  if (!PythonHasModules({"PIL"})) GTEST_SKIP() << "python3-pil missing";
  const Bytes image = GreyImage(480, 640);
  Bytes jpeg;
  ASSERT_EQ(CompressBytes(3, image, {}, jpeg), CompressionStatus::kOk);
  Bytes decoded;
  ASSERT_EQ(ExpandBytes(3, jpeg, {}, decoded), CompressionStatus::kOk);
  CScratchDir dir;
  WriteFileBytes(dir.File("in.jpg"), jpeg);
  ASSERT_TRUE(RunTool(kPython, {"-c", kPilDecode, dir.File("in.jpg"), dir.File("out.raw")}));
  EXPECT_EQ(ReadFileBytes(dir.File("out.raw")), decoded);

  WriteFileBytes(dir.File("plain"), image);
  ASSERT_TRUE(RunTool(kPython, {"-c", kPilEncode, dir.File("plain"), dir.File("pil.jpg"), "480", "640"}));
  ASSERT_EQ(ExpandBytes(3, ReadFileBytes(dir.File("pil.jpg")), {true, 0}, decoded), CompressionStatus::kOk);
  EXPECT_EQ(decoded, ReadFileBytes(dir.File("pil.jpg.raw")));
}

// JpegCompress sets up no progressive coding, yet JpegExpand takes such streams, since it checks
// components and size but not the coding process. The false passed to DecodeWithDjpeg selects the
// slow integer DCT, which mode 3 uses.
TEST(JpegCodec, ProgressiveGreyFromCjpegDecodesLikeDjpeg) {
  if (!HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
  CScratchDir dir;
  const Bytes image = GreyImage(200, 120);
  WritePgm(dir.File("image.pgm"), image, 200, 120);
  ASSERT_TRUE(
      RunTool(kCjpeg, {"-progressive", "-quality", "60", "-outfile", dir.File("p.jpg"), dir.File("image.pgm")}));
  const Bytes jpeg = ReadFileBytes(dir.File("p.jpg"));
  Bytes decoded;
  ASSERT_EQ(ExpandBytes(3, jpeg, {true, 0}, decoded), CompressionStatus::kOk);
  EXPECT_EQ(decoded, DecodeWithDjpeg(dir, jpeg, false));
}

// A small grey JPEG of ours whose frame header can be edited.
Bytes SmallJpeg(int width = 32, int height = 16) {
  Bytes jpeg;
  const CompressOptions options{0, width, height, 80, 0};
  // EXPECT is needed here: ASSERT returns without a value and so works only in void functions.
  EXPECT_EQ(CompressBytes(3, GreyImage(width, height), options, jpeg), CompressionStatus::kOk);
  return jpeg;
}

// Overwrites the size in the baseline frame header and leaves the image data as it is. After the
// marker FF C0 come two length bytes and one precision byte, then height and width, high byte
// first: a width of 16385 becomes 40 01. The loop bound keeps i + 8 inside the stream.
void SetFrameSize(Bytes& jpeg, unsigned width, unsigned height) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return;
    }
  }
  ADD_FAILURE() << "no frame header";
}

TEST(JpegCodec, ExpansionRefusesWhatTheModeDoesNotProduce) {
  struct Case {
    const char* name;
    Bytes jpeg;
    std::size_t expected;
    CompressionStatus status;
  };
  Bytes wide = SmallJpeg();
  SetFrameSize(wide, kJpegMaxDimension + 1, 16);
  Bytes huge = SmallJpeg();
  SetFrameSize(huge, 16000, 16000);  // each side allowed, the pixel count not
  Bytes truncated = SmallJpeg(256, 128);
  // Removes the end marker and the tail of the image data; the header stays whole, so the size is
  // still known.
  truncated.resize(truncated.size() - 200);
  Bytes garbage = SmallJpeg();
  // Bytes 0 and 1, the start-of-image marker, stay, so the error must come from what follows them.
  for (std::size_t i = 2; i < 40; ++i) garbage[i] = 0x5A;
  // In the third case 511 bytes are expected, one fewer than the 32 x 16 = 512 pixels of the
  // image, which tests the limit at its edge.
  Case cases[] = {
      {"wider than the maximum", wide, 0, CompressionStatus::kUnsupportedImage},
      {"more pixels than the maximum", huge, 0, CompressionStatus::kUnsupportedImage},
      {"more pixels than expected", SmallJpeg(), 32 * 16 - 1, CompressionStatus::kOutputTooLarge},
      {"empty input", {}, 0, CompressionStatus::kCodecError},
      {"not a JPEG", {'h', 'e', 'l', 'l', 'o'}, 0, CompressionStatus::kCodecError},
      {"damaged header", garbage, 0, CompressionStatus::kCodecError},
      // the end-of-image marker stands in for the missing tail, as the memory source promises
      {"tail cut off", truncated, 0, CompressionStatus::kOk},
  };
  if (HaveJpegTools()) {
    CScratchDir dir;
    std::string ppm = "P6\n8 8\n255\n";
    // All samples are equal, so the picture looks grey, but it is stored with three components,
    // and that is what JpegExpand refuses.
    ppm.append(8 * 8 * 3, '\x80');
    WriteFileBytes(dir.File("c.ppm"), Bytes(ppm.begin(), ppm.end()));
    EXPECT_TRUE(RunTool(kCjpeg, {"-outfile", dir.File("c.jpg"), dir.File("c.ppm")}));
    Case colour{"colour", ReadFileBytes(dir.File("c.jpg")), 0, CompressionStatus::kUnsupportedImage};
    Bytes out;
    int w = 0, h = 0;
    // With the largest pixel limit passed in, an 8 x 8 image can be refused here only for its
    // colour form.
    EXPECT_EQ(JpegExpand(colour.jpeg, false, false, kJpegMaxPixels, out, w, h), colour.status);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(ExpandBytes(3, c.jpeg, {false, c.expected}, out), c.status);
    // The cut-off stream succeeds and yields pixels; a refused one must leave none behind.
    if (c.status != CompressionStatus::kOk) {
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(JpegCodec, CompressionChecksItsInputAndOutputArea) {
  Bytes out;
  // 10 x 11 needs 110 bytes, ten more than are given.
  EXPECT_EQ(CompressBytes(3, Bytes(100), {0, 10, 11, 80, 0}, out), CompressionStatus::kBadArguments);
  EXPECT_EQ(CompressBytes(3, Bytes(100), {0, 0, 10, 80, 0}, out), CompressionStatus::kBadArguments);
  // -10 x -10 is 100, exactly the size of the data, so the product alone would not reveal the bad
  // sides.
  EXPECT_EQ(CompressBytes(3, Bytes(100), {0, -10, -10, 80, 0}, out), CompressionStatus::kBadArguments);
  // The block-transfer form needs a 480 x 640 image, no less and no more (a longer block would lose its tail).
  EXPECT_EQ(CompressBytes(3, Bytes(1000), {}, out), CompressionStatus::kBadArguments);
  EXPECT_EQ(CompressBytes(3, Bytes(480 * 640 + 1), {}, out), CompressionStatus::kBadArguments);
  // Noise at full quality does not fit the 1 MiB output area: no bytes at all.
  const Bytes noise = RandomBytes(1400 * 1000, 9);
  EXPECT_EQ(CompressBytes(3, noise, {0, 1400, 1000, 100, 0}, out), CompressionStatus::kOutputOverflow);
  EXPECT_TRUE(out.empty());
  // Quality and smoothing outside 0..100 are clamped, not refused.
  EXPECT_EQ(CompressBytes(4, Bytes(64, 9), {0, 8, 8, 400, -3}, out), CompressionStatus::kOk);
}

TEST(JpegCodec, CodecMessagesGoToTheLogHook) {
  std::vector<std::string> messages;
  SetCompressionLogHook([&](std::string_view m) { messages.emplace_back(m); });
  Bytes out;
  // FF 00 is no marker and the input ends there, so the memory source supplies an end-of-image
  // marker and the header read fails for lack of an image. Warnings are logged as they occur, the
  // fatal message last.
  EXPECT_EQ(ExpandBytes(3, Bytes{0xFF, 0xD8, 0xFF, 0x00}, {}, out), CompressionStatus::kCodecError);
  // The hook refers to the local messages, so it is removed before ASSERT_FALSE can leave the
  // test.
  SetCompressionLogHook(nullptr);
  ASSERT_FALSE(messages.empty());
  // The message buffers hold JMSG_LENGTH_MAX characters, which is 200 including the terminating
  // null.
  EXPECT_LE(messages.back().size(), 200u);
}

}  // namespace
}  // namespace imvara::compression
