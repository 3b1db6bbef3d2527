#include "imaging/ship_image.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/strings/tstring.h"
#include "imaging/kim.h"
#include "services/application_settings.h"

namespace {

constexpr char kAck = 0x06;

// The device accepted the command when its answer ends in ACK before the terminator.
bool Accepted(const char* reply, int length) {
  return length >= 2 && reply[length - 2] == kAck;
}

}  // namespace

QString CShipImage::SuccessTitle() {
  return CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_SHIP_IMAGE_TITLE"));
}

int CShipImage::Fail(const char* why) {
  m_strResult = QString::fromLatin1(why);
  return 0;
}

int CShipImage::SendImageData(CDib* image, QRect rectangle, int step, int bufferNumber) {
  if (image == nullptr) return Fail("No image to ship.");
  // QRect's right() is the last column; the shipper's edges lie just past the rectangle.
  const int left = rectangle.left(), top = rectangle.top();
  const int right = left + rectangle.width(), bottom = top + rectangle.height();
  if (auto* kim = dynamic_cast<CKim*>(image)) return ShipKim(kim, left, top, right, bottom, step, bufferNumber);
  CKim converted(image);
  return ShipKim(&converted, left, top, right, bottom, step, bufferNumber);
}

int CShipImage::ShipKim(CKim* image, int left, int top, int right, int bottom, int step, int bufferNumber) {
  m_strResult.clear();
  if (image == nullptr || !image->HasPixels()) return Fail("No image to ship.");
  std::vector<std::uint8_t> stream;
  if (image->GetCompressed(stream, left, top, right, bottom, step) == 0 || bufferNumber < 0)
    return Fail("The image or the rectangle cannot be shipped.");

  ImageTransferHeader header;
  header.depth = 8;
  header.coded = true;
  header.width = step > 0 ? (right + step - left - 1) / step : 0;
  header.height = step > 0 ? (bottom + step - top - 1) / step : 0;
  header.left = left;
  header.top = top;
  header.right = right;
  header.bottom = bottom;
  header.step = step;
  TSTRING headerText(0u, true);
  if (!AppendImageTransferHeader(&headerText, header)) return Fail("The image is too large to ship.");
  TSTRING data(reinterpret_cast<const char*>(stream.data()), static_cast<unsigned>(stream.size()));
  if (data.size != stream.size()) return Fail("Out of memory.");

  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  const std::string command = "imgput" + std::to_string(bufferNumber) + "N.";
  char reply[kReplyCapacity] = {};
  int replyLength = 0;
  if (!handler->SendMenuCommandWithResponse(command.c_str(), reply, &replyLength, kReplyCapacity, false, false) ||
      !Accepted(reply, replyLength))
    return Fail("The device did not accept the image.");

  CCommunicationHandler* port = handler->GetCommunicationHandler();
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  if (port == nullptr || session == nullptr) return Fail("The port is closed.");
  const int count = static_cast<int>(data.size);
  // The worker stays off the port while the image goes out byte by byte.
  std::unique_ptr<CDeviceHandler::PortLoan> loan;
  if (handler->IsThreaded()) loan = std::make_unique<CDeviceHandler::PortLoan>(handler);
  session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_BEGINS, 0, 0, count);
  // A failed write ends the transfer for the progress display as well.
  auto failed = [&](int position) {
    session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_ENDS, 0, position, count);
    return Fail("Writing to the device failed.");
  };
  if (port->WriteString(&headerText) == 0) return failed(0);
  for (int i = 0; i < count; ++i) {
    session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_PROGRESS, 1, i, count);
    if (port->Write(&data, i, 1, true) == 0) return failed(i);
  }
  session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_ENDS, 1, count, count);
  m_strResult = CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_SHIP_IMAGE_SUCCESS"));
  return 1;
}
