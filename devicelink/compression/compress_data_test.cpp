/*
 * Checks the string interface in both directions: which bytes end up in the string, which size is
 * reported, and what a refused or failed call leaves behind. Each case builds a string from known
 * bytes, runs the calls on it in place and compares the contents afterwards. Refusals must keep
 * the old bytes, while a failed expansion in a library mode keeps the part already produced.
 */
#include "devicelink/compression/compress_data.h"

#include <gtest/gtest.h>

#include <string>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/strings/bitstring.h"

namespace {

using imvara::compression::testing::FirmwareLike;
using imvara::compression::testing::GreyImage;
using Bytes = std::vector<std::uint8_t>;

TSTRING Make(const Bytes& bytes) {
  return TSTRING(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

Bytes Contents(const TSTRING& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.buffer);
  return Bytes(p, p + s.size);
}

TEST(CompressData, BlockTransferFormRoundTripsEveryMode) {
  const Bytes image = GreyImage(480, 640);  // the block transfer's JPEG geometry
  for (int mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    TSTRING data = Make(image);
    ASSERT_TRUE(CompressData(&data, mode));
    // Mode 0 stores the bytes unchanged, so only the other modes have to shrink the image.
    if (mode != 0) {
      EXPECT_LT(data.size, image.size());
    }
    EXPECT_EQ(data.buffer[data.size], '\0');
    // Starting at -1 tells a value that was never written from one that was reset to 0.
    int width = -1, height = -1;
    ASSERT_TRUE(DecompressData(&data, mode, &width, &height, true, static_cast<int>(image.size())));
    if (mode >= 3 && mode <= 5) {
      EXPECT_EQ(width, 480);
      EXPECT_EQ(height, 640);
      // JPEG is lossy, so only the length is compared: 480 * 640 = 307200 bytes, one per grey
      // pixel.
      EXPECT_EQ(data.size, image.size());
    } else {
      EXPECT_EQ(Contents(data), image);
      EXPECT_EQ(width, -1) << "only the JPEG modes report a size";
    }
  }
}

TEST(CompressData, ImageFormUsesStrideAndGeometry) {
  const Bytes image = GreyImage(64, 40);
  TSTRING data = Make(image);
  // Mode 2 reads only the stride, so the image geometry can be zero.
  ASSERT_TRUE(CompressData(&data, 2, 64, 0, 0, 0, 0));
  // Bytes 0 to 3 hold the length and bytes 4 to 7 the stride, lowest byte first, so a stride of 64
  // shows up whole in byte 4.
  EXPECT_EQ(Contents(data)[4], 64) << "the stride travels in the stream";
  ASSERT_TRUE(DecompressData(&data, 2, false, 0));
  EXPECT_EQ(Contents(data), image);

  data = Make(image);
  ASSERT_TRUE(CompressData(&data, 4, 64, 64, 40, 90, 0));
  int width = 0, height = 0;
  ASSERT_TRUE(DecompressData(&data, 4, &width, &height, false, 0));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 40);
}

TEST(CompressData, RefusalsLeaveTheDataAlone) {
  const Bytes bytes = FirmwareLike(5000);
  struct Case {
    const char* name;
    int mode;
    bool readOnly;
  };
  // The last case fails on length: the two-argument form describes 480 * 640 = 307200 pixels, but
  // only 5000 bytes are given. The read-only case uses a valid mode, so the flag alone causes the
  // refusal.
  const Case cases[] = {
      {"mode 9", 9, false}, {"mode -1", -1, false}, {"read-only", 6, true}, {"JPEG of the wrong size", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSTRING data(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()), true, c.readOnly);
    EXPECT_FALSE(CompressData(&data, c.mode));
    EXPECT_EQ(Contents(data), bytes);
    EXPECT_FALSE(DecompressData(&data, c.mode, true, 0));
    EXPECT_EQ(Contents(data), bytes);
  }
  EXPECT_FALSE(CompressData(nullptr, 1));
  EXPECT_FALSE(DecompressData(nullptr, 1, true, 0));

  TSTRING empty;
  EXPECT_TRUE(CompressData(&empty, 0));
  EXPECT_TRUE(DecompressData(&empty, 0, true, 0));
  EXPECT_EQ(empty.size, 0u);
}

TEST(CompressData, FixedSizeStringThatCannotHoldTheResultIsRefusedUntouched) {
  const Bytes bytes(300, 0);
  TSTRING compressed = Make(bytes);
  ASSERT_TRUE(CompressData(&compressed, 6));
  const Bytes stream = Contents(compressed);
  // The fixed-size string is built from the short compressed stream, so it has no room for 300
  // bytes. The expansion itself succeeds within its limit, and the refusal comes from the capacity
  // check when storing.
  TSTRING data(reinterpret_cast<const char*>(stream.data()), static_cast<unsigned>(stream.size()), false, false);
  EXPECT_FALSE(DecompressData(&data, 6, true, 300));
  EXPECT_EQ(Contents(data), stream);
}

TEST(CompressData, FailedLibraryExpansionKeepsWhatWasProduced) {
  const Bytes bytes = FirmwareLike(20000);
  TSTRING data = Make(bytes);
  ASSERT_TRUE(CompressData(&data, 6));
  data.SetSize(data.size - 10);  // cut off the end of the stream
  EXPECT_FALSE(DecompressData(&data, 6, true, static_cast<int>(bytes.size())));
  ASSERT_GT(data.size, 0u);
  // The exact length produced is left open; what counts is that the kept bytes are a true prefix
  // of the original.
  EXPECT_TRUE(std::equal(data.buffer, data.buffer + data.size, reinterpret_cast<const char*>(bytes.data())));
}

TEST(CompressData, BitStringTravelsAsByteString) {
  BITSTRING bits(64, true);
  ASSERT_TRUE(bits.PutBits(0x1234, 16));
  ASSERT_TRUE(CompressData(&bits, 1));
  // The expected length counts bytes, not bits: the 16 bits put in make 2 bytes.
  ASSERT_TRUE(DecompressData(&bits, 1, true, 2));
  EXPECT_EQ(Contents(bits), (Bytes{0x12, 0x34}));
}

}  // namespace
