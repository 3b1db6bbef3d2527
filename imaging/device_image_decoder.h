// An image message the device sent, made into a document to show: the picture in grey, the message and the image in
// its own format kept for saving, and the picture written as the bitmap file an image window opens. Plain work on
// the bytes, so it runs on the thread that received them.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "imaging/image_processing.h"

class CDibDoc;
class DeviceLink;

struct DecodedDeviceMessage {
  std::shared_ptr<CDibDoc> document;     // null when the message held no picture
  std::vector<ImagingMessage> messages;  // what the user is told about a picture shown in part
};

// Decodes `message` and writes its picture to `bitmapFile`. While a preview runs, a picture shown in part is shown
// without a word. The sensor size a message without its own window is read at comes from `link` (the program's link
// when null). Throws std::runtime_error, with the text for the user, when the message cannot be held in memory or
// holds no picture that can be shown.
[[nodiscard]] DecodedDeviceMessage DecodeDeviceImage(const QByteArray& message, const QString& bitmapFile,
                                                     bool previewActive, DeviceLink* link = nullptr);
