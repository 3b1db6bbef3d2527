/*
 * Tests the codec selection over plain byte buffers, without the string layer. The lossless modes
 * run through the same data sets and must give back the exact bytes; further tests cover the
 * output limits, memory use, unknown modes and streams that are cut or damaged. Output buffers are
 * often reused or filled beforehand, which also shows that a call replaces old contents and does
 * not append to them.
 */
#include "devicelink/compression/compression_codec.h"

#include <gtest/gtest.h>

#include "devicelink/compression/peer_tools_test_support.h"

namespace imvara::compression {
namespace {

using namespace imvara::compression::testing;
using Bytes = std::vector<std::uint8_t>;

struct DataSet {
  const char* name;
  Bytes data;
};

std::vector<DataSet> DataSets() {
  // Forty runs of mixed length, each of its own byte value: i = 0 gives 1 byte, i = 8 gives 1 +
  // 296 = 297, and i = 9 wraps to 1 + 33 = 34.
  Bytes runs;
  for (int i = 0; i < 40; ++i)
    runs.insert(runs.end(), static_cast<std::size_t>(1 + i * 37 % 300), static_cast<std::uint8_t>(i));
  return {
      {"empty", {}},
      {"one byte", {0x99}},
      {"runs", runs},
      {"random", RandomBytes(20000, 2)},
      {"grey 640x480", GreyImage(640, 480)},
      {"firmware 1 MiB", FirmwareLike(1 << 20)},
  };
}

// The parameter is the mode number. The JPEG modes stay out because they do not restore exact
// bytes.
class LosslessModes : public ::testing::TestWithParam<int> {};

TEST_P(LosslessModes, RoundTripWithAndWithoutTheLengthAndWithPadding) {
  const int mode = GetParam();
  for (const auto& set : DataSets()) {
    SCOPED_TRACE(set.name);
    Bytes stream;
    ASSERT_EQ(CompressBytes(mode, set.data, {}, stream), CompressionStatus::kOk);
    Bytes padded = stream;
    // A decoder has to find the end of its stream by itself: the extra zeros must neither add
    // output nor cause a failure.
    padded.resize(stream.size() + 1000, 0);  // the block transfer pads its last block with zeros
    for (const Bytes* input : {&stream, &padded}) {
      Bytes back;
      // For the empty set the length passed is 0, which counts as unknown.
      ASSERT_EQ(ExpandBytes(mode, *input, {true, set.data.size()}, back), CompressionStatus::kOk);
      EXPECT_EQ(back, set.data);
      // LZO without a length sizes its buffer at 2.5 times the input, too small for well-compressed data.
      if (mode != 8) {
        ASSERT_EQ(ExpandBytes(mode, *input, {true, 0}, back), CompressionStatus::kOk);
        EXPECT_EQ(back, set.data);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LosslessModes, ::testing::Values(1, 2, 6, 7, 8));

TEST(CompressionCodec, ModeZeroKeepsTheBytes) {
  for (const Bytes& data : {Bytes{}, Bytes{0, 1, 2, 0}}) {
    // The stray 7 must be gone afterwards.
    Bytes out{7};
    ASSERT_EQ(CompressBytes(0, data, {}, out), CompressionStatus::kOk);
    EXPECT_EQ(out, data);
    // The limit of 1 is below the four bytes of the second case and still has no effect in mode 0.
    ASSERT_EQ(ExpandBytes(0, data, {true, 1}, out), CompressionStatus::kOk);
    EXPECT_EQ(out, data);
  }
}

TEST(CompressionCodec, UnknownModesFailBothWays) {
  for (int mode : {-1, 9, 100}) {
    SCOPED_TRACE(mode);
    Bytes out;
    EXPECT_EQ(CompressBytes(mode, Bytes{1, 2, 3}, {}, out), CompressionStatus::kUnknownMode);
    EXPECT_EQ(ExpandBytes(mode, Bytes{1, 2, 3}, {}, out), CompressionStatus::kUnknownMode);
  }
}

TEST(CompressionCodec, ExpansionStopsAtTheExpectedLengthOrTheCap) {
  const Bytes data = FirmwareLike(100000);
  // One byte over the cap, the shortest output that has to be refused when no length is given.
  const Bytes bomb(kMaxUnsizedExpandedLength + 1, 0);
  for (int mode : {1, 2, 6, 7, 8}) {
    SCOPED_TRACE(mode);
    Bytes stream;
    ASSERT_EQ(CompressBytes(mode, data, {}, stream), CompressionStatus::kOk);
    Bytes out;
    // One byte short of the real size, so a limit check that is off by one shows up. Partial
    // output may remain, but not beyond the limit.
    EXPECT_EQ(ExpandBytes(mode, stream, {true, data.size() - 1}, out), CompressionStatus::kOutputTooLarge);
    EXPECT_LE(out.size(), data.size() - 1);

    // Without a length, a stream that expands past the cap fails instead of growing on.
    ASSERT_EQ(CompressBytes(mode, bomb, {}, stream), CompressionStatus::kOk);
    EXPECT_EQ(ExpandBytes(mode, stream, {true, 0}, out), CompressionStatus::kOutputTooLarge);
    EXPECT_LE(out.size(), kMaxUnsizedExpandedLength);
  }
}

TEST(CompressionCodec, AnAnnouncedLengthDoesNotReserveMemoryUpFront) {
  const Bytes data(1000, 3);
  for (int mode : {6, 8}) {
    SCOPED_TRACE(mode);
    Bytes stream;
    ASSERT_EQ(CompressBytes(mode, data, {}, stream), CompressionStatus::kOk);
    Bytes out;
    // The caller announces 2^31 bytes for a stream that holds 1000. The call must succeed, and the
    // buffer must stay below 2^24 bytes (16 MiB), so it has to grow with the data and not with the
    // announcement.
    ASSERT_EQ(ExpandBytes(mode, stream, {true, std::size_t{1} << 31}, out), CompressionStatus::kOk);
    EXPECT_EQ(out, data);
    EXPECT_LT(out.capacity(), std::size_t{1} << 24);
  }
}

TEST(CompressionCodec, DamagedStreamsFailCleanly) {
  const Bytes data = GreyImage(640, 480);
  for (int mode : {1, 2, 6, 7, 8}) {
    SCOPED_TRACE(mode);
    Bytes stream;
    ASSERT_EQ(CompressBytes(mode, data, {}, stream), CompressionStatus::kOk);
    Bytes out;
    Bytes half(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    // The failure status is left open, since the modes may notice a cut in different ways.
    EXPECT_NE(ExpandBytes(mode, half, {true, data.size()}, out), CompressionStatus::kOk);
    EXPECT_NE(ExpandBytes(mode, Bytes{}, {true, data.size()}, out), CompressionStatus::kOk);
  }
  Bytes out;
  // Read as zlib data, 78 DA is a valid header, and the FF after it selects the reserved block
  // type, so the result is damaged data and not merely a short stream.
  EXPECT_EQ(ExpandBytes(6, Bytes{0x78, 0xDA, 0xFF, 0xFF, 0xFF}, {}, out), CompressionStatus::kDamagedData);
  // A first byte of 0x15 announces 21 - 17 = 4 literals, so 0xFF announces 238. That is over the
  // limit of 100 and also more than the three bytes left; the limit has to be reported first.
  EXPECT_EQ(ExpandBytes(8, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, {true, 100}, out), CompressionStatus::kOutputTooLarge);
  // four literals announced, two present
  EXPECT_EQ(ExpandBytes(8, Bytes{0x15, 0x01, 0x02}, {true, 100}, out), CompressionStatus::kTruncatedData);
}

TEST(CompressionCodec, ShortInputsStillDeflate) {
  for (int mode : {6, 7}) {
    Bytes out;
    ASSERT_EQ(CompressBytes(mode, Bytes{}, {}, out), CompressionStatus::kOk);
    // Starts with one byte, so an empty result proves that the expansion replaced it.
    Bytes back{1};
    ASSERT_EQ(ExpandBytes(mode, out, {}, back), CompressionStatus::kOk);
    EXPECT_TRUE(back.empty());
  }
}

}  // namespace
}  // namespace imvara::compression
