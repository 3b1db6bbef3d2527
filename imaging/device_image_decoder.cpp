/*
 * Copies a raw device message into a BITSTRING, has CImageProcessing open it, and returns the
 * document together with the messages raised on the way.
 */
#include "imaging/device_image_decoder.h"

#include <stdexcept>

#include "devicelink/strings/bitstring.h"
#include "imaging/dib_doc.h"

DecodedDeviceMessage DecodeDeviceImage(const QByteArray& message, const QString& bitmapFile, bool previewActive,
                                       DeviceLink* link) {
  BITSTRING bits(0u, true);
  if (!bits.Copy(message.constData(), static_cast<unsigned>(message.size()))) {
    throw std::runtime_error("The image could not be held in memory.");
  }
  CImageProcessing processing(link);
  processing.m_bPreviewModeActive = previewActive;
  DecodedDeviceMessage decoded;
  decoded.document = processing.OpenImageFromDevice(&bits, bitmapFile);
  decoded.messages = processing.Messages();
  // Only a failure with a message throws, using the first text. Without one, a null document is
  // returned, so callers must check it.
  if (!decoded.document && !decoded.messages.empty()) {
    throw std::runtime_error(decoded.messages.front().text.toStdString());
  }
  return decoded;
}
