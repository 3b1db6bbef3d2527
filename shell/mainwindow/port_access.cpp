/*
 * Borrows the session's port from the device link for an object's lifetime, and waits in a nested
 * event loop.
 */
#include "shell/mainwindow/port_access.h"

#include <QEventLoop>
#include <QTimer>

#include "devicelink/serial/communication_handler.h"

namespace port_access {

PortAccess::PortAccess(DeviceLink* link) {
  DeviceLink& device = link != nullptr ? *link : FacadeDeviceLink::Instance();
  m_comm = device.Port();
  m_loan = device.LendPort();
}

CCommunicationHandler* PortAccess::OpenComm() const {
  return m_comm != nullptr && m_comm->IsOpen() != 0 ? m_comm : nullptr;
}

// Timers and other non-input events still run during the wait, so callers can be re-entered.
void PauseWithoutUserInput(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace port_access
