#include "devicelink/compression/lzss_codec.h"

#include <gtest/gtest.h>

#include "devicelink/compression/bit_stream.h"

namespace imvara::compression {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LzssCodec, HandWorkedStreams) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes stream;
  };
  const Case cases[] = {
      // length 0, then flag 0 and the 12-bit end position 0, padded
      {"empty", {}, {0, 0, 0, 0, 0x00, 0x00}},
      // flag 1, 0x41, then the end marker: 1 01000001 0 000000000000 -> A0 80 00
      {"one byte", {0x41}, {1, 0, 0, 0, 0xA0, 0x80, 0x00}},
      // literals A B C, then flag 0, position 1 (where the first byte went) and length 3 - 2, then the end marker:
      // 1 01000001 1 01000010 1 01000011 0 000000000001 0001 0 000000000000
      {"one match", {'A', 'B', 'C', 'A', 'B', 'C'}, {6, 0, 0, 0, 0xA0, 0xD0, 0xA8, 0x60, 0x01, 0x10, 0x00, 0x00}},
      // "AB" at 7 matches both 1 and 4 for two bytes; the tree walk meets 4 later, and a later equal match wins:
      // A B X, match (1, 2), Y, match (4, 2), Z, end
      {"later equal match",
       {'A', 'B', 'X', 'A', 'B', 'Y', 'A', 'B', 'Z'},
       {9, 0, 0, 0, 0xA0, 0xD0, 0xAB, 0x00, 0x01, 0x0A, 0xC8, 0x01, 0x02, 0xB4, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    ASSERT_EQ(LzssCompress(c.input, out), CompressionStatus::kOk);
    EXPECT_EQ(out, c.stream);
    Bytes back;
    ASSERT_EQ(LzssExpand(out, 1000, back), CompressionStatus::kOk);
    EXPECT_EQ(back, c.input);
  }
}

TEST(LzssCodec, RunBecomesOneLiteralAndSelfOverlappingMatches) {
  const Bytes run(100, 0x5A);
  Bytes stream;
  ASSERT_EQ(LzssCompress(run, stream), CompressionStatus::kOk);

  CMsbBitReader bits{std::span<const std::uint8_t>(stream).subspan(4)};
  std::uint32_t flag = 0, value = 0, length = 0;
  ASSERT_TRUE(bits.GetBits(1, flag));
  ASSERT_EQ(flag, 1u);
  ASSERT_TRUE(bits.GetBits(8, value));
  EXPECT_EQ(value, 0x5Au);
  std::uint32_t produced = 1;  // window position of the next output byte is produced + 1
  for (;;) {
    ASSERT_TRUE(bits.GetBits(1, flag));
    ASSERT_EQ(flag, 0u) << "only matches after the first literal";
    ASSERT_TRUE(bits.GetBits(12, value));
    if (value == 0) break;
    ASSERT_TRUE(bits.GetBits(4, length));
    const std::uint32_t count = length + 2;
    EXPECT_LE(count, 17u);
    // The match starts inside the bytes it is still producing.
    EXPECT_LT(value, produced + 1);
    EXPECT_GT(value + count, produced + 1);
    produced += count;
  }
  EXPECT_EQ(produced, 100u);
}

TEST(LzssCodec, ExpansionStopsAtLimitAndReportsDamage) {
  const Bytes data(5000, 7);
  Bytes stream;
  ASSERT_EQ(LzssCompress(data, stream), CompressionStatus::kOk);
  Bytes out;
  EXPECT_EQ(LzssExpand(stream, data.size(), out), CompressionStatus::kOk);
  EXPECT_EQ(LzssExpand(stream, data.size() - 1, out), CompressionStatus::kOutputTooLarge);
  EXPECT_LE(out.size(), data.size() - 1);

  struct Case {
    const char* name;
    Bytes stream;
    CompressionStatus expected;
  };
  Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  const Case cases[] = {
      {"no header", {1, 0, 0}, CompressionStatus::kTruncatedData},
      {"cut in half", cut, CompressionStatus::kTruncatedData},
      // literal 0x41 and no end marker, but the header announces one byte: accepted
      {"missing end marker, length reached", {1, 0, 0, 0, 0xA0, 0x80}, CompressionStatus::kOk},
      {"missing end marker, length short", {2, 0, 0, 0, 0xA0, 0x80}, CompressionStatus::kTruncatedData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LzssExpand(c.stream, 1 << 20, out), c.expected);
  }
}

}  // namespace
}  // namespace imvara::compression
