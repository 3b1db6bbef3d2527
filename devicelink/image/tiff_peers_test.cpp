// Our TIFF files and Group 4 strips checked against libtiff's tools and PIL, both ways.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/image/group4.h"
#include "devicelink/image/pil_test_support.h"
#include "devicelink/image/tiff_file.h"

namespace {

namespace peers = imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;

using pil_test::kPython;
using pil_test::PilImage;
using pil_test::PilRead;

extern "C" char** environ;

// Runs program with args and no shell, its standard output and error going to files; true when it exits with 0.
bool RunCaptured(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
                 const std::string& errPath) {
  std::vector<std::string> storage = {program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The lines of a tool's error output other than those mentioning allowed.
std::string UnexpectedLines(const Bytes& text, const std::string& allowed) {
  std::string rest;
  std::string line;
  for (const std::uint8_t c : text) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (allowed.empty() || line.find(allowed) == std::string::npos) rest += line + "\n";
    line.clear();
  }
  return rest + line;
}

const std::string kTiffInfo = "/usr/bin/tiffinfo";
const std::string kTiffCp = "/usr/bin/tiffcp";
// Saves a PGM of 0/255 or grey pixels as a TIFF from PIL: mode "1" or "L", raw or Group 4, with the tags this reader
// requires and leaves as defaults.
const char* const kMakeScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
if sys.argv[3] == '1':
    im = im.convert('1', dither=Image.NONE)
tags = {266: 1, 282: 300, 283: 300, 296: 1}
if sys.argv[4] == 'g4':
    im.save(sys.argv[2], compression='group4', tiffinfo=tags)
else:
    im.save(sys.argv[2], tiffinfo=tags)
)";

struct Image {
  std::string name;
  int width;
  int height;
  Bytes pixels;
};

// Every run code in use: each even row alternates runs of one length (1 to 63, the multiples of 64 up to 2560,
// and longer ones), starting white or black; the odd rows are white, so the even ones are coded in horizontal mode.
Image RunLadder() {
  std::vector<int> lengths;
  for (int n = 1; n < 64; ++n) lengths.push_back(n);
  for (int n = 64; n <= 2560; n += 64) lengths.push_back(n);
  for (int n : {2600, 5120, 5200}) lengths.push_back(n);
  const int width = 6000;
  const int height = static_cast<int>(lengths.size()) * 4;
  Image image{"run-ladder", width, height, Bytes(static_cast<std::size_t>(width) * height, 255)};
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    for (int startBlack = 0; startBlack < 2; ++startBlack) {
      const int y = static_cast<int>(i) * 4 + startBlack * 2;
      for (int x = 0; x < width; ++x)
        if (((x / lengths[i]) % 2 == 1) != (startBlack == 1)) image.pixels[static_cast<std::size_t>(y) * width + x] = 0;
    }
  }
  return image;
}

Image MakeImage(const std::string& kind, int width, int height) {
  Image image{kind + "-" + std::to_string(width) + "x" + std::to_string(height), width, height,
              Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  std::mt19937 rng(static_cast<unsigned>(width + 7 * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int v = 255;
      if (kind == "black") v = 0;
      if (kind == "random") v = static_cast<int>(rng() & 0xFF);
      if (kind == "stripes") v = ((x / (1 + y % 9)) % 2 == 0) ? 30 : 220;
      if (kind == "scene")
        v = (x * 255 / width +
             ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) < height * height / 9 ? 128
                                                                                                            : 0)) &
            0xFF;
      if (kind == "longruns")
        v = (y % 4 == 1 && x > 2600) || (y % 4 == 2 && x < 5300) || (y % 4 == 3 && x % 3000 < 2) ? 0 : 255;
      image.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(v);
    }
  }
  return image;
}

std::vector<Image> TestImages() {
  return {MakeImage("white", 640, 48),     MakeImage("black", 64, 16),      MakeImage("random", 256, 64),
          MakeImage("random", 61, 17),     MakeImage("stripes", 320, 90),   MakeImage("scene", 641, 37),
          MakeImage("longruns", 6000, 12), MakeImage("longruns", 10240, 4), RunLadder()};
}

// The pixels a file of the image holds: binarised at 128 for binary files, with white pad columns up to storedWidth.
Bytes Expected(const Image& image, bool grey, int storedWidth) {
  Bytes out(static_cast<std::size_t>(storedWidth) * image.height, 255);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t v = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      out[static_cast<std::size_t>(y) * storedWidth + x] = grey ? v : (v < 128 ? 0 : 255);
    }
  return out;
}

Bytes WriteOurs(const Image& image, bool grey, bool group4, const char* description = "", bool endOfDataTag = false) {
  const TSTRING in(reinterpret_cast<const char*>(image.pixels.data()), static_cast<unsigned>(image.pixels.size()));
  BITSTRING out(0u, true);
  EXPECT_TRUE(WriteTIFF(&out, &in, image.width, image.height, grey, group4, description, endOfDataTag, 128));
  return Bytes(out.buffer, out.buffer + out.size);
}

