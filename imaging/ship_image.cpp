/*
 * Sends part of a bitmap to the device in two stages: a text command that the device must
 * acknowledge, then one stream of header and compressed pixels. SendImageData brings the image and
 * rectangle into the form ShipKim works on, and ShipKim does the rest. Everything that can be
 * checked locally is done before the command goes out, so an unusable image never causes device
 * traffic. Failures pass through Fail, which leaves the reason in m_strResult.
 */
#include "imaging/ship_image.h"

#include <cstring>
#include <string>
#include <vector>

#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/strings/tstring.h"
#include "imaging/kim.h"
#include "model/device_link.h"
#include "services/application_settings.h"

namespace {

constexpr char kAck = 0x06;

// The device accepted the command when its answer ends in ACK before the terminator.
bool Accepted(const char* reply, int length) {
  // The length test keeps the index from going negative on an empty or one-byte answer. In
  // "imgput2N", ACK, "." the ACK is the last byte but one.
  return length >= 2 && reply[length - 2] == kAck;
}

}  // namespace

CShipImage::CShipImage(DeviceLink* link) : m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {}

QString CShipImage::SuccessTitle() {
  return CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_SHIP_IMAGE_TITLE"));
}

// Returns 0 so that a caller can store the reason and leave in one statement.
int CShipImage::Fail(const char* why) {
  m_strResult = QString::fromLatin1(why);
  return 0;
}

int CShipImage::SendImageData(CDib* image, QRect rectangle, int step, int bufferNumber) {
  if (image == nullptr) return Fail("No image to ship.");
  // QRect's right() is the last column; the shipper's edges lie just past the rectangle.
  const int left = rectangle.left(), top = rectangle.top();
  // For QRect(0, 0, 16, 8) this gives 16 and 8, where right() and bottom() would give 15 and 7.
  const int right = left + rectangle.width(), bottom = top + rectangle.height();
  if (auto* kim = dynamic_cast<CKim*>(image)) return ShipKim(kim, left, top, right, bottom, step, bufferNumber);
  CKim converted(image);
  return ShipKim(&converted, left, top, right, bottom, step, bufferNumber);
}

int CShipImage::ShipKim(CKim* image, int left, int top, int right, int bottom, int step, int bufferNumber) {
  m_strResult.clear();
  if (image == nullptr || !image->HasPixels()) return Fail("No image to ship.");
  std::vector<std::uint8_t> stream;
  // A compressed size of 0 means nothing can be sent. A negative buffer number would put a minus
  // sign into the command.
  if (image->GetCompressed(stream, left, top, right, bottom, step) == 0 || bufferNumber < 0)
    return Fail("The image or the rectangle cannot be shipped.");

  ImageTransferHeader header;
  header.depth = 8;
  header.coded = true;
  // Rounds up so that a last partial step still counts: 0 to 16 at step 3 gives 18 / 3 = 6
  // columns. The test of step avoids a division by zero.
  header.width = step > 0 ? (right + step - left - 1) / step : 0;
  header.height = step > 0 ? (bottom + step - top - 1) / step : 0;
  header.left = left;
  header.top = top;
  header.right = right;
  header.bottom = bottom;
  header.step = step;
  TSTRING headerText(0u, true);
  if (!AppendImageTransferHeader(&headerText, header)) return Fail("The image is too large to ship.");

  const std::string command = "imgput" + std::to_string(bufferNumber) + "N.";
  const DeviceLink::Answer answer = m_link.SendMenuCommand(QByteArray::fromStdString(command), false, false);
  if (!answer.ok || !Accepted(answer.bytes.constData(), static_cast<int>(answer.bytes.size())))
    return Fail("The device did not accept the image.");

  // The sizes are passed explicitly because the bytes may include zeros, which would end a C
  // string early.
  const QByteArray headerBytes(headerText.buffer, static_cast<qsizetype>(headerText.size));
  const QByteArray data(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
  switch (m_link.SendImageStream(headerBytes, data)) {
    case DeviceLink::StreamResult::Sent:
      break;
    case DeviceLink::StreamResult::NoPort:
      return Fail("The port is closed.");
    case DeviceLink::StreamResult::WriteFailed:
      return Fail("Writing to the device failed.");
  }
  m_strResult = CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_SHIP_IMAGE_SUCCESS"));
  return 1;
}
