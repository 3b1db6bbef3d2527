// Image parameter blocks to and from tagged images and formatted data, with the host's buffers never overrun.
#include "devicelink/handler/image_block_conversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "devicelink/image/bmp_codec.h"
#include "devicelink/image/timage.h"
#include "devicelink/strings/tstring.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A width of 12 is not a multiple of 8, so a packed one-bit row ends in a partly used byte: (12 +
// 7) / 8 = 2 bytes per row, 12 bytes for the six rows, against 72 bytes of grey.
constexpr int kWidth = 12;
constexpr int kHeight = 6;

// Two grey levels in blocks, so that the binary formats keep every pixel.
Bytes TwoLevelPicture() {
  // Blocks are 3 columns wide and 2 rows high. Row 0 reads 0 0 0 255 255 255 and so on, and row 2
  // starts with 255, so swapped or shifted rows and columns show up in a comparison.
  Bytes p(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p[y * kWidth + x] = ((x / 3 + y / 2) % 2) != 0 ? 255 : 0;
  return p;
}

// A valid block over the caller's pixels, which the other tests alter one field at a time. The
// block borrows the vector's storage, so the vector must outlive it and must not be resized. The
// window fits the size: (11 - 0 - 0 + 1) / 1 = 12 columns. Fields not set here keep the block's
// own defaults.
IMAGE_PARAMETER_BLOCK RawBlock(Bytes& pixels) {
  IMAGE_PARAMETER_BLOCK block;
  block.m_nRight = kWidth - 1;
  block.m_nBottom = kHeight - 1;
  block.m_nDepth = 8;
  block.m_nSubsample = 1;
  block.m_nFormat = TIMAGE_FORMAT_RAW_GREY;
  block.m_nJpegQuality = 90;
  block.m_nWidth = kWidth;
  block.m_nHeight = kHeight;
  block.m_pImageData = pixels.data();
  block.m_nImageDataSize = static_cast<int32_t>(pixels.size());
  return block;
}

// A copy is needed because a converted block points into the thread's shared result buffer, which
// the next conversion overwrites.
Bytes DataOf(const IMAGE_PARAMETER_BLOCK& block) {
  return Bytes(block.m_pImageData, block.m_pImageData + block.m_nImageDataSize);
}

TEST(ImageBlockConversions, BuildAndParseRoundTripThroughTheHostsBuffers) {
  Bytes pixels = TwoLevelPicture();
  IMAGE_PARAMETER_BLOCK source = RawBlock(pixels);
  source.m_nLeft = 4;  // a window that is not at the origin, with a margin and a subsample
  // The margin is taken off both sides and the rest divided by the subsample: right is 29, so (29
  // - 4 - 2 + 1) / 2 = 12 columns. Bottom is 23, so (23 - 10 - 2 + 1) / 2 = 6 rows.
  // BuildTaggedImage refuses the block if either result differs from its width or height.
  source.m_nRight = 4 + 2 * kWidth + 2 - 1;
  source.m_nTop = 10;
  source.m_nBottom = 10 + 2 * kHeight + 2 - 1;
  source.m_nMargin = 1;
  source.m_nSubsample = 2;
  // The filler byte makes a write past the end of the message visible.
  Bytes message(4096, 0xEE);
  source.m_pTaggedMessage = message.data();
  source.m_nTaggedMessageSize = static_cast<int32_t>(message.size());
  ASSERT_TRUE(BuildTaggedImage(&source));
  ASSERT_GT(source.m_nTaggedMessageSize, kWidth * kHeight);
  EXPECT_EQ(message[0], 0x16);  // framed: SYN 0xFE
  EXPECT_EQ(message[1], 0xFE);
  // The size field now holds the length written, so this index is the first byte after the
  // message.
  EXPECT_EQ(message[source.m_nTaggedMessageSize], 0xEE);

  // The image buffer has exactly the 72 bytes needed, which checks that a room equal to the length
  // is accepted.
  Bytes image(kWidth * kHeight, 0), bitmap(4096, 0);
  IMAGE_PARAMETER_BLOCK parsed;
  parsed.m_pTaggedMessage = message.data();
  // The parser needs the message's real length, not the 4096 bytes of room.
  parsed.m_nTaggedMessageSize = source.m_nTaggedMessageSize;
  parsed.m_pImageData = image.data();
  parsed.m_nImageDataSize = static_cast<int32_t>(image.size());
  parsed.m_pBitmap = bitmap.data();
  parsed.m_nBitmapSize = static_cast<int32_t>(bitmap.size());
  ASSERT_TRUE(ParseTaggedImage(&parsed, true));
  EXPECT_EQ(parsed.m_nLeft, 4);
  EXPECT_EQ(parsed.m_nRight, source.m_nRight);
  EXPECT_EQ(parsed.m_nTop, 10);
  EXPECT_EQ(parsed.m_nBottom, source.m_nBottom);
  EXPECT_EQ(parsed.m_nMargin, 1);
  EXPECT_EQ(parsed.m_nSubsample, 2);
  EXPECT_EQ(parsed.m_nDepth, 8);
  EXPECT_EQ(parsed.m_nFormat, TIMAGE_FORMAT_RAW_GREY);
  EXPECT_EQ(parsed.m_nJpegQuality, 90);
  EXPECT_EQ(parsed.m_nWidth, kWidth);
  EXPECT_EQ(parsed.m_nHeight, kHeight);
  EXPECT_EQ(DataOf(parsed), pixels);

  // The bitmap form is a BMP file of the same picture.
  TSTRING file(reinterpret_cast<const char*>(bitmap.data()), static_cast<unsigned>(parsed.m_nBitmapSize));
  TSTRING decoded;
  int width = 0, height = 0, bits = 0;
  ASSERT_TRUE(ReadBMP(&file, &decoded, &width, &height, &bits));
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(Bytes(decoded.buffer, decoded.buffer + decoded.size), pixels);

  // Without a bitmap the bitmap size says that none was written.
  parsed.m_nImageDataSize = static_cast<int32_t>(image.size());
  ASSERT_TRUE(ParseTaggedImage(&parsed, false));
  EXPECT_EQ(parsed.m_nBitmapSize, 0);
}

// Covers a parse that asks for both the pixels and the bitmap. If both were read from one buffer,
// unescaping it for the first would leave bare 1B 04 bytes that the second could take for an
// escape, losing a pixel.
TEST(ImageBlockConversions, EscapedRawFormKeepsItsPixelsInTheBitmapToo) {
  // An unframed protocol-1 message: escape and end bytes inside the pixels are escaped, and an end byte closes it.
  const std::string pixels = "\x1B\x04\x40\x1B";
  // The window gives 4 columns and 1 row, so format 5 must yield exactly 4 bytes after unescaping.
  std::string message = "IMGSHP1P0L3R0T0B5F\x1D";
  // The four pixels become seven bytes: 1B to 1B 1B, 04 to 1B 04, 40 unchanged, 1B to 1B 1B. The
  // last 04 stands alone and is the end byte.
  message += "\x1B\x1B\x1B\x04\x40\x1B\x1B\x04";
  Bytes bytes(message.begin(), message.end());
  Bytes image(16), bitmap(4096);
  IMAGE_PARAMETER_BLOCK block;
  block.m_pTaggedMessage = bytes.data();
  block.m_nTaggedMessageSize = static_cast<int32_t>(bytes.size());
  block.m_pImageData = image.data();
  block.m_nImageDataSize = static_cast<int32_t>(image.size());
  block.m_pBitmap = bitmap.data();
  block.m_nBitmapSize = static_cast<int32_t>(bitmap.size());
  ASSERT_TRUE(ParseTaggedImage(&block, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data()), static_cast<std::size_t>(block.m_nImageDataSize)),
            pixels);
  EXPECT_EQ(bytes, Bytes(message.begin(), message.end()));  // the host's message is only read
  TSTRING file(reinterpret_cast<const char*>(bitmap.data()), static_cast<unsigned>(block.m_nBitmapSize));
  TSTRING decoded;
  int width = 0, height = 0, bits = 0;
  ASSERT_TRUE(ReadBMP(&file, &decoded, &width, &height, &bits));
  EXPECT_EQ(std::string(decoded.buffer, decoded.size), pixels);
}

