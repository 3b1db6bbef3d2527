// Modes 6, 7 and 8 against Python's zlib and python3-lzo: same parameters give the same bytes, and each side
// expands what the other produced.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include "devicelink/compression/compression_codec.h"
#include "devicelink/compression/peer_tools_test_support.h"

namespace imvara::compression {
namespace {

using namespace imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPython = "/usr/bin/python3";

constexpr const char* kZlibCompress =
    "import sys, zlib\n"
    "c = zlib.compressobj(9, zlib.DEFLATED, 15, 8, int(sys.argv[3]))\n"
    "d = open(sys.argv[1], 'rb').read()\n"
    "open(sys.argv[2], 'wb').write(c.compress(d) + c.flush())\n";
constexpr const char* kZlibExpand =
    "import sys, zlib\n"
    "open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read()))\n";
// Raw LZO1X-999 stream, without python-lzo's own length header and without the optimisation step.
constexpr const char* kLzoCompress =
    "import sys, lzo\n"
    "open(sys.argv[2], 'wb').write(lzo.compress(open(sys.argv[1], 'rb').read(), 9, False))\n";
constexpr const char* kLzoExpand =
    "import sys, lzo\n"
    "open(sys.argv[2], 'wb').write(lzo.decompress(open(sys.argv[1], 'rb').read(), False, int(sys.argv[3])))\n";

// python-lzo stops after LZO1X-999; mode 8 also runs the library's optimisation over the stream.
Bytes OptimizeLzo(Bytes stream, std::size_t plainLength) {
  Bytes scratch(plainLength);
  lzo_uint scratchLength = scratch.size();
  EXPECT_EQ(lzo1x_optimize(stream.data(), stream.size(), scratch.data(), &scratchLength, nullptr), LZO_E_OK);
  return stream;
}

struct DataSet {
  const char* name;
  Bytes data;
};

std::vector<DataSet> DataSets() {
  return {
      {"one byte", {0x42}},
      {"run", Bytes(3000, 0xFF)},
      {"random", RandomBytes(70000, 1)},
      {"grey 640x480", GreyImage(640, 480)},
      {"firmware 1 MiB", FirmwareLike(1 << 20)},
  };
}

struct Peer {
  int mode;
  const char* compressScript;
  const char* expandScript;
  const char* parameter;  // zlib strategy; unused by LZO
};

class LibraryPeers : public ::testing::TestWithParam<Peer> {};

TEST_P(LibraryPeers, SameBytesAndEachExpandsTheOther) {
  const Peer& peer = GetParam();
  if (!PythonHasModules({"zlib", "lzo"})) GTEST_SKIP() << "python3 with zlib and lzo is missing";
  CScratchDir dir;
  for (const auto& set : DataSets()) {
    SCOPED_TRACE(set.name);
    WriteFileBytes(dir.File("plain"), set.data);
    ASSERT_TRUE(RunTool(kPython, {"-c", peer.compressScript, dir.File("plain"), dir.File("theirs"), peer.parameter}));
    const Bytes theirs = ReadFileBytes(dir.File("theirs"));

    Bytes ours;
    ASSERT_EQ(CompressBytes(peer.mode, set.data, {}, ours), CompressionStatus::kOk);
    EXPECT_EQ(ours, peer.mode == 8 ? OptimizeLzo(theirs, set.data.size()) : theirs);

    WriteFileBytes(dir.File("ours"), ours);
    ASSERT_TRUE(RunTool(
        kPython, {"-c", peer.expandScript, dir.File("ours"), dir.File("back"), std::to_string(set.data.size())}));
    EXPECT_EQ(ReadFileBytes(dir.File("back")), set.data);

    for (std::size_t expected : {std::size_t{0}, set.data.size()}) {
      // LZO without a length sizes its buffer at 2.5 times the input, too small for the well-compressed sets.
      if (peer.mode == 8 && expected == 0) continue;
      Bytes expanded;
      ASSERT_EQ(ExpandBytes(peer.mode, theirs, {true, expected}, expanded), CompressionStatus::kOk);
      EXPECT_EQ(expanded, set.data);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LibraryPeers,
                         ::testing::Values(Peer{6, kZlibCompress, kZlibExpand, "0"},
                                           Peer{7, kZlibCompress, kZlibExpand, "2"},
                                           Peer{8, kLzoCompress, kLzoExpand, ""}),
                         [](const auto& p) { return "Mode" + std::to_string(p.param.mode); });

}  // namespace
}  // namespace imvara::compression