bool ReadOurs(const Bytes& file, Bytes* pixels, int* width, TiffError* error) {
  const TSTRING in(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()));
  TSTRING out(0u, true);
  const bool ok = ReadTIFF(&in, &out, width, nullptr, nullptr, nullptr, nullptr, error);
  pixels->assign(out.buffer, out.buffer + out.size);
  return ok;
}

// The single strip of a little-endian TIFF, found by a reader of its own (directory anywhere, SHORT or LONG values).
Bytes StripOf(const Bytes& f) {
  auto u16 = [&f](std::size_t at) { return static_cast<std::uint32_t>(f.at(at) | (f.at(at + 1) << 8)); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  const std::size_t dir = u32(4);
  std::uint32_t offset = 0;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < u16(dir); ++i) {
    const std::size_t e = dir + 2 + 12 * i;
    const std::uint32_t value = u16(e + 2) == 3 ? u16(e + 8) : u32(e + 8);
    if (u16(e) == 273) offset = value;
    if (u16(e) == 279) count = value;
  }
  return Bytes(f.begin() + offset, f.begin() + offset + count);
}

bool ToolsPresent() {
  return peers::ToolExists(kTiffInfo) && peers::ToolExists(kTiffCp) && peers::PythonHasModules({"PIL"});
}

#define REQUIRE_TOOLS() \
  if (!ToolsPresent()) GTEST_SKIP() << "libtiff-tools or python3-pil missing"

TEST(TiffPeers, OurFilesReadByLibtiffAndPil) {
  REQUIRE_TOOLS();
  peers::CScratchDir dir;
  struct Variant {
    const char* name;
    bool grey, group4;
    const char* description;
    bool endOfDataTag;
  } const variants[] = {{"grey", true, false, "", false},
                        {"binary", false, false, "", false},
                        {"group4", false, true, "", false},
                        {"group4 with description and end-of-data tag", false, true, "scanner image", true}};
  for (const Image& image : TestImages()) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(image.name + " " + v.name);
      const int storedWidth = v.group4 ? (image.width + 7) / 8 * 8 : image.width;
      const Bytes expected = Expected(image, v.grey, storedWidth);
      const std::string ours = dir.File("ours.tif").string();
      peers::WriteFileBytes(ours, WriteOurs(image, v.grey, v.group4, v.description, v.endOfDataTag));
      // libtiff takes the file without a complaint (the private tag apart) and decodes the strip into an
      // uncompressed copy; PIL reads both.
      const std::string privateTag = v.endOfDataTag ? "34171" : "";
      const std::string out = dir.File("out.txt").string();
      const std::string err = dir.File("err.txt").string();
      EXPECT_TRUE(RunCaptured(kTiffInfo, {ours}, out, err));
      EXPECT_EQ(UnexpectedLines(peers::ReadFileBytes(err), privateTag), "");
      ASSERT_TRUE(RunCaptured(kTiffCp, {"-c", "none", ours, dir.File("plain.tif").string()}, out, err));
      EXPECT_EQ(UnexpectedLines(peers::ReadFileBytes(err), privateTag), "");
      const std::vector<PilImage> read = PilRead(dir, {"ours.tif", "plain.tif"});
      for (const PilImage& pil : read) {
        EXPECT_EQ(pil.width, storedWidth);
        EXPECT_EQ(pil.height, image.height);
        EXPECT_TRUE(pil.pixels == expected) << "pixels differ";
      }
    }
  }
}

// libtiff codes the same WhiteIsZero image; its strip must equal ours bit for bit, and ours must read its file.
TEST(TiffPeers, Group4StripsMatchLibtiff) {
  REQUIRE_TOOLS();
  peers::CScratchDir dir;
  for (const Image& image : TestImages()) {
    SCOPED_TRACE(image.name);
    const Bytes ours = WriteOurs(image, false, true);
    peers::WriteFileBytes(dir.File("plain.tif"), WriteOurs(image, false, false));
    ASSERT_TRUE(peers::RunTool(kTiffCp, {"-c", "g4", "-r", std::to_string(image.height), dir.File("plain.tif").string(),
                                         dir.File("libtiff.tif").string()}));
    const Bytes theirs = peers::ReadFileBytes(dir.File("libtiff.tif"));
    // libtiff codes the true width; ours is rounded up to a byte, which only adds white pad columns.
    if (image.width % 8 == 0) {
      ASSERT_FALSE(StripOf(ours).empty());
      EXPECT_TRUE(StripOf(ours) == StripOf(theirs)) << "strips differ";
    }
    Bytes pixels;
    int width = 0;
    TiffError error = TiffError::kNone;
    ASSERT_TRUE(ReadOurs(theirs, &pixels, &width, &error)) << TiffErrorText(error);
    EXPECT_EQ(width, image.width);
    EXPECT_TRUE(pixels == Expected(image, false, image.width)) << "pixels differ";
  }
}