TEST(ImageBlockConversions, TooSmallBuffersAreNotWrittenAndLearnTheLengthNeeded) {
  Bytes pixels = TwoLevelPicture();
  IMAGE_PARAMETER_BLOCK block = RawBlock(pixels);
  block.m_pTaggedMessage = nullptr;  // asking for the length
  block.m_nTaggedMessageSize = 0;
  ASSERT_FALSE(BuildTaggedImage(&block));
  const int32_t needed = block.m_nTaggedMessageSize;
  ASSERT_GT(needed, kWidth * kHeight);

  // The buffer really has the full length while the block claims one byte less, so even a write of
  // the whole message would stay inside the vector and be seen by the comparison.
  Bytes shortMessage(static_cast<std::size_t>(needed), 0xEE);
  block.m_pTaggedMessage = shortMessage.data();
  block.m_nTaggedMessageSize = needed - 1;
  EXPECT_FALSE(BuildTaggedImage(&block));
  EXPECT_EQ(block.m_nTaggedMessageSize, needed);
  EXPECT_EQ(shortMessage, Bytes(static_cast<std::size_t>(needed), 0xEE));
  // The refused call left the needed length in the size field, which is also the true room here,
  // so the retry needs no other change.
  ASSERT_TRUE(BuildTaggedImage(&block));  // now the size field holds the room
  EXPECT_EQ(block.m_nTaggedMessageSize, needed);

  // Parsing into a short image buffer, or a short bitmap buffer, writes neither and keeps the parameters.
  Bytes image(kWidth * kHeight - 1, 0xEE), bitmap(4096, 0xEE);
  IMAGE_PARAMETER_BLOCK parsed;
  parsed.m_pTaggedMessage = shortMessage.data();
  parsed.m_nTaggedMessageSize = needed;
  parsed.m_pImageData = image.data();
  parsed.m_nImageDataSize = static_cast<int32_t>(image.size());
  parsed.m_pBitmap = bitmap.data();
  // Only 10 bytes are claimed of the 4096 present, so both outputs are too small in the same call.
  parsed.m_nBitmapSize = 10;
  EXPECT_FALSE(ParseTaggedImage(&parsed, true));
  // Both lengths are learned from one refusal, because the bitmap's room is checked even after the
  // image's has failed.
  EXPECT_EQ(parsed.m_nImageDataSize, kWidth * kHeight);
  // A BMP file starts with a 14-byte file header and a 40-byte information header, so one with
  // pixels is longer than 54 bytes.
  EXPECT_GT(parsed.m_nBitmapSize, 54);
  // The parameters are copied only after both room checks pass, so the width keeps its initial 0.
  EXPECT_EQ(parsed.m_nWidth, 0);
  EXPECT_EQ(image, Bytes(kWidth * kHeight - 1, 0xEE));
  EXPECT_EQ(bitmap, Bytes(4096, 0xEE));
}

