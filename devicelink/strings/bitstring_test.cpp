#include "devicelink/strings/bitstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const BITSTRING& b) {
  return std::string(b.buffer, b.size);
}

TEST(BitString, WritesMostSignificantBitFirst) {
  BITSTRING b(16, true);
  EXPECT_TRUE(b.PutBits(5, 3));
  EXPECT_TRUE(b.PutBits(1, 1));
  EXPECT_EQ(Bytes(b), "\xB0");
  EXPECT_TRUE(b.PadToByte(true));
  EXPECT_EQ(Bytes(b), "\xBF");
  EXPECT_TRUE(b.PadToByte(false));  // at a byte boundary: nothing
  EXPECT_TRUE(b.PutBits(0x1234, 16));
  EXPECT_EQ(Bytes(b), "\xBF\x12\x34");
  EXPECT_EQ(b.buffer[b.size], 0);
  EXPECT_TRUE(b.PutBits(0x3, 2));
  EXPECT_TRUE(b.PadToByte(false));
  EXPECT_EQ(Bytes(b), "\xBF\x12\x34\xC0");
}

TEST(BitString, ReadsAndReportsOverflow) {
  BITSTRING b(4, true);
  b.PutBits(0xB0, 8);
  b.Rewind();
  EXPECT_EQ(b.GetBits(4), 11u);
  EXPECT_EQ(b.GetBits(0), 0u);
  EXPECT_EQ(b.GetBits(8), 0xFFFFFFFFu);
  EXPECT_TRUE(b.Overflow());
  EXPECT_EQ(b.GetBits(4), 0u);  // the cursor did not move
  EXPECT_TRUE(b.Overflow());    // and the flag stays until Rewind
  b.Rewind();
  EXPECT_FALSE(b.Overflow());

  // 32 one-bits read as the same value as an overflow; only the flag tells them apart.
  BITSTRING ones(8, true);
  ones.PutBits(0xFFFFFFFFu, 32);
  ones.Rewind();
  EXPECT_EQ(ones.GetBits(32), 0xFFFFFFFFu);
  EXPECT_FALSE(ones.Overflow());
  EXPECT_TRUE(ones.AtEnd());

  // Counts above 32 are refused without moving the cursor.
  ones.Rewind();
  EXPECT_EQ(ones.GetBits(33), 0xFFFFFFFFu);
  EXPECT_TRUE(ones.Overflow());
  EXPECT_FALSE(ones.PutBits(0, 33));
  ones.Rewind();
  EXPECT_EQ(ones.GetBits(4), 0xFu);
}

TEST(BitString, FixedCapacityRefusesBitsReachingIt) {
  BITSTRING b(2);
  EXPECT_TRUE(b.PutBits(0xA5, 8));
  EXPECT_FALSE(b.PutBits(1, 1));  // would need 2 bytes = the capacity
  EXPECT_EQ(Bytes(b), "\xA5");
}

TEST(BitString, SkipToByteAndRewrite) {
  BITSTRING b(8, true);
  b.PutBits(0xABCD, 16);
  b.Rewind();
  b.SkipToByte();  // at a boundary: nothing
  EXPECT_EQ(b.GetBits(3), 5u);
  b.SkipToByte();
  EXPECT_EQ(b.GetBits(8), 0xCDu);
  EXPECT_TRUE(b.AtEnd());

  b.Rewind();
  b.PutBits(1, 1);  // writing after Rewind replaces the contents
  EXPECT_EQ(Bytes(b), "\x80");
  b.Zero();
  EXPECT_EQ(b.size, 0u);
  EXPECT_TRUE(b.AtEnd());
}

}  // namespace
