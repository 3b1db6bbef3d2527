// Our BMP files checked against PIL, both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/image/bmp_codec.h"

namespace {

namespace peers = imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;

const std::string kPython = "/usr/bin/python3";

// For each pair of arguments, writes PIL's reading of the first file into the second as "width height\n" and one grey
// byte per pixel.
const char* const kDumpScript = R"(
import sys
from PIL import Image
for source, target in zip(sys.argv[1::2], sys.argv[2::2]):
    im = Image.open(source)
    im.load()
    with open(target, 'wb') as out:
        out.write(b'%d %d\n' % im.size + im.convert('L').tobytes())
)";

// Arguments in groups of five: mode (1, L or RGB), width, height, raw grey pixels file, BMP file to write.
const char* const kMakeScript = R"(
import sys
from PIL import Image
a = sys.argv[1:]
for mode, width, height, source, target in zip(a[0::5], a[1::5], a[2::5], a[3::5], a[4::5]):
    with open(source, 'rb') as f:
        im = Image.frombytes('L', (int(width), int(height)), f.read())
    if mode == '1':
        im = im.point(lambda v: 255 if v >= 128 else 0).convert('1', dither=Image.Dither.NONE)
    else:
        im = im.convert(mode)
    im.save(target, format='BMP')
)";

Bytes Scene(int width, int height) {
  Bytes p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x * 13 + y * 29 + x * y) % 256);
  return p;
}

Bytes Binarised(const Bytes& p) {
  Bytes out(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) out[i] = p[i] >= 128 ? 255 : 0;
  return out;
}

struct Size {
  int width, height;
};
const Size kSizes[] = {{1, 1}, {7, 3}, {13, 5}, {33, 17}, {640, 480}};

class BmpPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peers::PythonHasModules({"PIL"})) GTEST_SKIP() << "python3-pil is not installed";
  }
  peers::CScratchDir m_dir;
};

TEST_F(BmpPeers, PilReadsOurFilesWithIdenticalPixels) {
  std::vector<std::string> args = {"-c", kDumpScript};
  std::vector<Bytes> expected;
  for (const Size& s : kSizes) {
    for (const int bits : {1, 8}) {
      const Bytes pixels = Scene(s.width, s.height);
      const TSTRING in(reinterpret_cast<const char*>(pixels.data()), static_cast<unsigned>(pixels.size()));
      BITSTRING file(0u, true);
      ASSERT_TRUE(WriteBMP(&file, &in, s.width, s.height, bits, 128));
      const std::string name = "ours_" + std::to_string(expected.size());
      peers::WriteFileBytes(m_dir.File(name + ".bmp"), Bytes(file.buffer, file.buffer + file.size));
      args.push_back(m_dir.File(name + ".bmp").string());
      args.push_back(m_dir.File(name + ".dump").string());
      const std::string head = std::to_string(s.width) + " " + std::to_string(s.height) + "\n";
      Bytes dump(head.begin(), head.end());
      const Bytes body = bits == 8 ? pixels : Binarised(pixels);
      dump.insert(dump.end(), body.begin(), body.end());
      expected.push_back(dump);
    }
  }
  ASSERT_TRUE(peers::RunTool(kPython, args));
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(peers::ReadFileBytes(m_dir.File("ours_" + std::to_string(i) + ".dump")), expected[i]) << "file " << i;
}

TEST_F(BmpPeers, WeReadPilFilesOfOneAndEightBitsAndRefuseColour) {
  const std::string modes[] = {"1", "L", "RGB"};
  std::vector<std::string> args = {"-c", kMakeScript};
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    const std::string raw = m_dir.File("source_" + std::to_string(i) + ".raw").string();
    peers::WriteFileBytes(raw, Scene(kSizes[i].width, kSizes[i].height));
    for (const std::string& mode : modes)
      args.insert(args.end(), {mode, std::to_string(kSizes[i].width), std::to_string(kSizes[i].height), raw,
                               m_dir.File("pil_" + mode + std::to_string(i) + ".bmp").string()});
  }
  ASSERT_TRUE(peers::RunTool(kPython, args));

  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    const Size s = kSizes[i];
    const Bytes pixels = Scene(s.width, s.height);
    for (const std::string& mode : modes) {
      const Bytes file = peers::ReadFileBytes(m_dir.File("pil_" + mode + std::to_string(i) + ".bmp"));
      const TSTRING in(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()));
      TSTRING out;
      int width = 0, height = 0, bits = 0;
      BmpError error = BmpError::kNone;
      const bool ok = ReadBMP(&in, &out, &width, &height, &bits, &error);
      if (mode == "RGB") {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, BmpError::kUnsupported);
        continue;
      }
      ASSERT_TRUE(ok) << mode << " " << s.width << "x" << s.height << ": " << BmpErrorText(error);
      EXPECT_EQ(width, s.width);
      EXPECT_EQ(height, s.height);
      EXPECT_EQ(bits, mode == "1" ? 1 : 8);
      EXPECT_EQ(Bytes(out.buffer, out.buffer + out.size), mode == "1" ? Binarised(pixels) : pixels)
          << mode << " " << s.width << "x" << s.height;
    }
  }
}

}  // namespace