TEST(ImageBlockConversions, RefusesBlocksThatDoNotDescribeTheirImage) {
  struct Case {
    int row;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(IMAGE_PARAMETER_BLOCK*);
  };
  // Each row spoils one field of a block that would otherwise build. Row 2 offers 71 bytes where
  // 12 x 6 = 72 are implied, row 5 gives a window of 11 - 12 + 1 = 0 columns, and row 8 has a null
  // pointer with a size that is still 72.
  const Case cases[] = {
      {0, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nBlockSize = 72; }},
      {1, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nWidth = kWidth + 1; }},      // not what the window gives
      {2, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nImageDataSize -= 1; }},      // raw grey of the wrong length
      {3, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nDepth = 4; }},               // only 1 and 8
      {4, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nFormat = 12; }},             // out of range
      {5, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nLeft = b->m_nRight + 1; }},  // inverted window
      {6, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nImageDataSize = -5; }},
      {7, [](IMAGE_PARAMETER_BLOCK* b) { b->m_nTaggedMessageSize = -1; }},
      {8, [](IMAGE_PARAMETER_BLOCK* b) { b->m_pImageData = nullptr; }},
  };
  // The block is made anew for each row, so one change cannot hide behind another.
  for (const Case& c : cases) {
    Bytes pixels = TwoLevelPicture();
    Bytes message(4096, 0xEE);
    IMAGE_PARAMETER_BLOCK block = RawBlock(pixels);
    block.m_pTaggedMessage = message.data();
    block.m_nTaggedMessageSize = static_cast<int32_t>(message.size());
    c.change(&block);
    EXPECT_FALSE(BuildTaggedImage(&block)) << "row " << c.row;
    EXPECT_EQ(message, Bytes(4096, 0xEE)) << "row " << c.row;
  }
  EXPECT_FALSE(BuildTaggedImage(nullptr));
  EXPECT_FALSE(ParseTaggedImage(nullptr, false));
  EXPECT_FALSE(FormatImageData(nullptr));
  EXPECT_FALSE(UnformatImageData(nullptr));
}

