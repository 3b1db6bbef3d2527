// Test support of the image peers tests: PIL's reading of image files, as width, height and one grey byte per pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"

namespace pil_test {

namespace peers = imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;

inline const std::string kPython = "/usr/bin/python3";

// For each pair of arguments, writes PIL's reading of the first file into the second as "width height\n" and one grey
// byte per pixel (PIL's own conversion to grey: palette applied, colour weighted).
inline constexpr char kDumpScript[] = R"(
import sys
from PIL import Image
for source, target in zip(sys.argv[1::2], sys.argv[2::2]):
    im = Image.open(source)
    im.load()
    with open(target, 'wb') as out:
        out.write(b'%d %d\n' % im.size + im.convert('L').tobytes())
)";

// PIL's reading of one file: its size and pixels, empty when PIL cannot read it.
struct PilImage {
  int width = 0;
  int height = 0;
  Bytes pixels;
};

// PIL's reading of the named files of dir, in one run of python.
inline std::vector<PilImage> PilRead(const peers::CScratchDir& dir, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"-c", kDumpScript};
  for (std::size_t i = 0; i < files.size(); ++i) {
    args.push_back(dir.File(files[i]).string());
    args.push_back(dir.File("dump" + std::to_string(i)).string());
  }
  std::vector<PilImage> images(files.size());
  if (!peers::RunTool(kPython, args)) return images;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Bytes raw = peers::ReadFileBytes(dir.File("dump" + std::to_string(i)));
    const auto newline = std::find(raw.begin(), raw.end(), '\n');
    if (newline == raw.end()) continue;
    if (std::sscanf(std::string(raw.begin(), newline).c_str(), "%d %d", &images[i].width, &images[i].height) != 2)
      continue;
    images[i].pixels.assign(newline + 1, raw.end());
  }
  return images;
}

}  // namespace pil_test
