// Our BMP files checked against PIL, both ways: PIL reads ours, and we read PIL's 1-, 8- and 24-bit files and 4-bit
// files built here (PIL writes no 4-bit BMP), each with PIL's own grey reading as the reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/image/bmp_codec.h"
#include "devicelink/image/bmp_test_support.h"
#include "devicelink/image/pil_test_support.h"

namespace {

namespace peers = imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;
using pil_test::kPython;
using pil_test::PilImage;
using pil_test::PilRead;

// Arguments in groups of five: mode (1, L or RGB), width, height, raw pixels file (one byte a pixel, three for RGB),
// BMP file to write.
const char* const kMakeScript = R"(
import sys
from PIL import Image
a = sys.argv[1:]
for mode, width, height, source, target in zip(a[0::5], a[1::5], a[2::5], a[3::5], a[4::5]):
    with open(source, 'rb') as f:
        im = Image.frombytes('RGB' if mode == 'RGB' else 'L', (int(width), int(height)), f.read())
    if mode == '1':
        im = im.point(lambda v: 255 if v >= 128 else 0).convert('1', dither=Image.Dither.NONE)
    im.save(target, format='BMP')
)";

// A fixed pattern that depends on nothing but position and channel, so a test can call it again
// for the expected pixels instead of keeping them. Pixel (1, 1) is 13 + 29 + 1 = 43 in channel 0
// and 53 + 36 + 1 + 85 = 175 in channel 1; the differing channels make a swapped colour order
// show.
Bytes Scene(int width, int height, int channels = 1) {
  Bytes p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        p[(static_cast<std::size_t>(y) * width + x) * channels + c] =
            static_cast<std::uint8_t>((x * (13 + 40 * c) + y * (29 + 7 * c) + x * y + 85 * c) % 256);
  return p;
}

// The limit of 128 must match the threshold given to WriteBMP below and the one in kMakeScript, or
// the 1-bit comparisons fail.
Bytes Binarised(const Bytes& p) {
  Bytes out(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) out[i] = p[i] >= 128 ? 255 : 0;
  return out;
}

struct Size {
  int width, height;
};
// The odd widths leave unused bits or nibbles and row padding: 33 pixels take 5 bytes at 1 bit,
// padded to 8, and 17 at 4 bits, padded to 20. Width 640 needs no padding at any depth.
const Size kSizes[] = {{1, 1}, {7, 3}, {13, 5}, {33, 17}, {640, 480}};

struct Read {
  bool ok = false;
  int width = 0, height = 0, bits = 0;
  Bytes pixels;
  BmpError error = BmpError::kNone;
};
// Takes a name inside dir, not a path. A refusal is handed back in ok and error rather than
// asserted here, so the caller can report which image failed.
Read ReadFile(const peers::CScratchDir& dir, const std::string& name) {
  const Bytes file = peers::ReadFileBytes(dir.File(name));
  const TSTRING in(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()));
  TSTRING out;
  Read r;
  r.ok = ReadBMP(&in, &out, &r.width, &r.height, &r.bits, &r.error);
  r.pixels.assign(out.buffer, out.buffer + out.size);
  return r;
}

class BmpPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without PIL reports skipped
    // tests, not failures.
    if (!peers::PythonHasModules({"PIL"})) GTEST_SKIP() << "python3-pil is not installed";
  }
  // GoogleTest makes a new fixture object for each test, so the tests do not share this directory
  // and may reuse file names.
  peers::CScratchDir m_dir;
};

TEST_F(BmpPeers, PilReadsOurFilesWithIdenticalPixels) {
  std::vector<std::string> files;
  std::vector<PilImage> expected;
  for (const Size& s : kSizes) {
    for (const int bits : {1, 8}) {
      const Bytes pixels = Scene(s.width, s.height);
      const TSTRING in(reinterpret_cast<const char*>(pixels.data()), static_cast<unsigned>(pixels.size()));
      BITSTRING file(0u, true);
      ASSERT_TRUE(WriteBMP(&file, &in, s.width, s.height, bits, 128));
      // The size is taken before the push, so names count from ours_0. Each image size gives a
      // 1-bit file and then an 8-bit one: ours_3 is 7 x 3 at 8 bits.
      files.push_back("ours_" + std::to_string(files.size()) + ".bmp");
      peers::WriteFileBytes(m_dir.File(files.back()), Bytes(file.buffer, file.buffer + file.size));
      // Pushed in step with files, as the two lists are matched by index below. PIL's reading of a
      // 1-bit file is expected as 0 and 255, hence the binarised scene.
      expected.push_back({s.width, s.height, bits == 8 ? pixels : Binarised(pixels)});
    }
  }
  const std::vector<PilImage> read = PilRead(m_dir, files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(read[i].width, expected[i].width) << files[i];
    EXPECT_EQ(read[i].height, expected[i].height) << files[i];
    EXPECT_EQ(read[i].pixels, expected[i].pixels) << files[i];
  }
}