TEST(ImageBlockConversions, DamagedMessagesFromTheDeviceAreRefused) {
  Bytes pixels = TwoLevelPicture();
  IMAGE_PARAMETER_BLOCK source = RawBlock(pixels);
  Bytes message(4096);
  source.m_pTaggedMessage = message.data();
  source.m_nTaggedMessageSize = static_cast<int32_t>(message.size());
  ASSERT_TRUE(BuildTaggedImage(&source));
  const int32_t whole = source.m_nTaggedMessageSize;

  // A raw image whose header announces more columns than its window holds.
  std::string raw = "]!!)8bU(0099000200000000000100010001";
  raw += std::string(4, 'x');
  Bytes rawBytes(raw.begin(), raw.end());

  // A whole frame whose grey pixels fall short of its window.
  TIMAGE cut(pixels.data(), kWidth, kHeight);
  // The frame is built after the cut, so its header agrees with its contents. What gives it away
  // is the data length: 69 bytes where the window needs 72.
  cut.m_pImageData->SetSize(kWidth * kHeight - 3);
  TSTRING cutMessage;
  ASSERT_TRUE(cut.BuildTaggedMessage(&cutMessage, true));
  Bytes shortData(cutMessage.buffer, cutMessage.buffer + cutMessage.size);

  struct Case {
    int row;
    unsigned char* data;
    int32_t size;
  };
  // Rows 0 and 1 still begin with the two frame bytes, so the frame header check must reject them.
  // Row 4 has a valid pointer but no bytes, and row 5 claims bytes behind a null pointer.
  const Case cases[] = {{0, message.data(), whole - 20},  // cut short
                        {1, message.data(), 5},
                        {2, rawBytes.data(), static_cast<int32_t>(rawBytes.size())},
                        {3, shortData.data(), static_cast<int32_t>(shortData.size())},
                        {4, message.data(), 0},
                        {5, nullptr, 10}};
  for (const Case& c : cases) {
    Bytes image(kWidth * kHeight, 0xEE);
    IMAGE_PARAMETER_BLOCK parsed;
    parsed.m_pTaggedMessage = c.data;
    parsed.m_nTaggedMessageSize = c.size;
    parsed.m_pImageData = image.data();
    parsed.m_nImageDataSize = static_cast<int32_t>(image.size());
    EXPECT_FALSE(ParseTaggedImage(&parsed, false)) << "row " << c.row;
    // Zero is the value the fresh block started with, so the refusal has left the parameters
    // alone.
    EXPECT_EQ(parsed.m_nWidth, 0) << "row " << c.row;
    EXPECT_EQ(image, Bytes(kWidth * kHeight, 0xEE)) << "row " << c.row;
  }
}

