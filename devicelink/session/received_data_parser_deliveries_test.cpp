// What reaches the application for each kind of received data: data type, bytes or parameter block, and the
// processor result for a receiver that takes or refuses it.
#include "devicelink/session/received_data_parser_deliveries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devicelink/handler/image_parameter_block.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/image/timage.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/strings/tstring.h"

namespace {

// Records one delivery. The parameter block holds bare pointers into buffers that end with the
// delivery, so the bytes behind them are copied into strings while the receiver runs; afterwards
// only the block's plain numbers and null checks are of use.
struct Received {
  int type = -1;
  std::string bytes;
  IMAGE_PARAMETER_BLOCK block;
  std::string imageData, bitmap, message;
  int answer = 1;

  // The returned function holds a pointer to this object, so the object must outlive it and stay
  // where it is. The answer is read at call time, which lets a test change it between deliveries.
  ReceivedDataReceiver Receiver() {
    return [this](int t, void* data, int size) {
      type = t;
      if (t == RECEIVED_DATA_IMAGE_PARAMETERS) {
        EXPECT_EQ(size, static_cast<int>(sizeof(IMAGE_PARAMETER_BLOCK)));
        std::memcpy(&block, data, sizeof block);
        imageData.assign(reinterpret_cast<char*>(block.m_pImageData), static_cast<std::size_t>(block.m_nImageDataSize));
        // The bitmap is optional, and a string cannot be assigned from a null pointer.
        if (block.m_pBitmap != nullptr)
          bitmap.assign(reinterpret_cast<char*>(block.m_pBitmap), static_cast<std::size_t>(block.m_nBitmapSize));
        message.assign(reinterpret_cast<char*>(block.m_pTaggedMessage),
                       static_cast<std::size_t>(block.m_nTaggedMessageSize));
      } else {
        bytes.assign(static_cast<char*>(data), static_cast<std::size_t>(size));
      }
      return answer;
    };
  }
};

TEST(ReceivedDataDeliveries, TextAndTheResultOfTheReceiver) {
  TSTRING text("scan\r\n", true, false);
  Received r;
  EXPECT_EQ(DeliverReceivedText(r.Receiver(), &text), kReceivedDataTaken);
  EXPECT_EQ(r.type, RECEIVED_DATA_TEXT);
  EXPECT_EQ(r.bytes, "scan\r\n");
  r.answer = 0;
  EXPECT_EQ(DeliverReceivedText(r.Receiver(), &text), kReceivedDataRefused);
  EXPECT_EQ(DeliverReceivedText(nullptr, &text), 0);  // no handler: the processor's result stands
}

TEST(ReceivedDataDeliveries, ImageAsTaggedMessageOrParameterBlock) {
  std::string pixels;
  // 24 distinct values from 0 to 230, so a swapped, lost or shifted pixel shows up in the
  // comparison.
  for (int i = 0; i < 6 * 4; ++i) pixels.push_back(static_cast<char>(i * 10));
  TIMAGE image(reinterpret_cast<const unsigned char*>(pixels.data()), 6, 4);

  Received asMessage;
  // Asking for bitmaps has no effect here: without parameter blocks the function returns the
  // message form before it looks at that flag.
  EXPECT_EQ(DeliverReceivedImage(asMessage.Receiver(), &image, false, true), kReceivedDataTaken);
  EXPECT_EQ(asMessage.type, RECEIVED_DATA_IMAGE_MESSAGE);
  // Parsing the delivered bytes back into an image shows that they are a complete message and not
  // just the pixels.
  TSTRING message(asMessage.bytes.data(), static_cast<unsigned>(asMessage.bytes.size()));
  TIMAGE back(&message);
  EXPECT_EQ(back.m_nWidth, 6);
  EXPECT_EQ(back.m_nHeight, 4);
  EXPECT_EQ(std::string(back.m_pImageData->buffer, back.m_pImageData->size), pixels);

  Received asBlock;
  EXPECT_EQ(DeliverReceivedImage(asBlock.Receiver(), &image, true, false), kReceivedDataTaken);
  EXPECT_EQ(asBlock.type, RECEIVED_DATA_IMAGE_PARAMETERS);
  EXPECT_EQ(asBlock.block.m_nBlockSize, static_cast<int32_t>(sizeof(IMAGE_PARAMETER_BLOCK)));
  EXPECT_EQ(asBlock.block.m_nWidth, 6);
  EXPECT_EQ(asBlock.block.m_nHeight, 4);
  // The edges are inclusive: 6 columns end at 5 and 4 rows end at 3.
  EXPECT_EQ(asBlock.block.m_nRight, 5);
  EXPECT_EQ(asBlock.block.m_nBottom, 3);
  EXPECT_EQ(asBlock.block.m_nFormat, TIMAGE_FORMAT_RAW_GREY);
  EXPECT_EQ(asBlock.imageData, pixels);
  // The block carries the same message, byte for byte, that the type 1 delivery handed over.
  EXPECT_EQ(asBlock.message, asMessage.bytes);
  EXPECT_EQ(asBlock.block.m_pBitmap, nullptr);

  Received withBitmap;
  DeliverReceivedImage(withBitmap.Receiver(), &image, true, true);
  // A bitmap file starts with the letters BM.
  EXPECT_EQ(withBitmap.bitmap.substr(0, 2), "BM");
}

TEST(ReceivedDataDeliveries, DecodedDataTextCountsItsZero) {
  Received r;
  TTAG_DECODE_RESULT narrow("DECRES", nullptr, nullptr, nullptr);
  narrow.SetDecodeResult("hello", 5, 2, "Q", "]Q1", false, false, false, false, 0, 0);
  EXPECT_EQ(DeliverDecodedData(r.Receiver(), &narrow), kReceivedDataTaken);
  const std::string expected = "\r\nDecoded data result:\r\nAIM ID: ]Q1\r\nTessaro ID: Q\r\nData:   hello\r\n";
  EXPECT_EQ(r.type, RECEIVED_DATA_TEXT);
  // The zero is added as a counted character, since a plain literal would end before it and the
  // comparison would miss the extra byte in the size.
  EXPECT_EQ(r.bytes, expected + std::string(1, '\0'));

  // The same five characters as 16-bit data must give the same bytes as the narrow result,
  // terminating zero included.
  TTAG_DECODE_RESULT wide("DECRES", nullptr, nullptr, nullptr);
  wide.SetDecodeResult(u"hello", 5, 2, "Q", "]Q1", false, false, false, 0, 0);
  Received w;
  DeliverDecodedData(w.Receiver(), &wide);
  EXPECT_EQ(w.bytes, r.bytes);
}

TEST(ReceivedDataDeliveries, FlashStoreTextGoesOnlyToThePlainCallback) {
  TTAG_READER_CODE tag("FLSSTO", nullptr, nullptr, nullptr);
  tag.SetPayload("code", 4);
  Received r;
  EXPECT_EQ(DeliverFlashStoreText(r.Receiver(), &tag), kReceivedDataTaken);
  EXPECT_EQ(r.type, RECEIVED_DATA_FLASH_STORE_TEXT);
  // SYN FE opens the frame, so the receiver gets the framed message and not the bare payload.
  EXPECT_EQ(r.bytes.substr(0, 2), "\x16\xFE");
  EXPECT_NE(r.bytes.find("FLSSTO"), std::string::npos);
  // Without a receiver this delivery is refused, while the text delivery above returns 0 in the
  // same case.
  EXPECT_EQ(DeliverFlashStoreText(nullptr, &tag), kReceivedDataRefused);
}

}  // namespace