// The kinds of picture a scanner sends, as 0/255 pixels: a page of text-like glyphs with rules (long runs, mostly
// vertical modes), a photograph dithered by error diffusion and pure noise (short runs everywhere, horizontal modes).
Image Picture(const std::string& kind, int width, int height) {
  Image image{kind + "-" + std::to_string(width) + "x" + std::to_string(height), width, height,
              Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255)};
  auto px = [&image](int x, int y) -> std::uint8_t& {
    return image.pixels[static_cast<std::size_t>(y) * image.width + x];
  };
  std::mt19937 rng(static_cast<unsigned>(width * 3 + height));
  if (kind == "text") {
    for (int top = 20; top + 14 < height; top += 22)
      for (int x = 16; x < width - 40;) {
        const int glyph = 6 + static_cast<int>(rng() % 12);
        if (rng() % 5 != 0)
          for (int y = top; y < top + 14; ++y)
            for (int gx = x; gx < x + glyph; ++gx)
              if ((gx - x) % 4 < 2 || (y - top) % 7 < 2) px(gx, y) = 0;
        x += glyph + 3;
      }
    for (int x = 8; x < width - 8; ++x) px(x, 5) = px(x, 6) = 0;
  } else if (kind == "dithered") {
    std::vector<double> err(static_cast<std::size_t>(width + 2) * (height + 1), 0.0);
    auto e = [&err, width](int x, int y) -> double& { return err[static_cast<std::size_t>(y) * (width + 2) + x + 1]; };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double dx = x - width / 3.0;
        const double dy = y - height / 2.0;
        double grey = 0.2 + 0.6 * x / width + 0.15 * std::sin((x + 2 * y) / 19.0);
        if (dx * dx + dy * dy < height * height / 16.0) grey = 1.0 - grey;
        const double want = grey + e(x, y);
        const double diff = want - (want < 0.5 ? 0.0 : 1.0);
        if (want < 0.5) px(x, y) = 0;
        e(x + 1, y) += diff * 7 / 16;
        e(x - 1, y + 1) += diff * 3 / 16;
        e(x, y + 1) += diff * 5 / 16;
        e(x + 1, y + 1) += diff / 16;
      }
  } else {
    for (auto& p : image.pixels) p = (rng() & 1) != 0 ? 0 : 255;
  }
  return image;
}

// libtiff codes each kind; our decoder must give exactly the rows libtiff's own decoder gives from that code.
TEST(TiffPeers, Group4DecodingMatchesLibtiff) {
  REQUIRE_TOOLS();
  peers::CScratchDir dir;
  const Image pictures[] = {Picture("text", 1728, 300), Picture("dithered", 800, 600), Picture("noise", 800, 600),
                            Picture("dithered", 203, 77), Picture("noise", 61, 40)};
  for (const Image& image : pictures) {
    SCOPED_TRACE(image.name);
    peers::WriteFileBytes(dir.File("plain.tif"), WriteOurs(image, false, false));
    ASSERT_TRUE(peers::RunTool(kTiffCp, {"-c", "g4", "-r", std::to_string(image.height), dir.File("plain.tif").string(),
                                         dir.File("libtiff.tif").string()}));
    ASSERT_TRUE(
        peers::RunTool(kTiffCp, {"-c", "none", dir.File("libtiff.tif").string(), dir.File("decoded.tif").string()}));
    const Bytes code = StripOf(peers::ReadFileBytes(dir.File("libtiff.tif")));
    const Bytes theirs = StripOf(peers::ReadFileBytes(dir.File("decoded.tif")));
    ASSERT_EQ(theirs, StripOf(peers::ReadFileBytes(dir.File("plain.tif"))));  // libtiff's own round trip is exact
    TSTRING ours(0u, true);
    Group4Error error = Group4Error::kNone;
    ASSERT_TRUE(DecodeGroup4(code.data(), code.size(), image.width, image.height, &ours, &error))
        << Group4ErrorText(error);
    EXPECT_TRUE(Bytes(ours.buffer, ours.buffer + ours.size) == theirs) << "decoded rows differ";
  }
}

TEST(TiffPeers, PilFilesReadByOurs) {
  REQUIRE_TOOLS();
  peers::CScratchDir dir;
  // Small enough that PIL keeps each image in one strip.
  const std::vector<Image> images = {MakeImage("scene", 200, 150), MakeImage("random", 61, 17),
                                     MakeImage("stripes", 640, 40), MakeImage("black", 9, 3)};
  struct Variant {
    const char* mode;
    const char* compression;
  } const variants[] = {{"L", "raw"}, {"1", "raw"}, {"1", "g4"}};
  for (const Image& image : images) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(image.name + " " + v.mode + " " + v.compression);
      const bool grey = std::string(v.mode) == "L";
      const Bytes expected = Expected(image, grey, image.width);
      peers::WritePgm(dir.File("in.pgm"), expected, image.width, image.height);
      ASSERT_TRUE(peers::RunTool(kPython, {"-c", kMakeScript, dir.File("in.pgm").string(), dir.File("pil.tif").string(),
                                           v.mode, v.compression}));
      Bytes pixels;
      int width = 0;
      TiffError error = TiffError::kNone;
      ASSERT_TRUE(ReadOurs(peers::ReadFileBytes(dir.File("pil.tif")), &pixels, &width, &error)) << TiffErrorText(error);
      EXPECT_TRUE(pixels == expected) << "pixels differ";
    }
  }
}

}  // namespace