TEST(ImageBlockConversions, EveryFormatAndBackToGrey) {
  struct Case {
    int format;
    int depth;
    int tolerance;  // largest pixel difference after the round trip
  };
  // Formats 0 to 9 are all covered, with 0 and 8 at both depths. A tolerance of 0 demands exact
  // pixels; only format 0 at depth 8 and format 6 may differ.
  const Case cases[] = {{0, 1, 0}, {0, 8, 17}, {1, 8, 0}, {2, 8, 0}, {3, 8, 0}, {4, 8, 0},
                        {5, 8, 0}, {6, 8, 40}, {7, 8, 0}, {8, 1, 0}, {8, 8, 0}, {9, 8, 0}};
  for (const Case& c : cases) {
    Bytes pixels = TwoLevelPicture();
    const Bytes original = pixels;
    IMAGE_PARAMETER_BLOCK block = RawBlock(pixels);
    block.m_nFormat = c.format;
    block.m_nDepth = c.depth;
    ASSERT_TRUE(FormatImageData(&block)) << "format " << c.format << " depth " << c.depth;
    EXPECT_EQ(pixels, original) << "the host's buffer is left as it was";
    EXPECT_EQ(block.m_nFormat, c.format);
    // Taken before UnformatImageData, which reuses the buffer the block points at.
    const Bytes formatted = DataOf(block);

    // The input is now the thread's own result buffer. This works because the data is copied into
    // an image object before the new result replaces it.
    ASSERT_TRUE(UnformatImageData(&block)) << "format " << c.format << " depth " << c.depth;
    EXPECT_EQ(block.m_nFormat, c.format);
    EXPECT_EQ(block.m_nWidth, kWidth);
    EXPECT_EQ(block.m_nHeight, kHeight);
    const Bytes grey = DataOf(block);
    // Stops the test on a wrong length, since the loop below indexes both vectors by the grey
    // size.
    ASSERT_EQ(grey.size(), original.size()) << "format " << c.format;
    int worst = 0;
    for (std::size_t i = 0; i < grey.size(); ++i) worst = std::max(worst, std::abs(grey[i] - original[i]));
    EXPECT_LE(worst, c.tolerance) << "format " << c.format << " depth " << c.depth;

    // The format is kept, so the grey data goes back to the same form.
    ASSERT_TRUE(FormatImageData(&block));
    // Where the grey values may have changed, formatting them again need not give the same bytes,
    // so only exact formats are compared.
    if (c.tolerance == 0) {
      EXPECT_EQ(DataOf(block), formatted) << "format " << c.format;
    }
  }
}

TEST(ImageBlockConversions, ConversionsRefuseDataThatDoesNotMatchTheBlock) {
  Bytes pixels = TwoLevelPicture();
  IMAGE_PARAMETER_BLOCK block = RawBlock(pixels);
  block.m_nFormat = TIMAGE_FORMAT_TIFF_GREY;
  block.m_nImageDataSize -= 1;  // not width x height
  EXPECT_FALSE(FormatImageData(&block));
  // The block is pointed at a converted buffer only on success, so after a refusal it still refers
  // to the host's pixels.
  EXPECT_EQ(block.m_pImageData, pixels.data());

  block = RawBlock(pixels);
  block.m_nFormat = TIMAGE_FORMAT_TIFF_GREY;
  ASSERT_TRUE(FormatImageData(&block));
  // The block now says 14 columns while the formatted data was made with 12.
  block.m_nWidth = kWidth + 2;  // a file of another size than the block says
  EXPECT_FALSE(UnformatImageData(&block));

  // A fresh block is needed because the last one points at converted data and has a false width.
  block = RawBlock(pixels);
  block.m_nFormat = 10;
  EXPECT_FALSE(FormatImageData(&block));
  EXPECT_FALSE(UnformatImageData(&block));
  // The refused calls above left the block on its 72 grey bytes, so these are what the decoder is
  // given.
  block.m_nFormat = TIMAGE_FORMAT_JPEG;  // grey bytes are no JPEG stream
  EXPECT_FALSE(UnformatImageData(&block));
}

}  // namespace
