#include "model/device_link.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "devicelink/handler/device_handler.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/winutil/win_util.h"

namespace {

// The first room given to an answer; a whole-table answer of the largest product is far below it.
constexpr int kFirstRoom = 64 * 1024;

}  // namespace

FacadeDeviceLink& FacadeDeviceLink::Instance() {
  static FacadeDeviceLink link;
  return link;
}

bool FacadeDeviceLink::OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) {
  const std::u16string wide = port.toStdU16String();
  int found = 0;
  const int result = CDeviceHandler::GetInstance()->OpenReaderSessionAndIdentifyDevice(
      true, wide.c_str(), baud, framing.constData(), nullptr, true, true, &found);
  if (result != 1) return false;
  if (baudOut != nullptr) *baudOut = found;
  return true;
}

void FacadeDeviceLink::CloseReaderSession() {
  CDeviceHandler::GetInstance()->CloseReaderSession();
}

void FacadeDeviceLink::CloseDevice() {
  CDeviceHandler::GetInstance()->CloseDevice();
}

bool FacadeDeviceLink::IsDeviceConnected() {
  return CDeviceHandler::GetInstance()->IsDeviceConnected() == 1;
}

std::optional<QByteArray> FacadeDeviceLink::QueryMenu(const QByteArray& tag) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // A query only asks, so an answer too long for the room is asked for again with more room.
  for (int room = std::max<int>(static_cast<int>(m_room.size()), 256);; room *= 2) {
    if (m_room.size() < room) m_room.resize(room);
    int length = 0;
    if (handler->QueryMenu(tag.constData(), m_room.data(), &length, room, 0) != 1) return std::nullopt;
    if (!handler->WasLastReplyTruncated()) return QByteArray(m_room.constData(), length);
    if (room >= kMaxAnswer) return std::nullopt;
  }
}

DeviceLink::Answer FacadeDeviceLink::SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // A write's answer echoes what was sent, so room for the command twice over takes it whole.
  int room = std::max<int>({static_cast<int>(m_room.size()), kFirstRoom, 2 * static_cast<int>(command.size()) + 64});
  Answer answer;
  for (;; room *= 2) {
    if (m_room.size() < room) m_room.resize(room);
    int length = 0;
    answer.ok =
        handler->SendMenuCommandWithResponse(command.constData(), m_room.data(), &length, room, false, sliding) == 1;
    answer.bytes = QByteArray(m_room.constData(), length);
    answer.cut = handler->WasLastReplyTruncated();
    if (!answer.cut || !repeatable || room >= kMaxAnswer) return answer;
  }
}

void FacadeDeviceLink::WaitAndPurgeInput(int ms) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  CCommunicationHandler* port = handler->GetCommunicationHandler();
  if (port == nullptr) return;
  // The worker must not take what arrives meanwhile for data the device sent on its own; the wait serves the
  // windows, and what came is discarded at its end.
  if (handler->IsSessionOpen() && handler->IsThreaded()) {
    CDeviceHandler::PortLoan loan(handler);
    Pause(ms);
    port->WaitAndPurgeInput(0);
  } else {
    Pause(ms);
    port->WaitAndPurgeInput(0);
  }
}

void FacadeDeviceLink::RequestImageSensorSize() {
  int width = 0;
  int height = 0;
  CDeviceHandler::GetInstance()->GetImageSensorSize(&width, &height);
}

void FacadeDeviceLink::Pause(int ms) {
  if (ms <= 0) return;
  // On the user-interface thread the windows keep being served while the device settles.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  constexpr auto kSlice = std::chrono::milliseconds(10);
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    PumpMessagesCheckEscape();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
  }
}