TEST_F(BmpPeers, WeReadPilFilesOfOneEightAndTwentyFourBits) {
  const std::string modes[] = {"1", "L", "RGB"};
  // With -c, Python's sys.argv[0] is "-c" itself, so the script's argv[1:] starts at the first
  // group of five.
  std::vector<std::string> args = {"-c", kMakeScript};
  std::vector<std::string> colourFiles;
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    const Size s = kSizes[i];
    for (const std::string& mode : modes) {
      const std::string raw = m_dir.File("source_" + mode + std::to_string(i) + ".raw").string();
      // Mode 1 also starts from the grey scene; the script applies the threshold. Only RGB needs
      // three bytes a pixel, and a wrong length would make frombytes fail.
      peers::WriteFileBytes(raw, Scene(s.width, s.height, mode == "RGB" ? 3 : 1));
      args.insert(args.end(), {mode, std::to_string(s.width), std::to_string(s.height), raw,
                               m_dir.File("pil_" + mode + std::to_string(i) + ".bmp").string()});
    }
    // One colour file per size, so pilGrey[i] below belongs to kSizes[i].
    colourFiles.push_back("pil_RGB" + std::to_string(i) + ".bmp");
  }
  ASSERT_TRUE(peers::RunTool(kPython, args));
  // Colour files become grey: PIL's own grey reading of them is the reference.
  const std::vector<PilImage> pilGrey = PilRead(m_dir, colourFiles);

  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    const Size s = kSizes[i];
    // The same grey scene that was written as the source for modes 1 and L.
    const Bytes pixels = Scene(s.width, s.height);
    for (const std::string& mode : modes) {
      const Read r = ReadFile(m_dir, "pil_" + mode + std::to_string(i) + ".bmp");
      const std::string what = mode + " " + std::to_string(s.width) + "x" + std::to_string(s.height);
      ASSERT_TRUE(r.ok) << what << ": " << BmpErrorText(r.error);
      EXPECT_EQ(r.width, s.width) << what;
      EXPECT_EQ(r.height, s.height) << what;
      EXPECT_EQ(r.bits, mode == "1" ? 1 : mode == "L" ? 8 : 24) << what;
      // The conditional yields a temporary, since one branch returns by value; binding it to a
      // const reference keeps it alive to the end of the loop body.
      const Bytes& expected = mode == "1" ? Binarised(pixels) : mode == "L" ? pixels : pilGrey[i].pixels;
      // Checks the reference itself first, so that a short or empty reading by PIL is not taken
      // for a fault in ours.
      ASSERT_EQ(expected.size(), static_cast<std::size_t>(s.width) * s.height) << what;
      EXPECT_EQ(r.pixels, expected) << what;
    }
  }
}

TEST_F(BmpPeers, FourBitFilesReadAsPilReadsThem) {
  // Full and short colour palettes; pixel indices from the scene, kept within the palette.
  std::vector<std::string> files;
  for (const Size& s : kSizes) {
    // 16 entries fill the range of a 4-bit index; 5 make the reader go by the colour count in the
    // header.
    for (const unsigned entries : {16u, 5u}) {
      Bytes palette;
      // Blue, green and red follow different steps, so mixed-up channels change the grey. Entry 4
      // is blue 68, green 255 - 160 = 95, red 360 % 256 = 104.
      for (unsigned i = 0; i < entries; ++i)
        palette.insert(palette.end(), {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 40 % 256),
                                       static_cast<std::uint8_t>(i * 90 % 256), 0});
      const Bytes scene = Scene(s.width, s.height);
      // Two pixels a byte, rounded up: width 7 takes 4 bytes. The zero fill is needed because
      // nibbles are or-ed in; BuildBmp adds the row padding.
      std::vector<Bytes> rows(static_cast<std::size_t>(s.height), Bytes((s.width + 1) / 2, 0));
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
          // Pixel (1, 1) is 43 in the scene: index 11 with 16 entries, 3 with 5. As x is odd it
          // goes into the low nibble of byte 0.
          const unsigned index = scene[static_cast<std::size_t>(y) * s.width + x] % entries;
          rows[y][x / 2] = static_cast<std::uint8_t>(rows[y][x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
      files.push_back("four_" + std::to_string(files.size()) + ".bmp");
      peers::WriteFileBytes(m_dir.File(files.back()), bmp_test::BuildBmp(s.width, 4, palette, rows));
    }
  }
  const std::vector<PilImage> pil = PilRead(m_dir, files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Read r = ReadFile(m_dir, files[i]);
    ASSERT_TRUE(r.ok) << files[i] << ": " << BmpErrorText(r.error);
    EXPECT_EQ(r.bits, 4);
    EXPECT_EQ(r.width, pil[i].width) << files[i];
    EXPECT_EQ(r.height, pil[i].height) << files[i];
    // Without pixels from PIL there is no reference, so the test stops here.
    ASSERT_FALSE(pil[i].pixels.empty()) << files[i];
    EXPECT_EQ(r.pixels, pil[i].pixels) << files[i];
  }
}

}  // namespace
