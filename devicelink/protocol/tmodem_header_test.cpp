/*
 * Pins down the size arithmetic and byte layout that both ends of a transfer must agree on. Data
 * sizes are checked against their rounding to whole blocks, and a built header block is compared
 * with literal bytes before it goes back through the parser. Hand-written fields then test the
 * parser on input the builder would not produce.
 */
#include "devicelink/protocol/tmodem_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devicelink/protocol/crc16.h"

namespace {

// Up to 128 bytes left after the full 1024-byte blocks cost a small block, more cost a large one:
// 1124 leaves 100 and gives 1152, while 1153 leaves 129 and gives 2048. The last row needs a
// 64-bit result.
TEST(TmodemPaddedSize, RoundsTheLastBlock) {
  struct Row {
    uint64_t size, padded;
  };
  const Row rows[] = {{0, 0},
                      {1, 128},
                      {127, 128},
                      {128, 128},
                      {129, 1024},
                      {1024, 1024},
                      {1025, 1152},
                      {1124, 1152},
                      {1152, 1152},
                      {1153, 2048},
                      {1324, 2048},
                      {2048, 2048},
                      {0xFFFFFFFFull, 0x100000000ull}};
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(tmodem::PaddedSize(rows[i].size), rows[i].padded) << "row " << i;
}

TEST(TmodemHeaderBlock, LaysOutFourTaggedValuesAndItsCrc) {
  tmodem::Header header{2048, 1324, 6, tmodem::kFlagConfirmEot};
  unsigned char block[tmodem::kHeaderBlockSize];
  tmodem::BuildHeaderBlock(header, block);
  // Each field is a 16-bit tag, a 16-bit length and the value, low byte first: 0x2C, 0x05 is 1324,
  // and the tag 0x2C, 1 is 300.
  const unsigned char expected[32] = {100, 0, 4, 0, 0x00, 0x08, 0, 0, 101,  0, 4, 0, 0x2C, 0x05, 0, 0,
                                      200, 0, 4, 0, 6,    0,    0, 0, 0x2C, 1, 4, 0, 1,    0,    0, 0};
  EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
  for (unsigned i = 32; i < tmodem::kHeaderFields; ++i) ASSERT_EQ(block[i], 0) << i;
  const uint16_t crc = Crc16(block, tmodem::kHeaderFields);
  EXPECT_EQ(block[128], crc >> 8);
  EXPECT_EQ(block[129], crc & 0xFF);

  const tmodem::Header parsed = tmodem::ParseHeaderFields(block);
  EXPECT_EQ(parsed.paddedSize, 2048u);
  EXPECT_EQ(parsed.length, 1324u);
  EXPECT_EQ(parsed.mode, 6u);
  EXPECT_EQ(parsed.flags, 1u);
}

TEST(TmodemHeaderBlock, SkipsUnknownTagsAndStopsAtAFieldPastTheEnd) {
  unsigned char fields[tmodem::kHeaderFields] = {};
  // Unknown tag 7 with six bytes, then the length, then a padded size whose length runs past the block.
  const unsigned char bytes[] = {7, 0, 6, 0, 1, 2, 3, 4, 5, 6, 101, 0, 4, 0, 0x10, 0x27, 0, 0};
  // Tag 7 takes 4 + 6 bytes, so the length field starts at offset 10; its value 0x2710 is 10000.
  std::memcpy(fields, bytes, sizeof bytes);
  const unsigned char tail[] = {100, 0, 200, 0, 1, 1, 1, 1};
  std::memcpy(fields + 120, tail, sizeof tail);
  const tmodem::Header parsed = tmodem::ParseHeaderFields(fields);
  EXPECT_EQ(parsed.length, 10000u);
  EXPECT_EQ(parsed.paddedSize, 0u);
  EXPECT_EQ(parsed.mode, 0u);
}

}  // namespace
