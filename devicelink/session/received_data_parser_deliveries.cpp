/*
 * Turns a received text, image, decode result or tagged message into one call of the application's
 * receiver and maps its answer to a processor result. Each delivery fills local buffers or points
 * into the caller's object, then goes through Hand, the one place that calls the receiver. The
 * pointers are therefore good only until the receiver returns, and a receiver that needs the bytes
 * later has to copy them.
 */
#include "devicelink/session/received_data_parser_deliveries.h"

#include <climits>

#include "devicelink/handler/image_block_conversions.h"
#include "devicelink/handler/image_parameter_block.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/image/timage.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/strings/tstring.h"

namespace {

// The receiver takes its size as an int, so a length above INT_MAX is refused instead of turning
// negative in the cast. Any non-zero answer counts as taken, a negative one too.
int Hand(const ReceivedDataReceiver& receiver, int type, void* data, unsigned size) {
  if (!receiver) return 0;
  if (size > static_cast<unsigned>(INT_MAX)) return kReceivedDataRefused;
  return receiver(type, data, static_cast<int>(size)) != 0 ? kReceivedDataTaken : kReceivedDataRefused;
}

}  // namespace

int DeliverReceivedText(const ReceivedDataReceiver& receiver, const TSTRING* text) {
  if (text == nullptr) return 0;
  return Hand(receiver, RECEIVED_DATA_TEXT, text->buffer, text->size);
}

int DeliverReceivedImage(const ReceivedDataReceiver& receiver, TTAG_IMAGE* image, bool parameterBlocks, bool bitmaps) {
  if (!receiver || image == nullptr) return 0;
  // Both forms carry the complete message, so it is built first, and a failure refuses the image
  // before the receiver is called.
  TSTRING message;
  if (!image->BuildTaggedMessage(&message, true)) return kReceivedDataRefused;
  if (!parameterBlocks) return Hand(receiver, RECEIVED_DATA_IMAGE_MESSAGE, message.buffer, message.size);

  IMAGE_PARAMETER_BLOCK block;
  CopyImageParameters(*image, &block);
  TSTRING* data = image->m_pImageData.get();
  if (data != nullptr && data->size > 0) {
    block.m_pImageData = reinterpret_cast<unsigned char*>(data->buffer);
    block.m_nImageDataSize = static_cast<int32_t>(data->size);
  }
  // Declared at function level because the block keeps only a pointer into it. A bitmap that
  // cannot be built is no failure: the block goes out without one.
  TSTRING bitmap;
  if (bitmaps && BuildBitmapFromMessage(&message, &bitmap) && bitmap.size > 0) {
    block.m_pBitmap = reinterpret_cast<unsigned char*>(bitmap.buffer);
    block.m_nBitmapSize = static_cast<int32_t>(bitmap.size);
  }
  block.m_pTaggedMessage = reinterpret_cast<unsigned char*>(message.buffer);
  block.m_nTaggedMessageSize = static_cast<int32_t>(message.size);
  return Hand(receiver, RECEIVED_DATA_IMAGE_PARAMETERS, &block, sizeof block);
}

int DeliverDecodedData(const ReceivedDataReceiver& receiver, TTAG_DECODE_RESULT* tag) {
  if (!receiver || tag == nullptr) return 0;
  TSTRING data;
  if (tag->Data() != nullptr) data.Copy(tag->Data()->buffer, tag->Data()->size);
  // Works on the local string, after the copy, and not on the tag's own data.
  if (tag->m_nWChar != 0) data.Narrow();
  TSTRING text;
  text.Append("\r\nDecoded data result:\r\nAIM ID: ");
  if (tag->m_pAid) text.Append(tag->m_pAid.get());
  text.Append("\r\nTessaro ID: ");
  if (tag->m_pCid) text.Append(tag->m_pCid.get());
  text.Append("\r\nData:   ");
  text.Append(&data);
  text.Append("\r\n");
  return Hand(receiver, RECEIVED_DATA_TEXT, text.buffer, text.size + 1);  // the zero after the text counts
}

int DeliverFlashStoreText(const ReceivedDataReceiver& plainCallback, TTAG* tag) {
  if (!plainCallback || tag == nullptr) return kReceivedDataRefused;
  TSTRING message;
  if (!tag->BuildTaggedMessage(&message, true)) return kReceivedDataRefused;
  return Hand(plainCallback, RECEIVED_DATA_FLASH_STORE_TEXT, message.buffer, message.size);
}
