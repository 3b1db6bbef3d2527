// The main window's direct use of the session's port, beside the device link's request queue: the communication
// handler lent by the worker while this thread uses it, the pause while a connection is taken down and set up again,
// and port names as the device link takes them.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "model/device_link.h"

class CCommunicationHandler;

namespace port_access {

// The communication handler of the session; the worker keeps off the port while an object of this class lives.
class PortAccess {
 public:
  // None: the program's link.
  explicit PortAccess(DeviceLink* link = nullptr);
  [[nodiscard]] CCommunicationHandler* Comm() const { return m_comm; }
  // The handler when its port is open, else none.
  [[nodiscard]] CCommunicationHandler* OpenComm() const;

 private:
  CCommunicationHandler* m_comm = nullptr;
  std::unique_ptr<DeviceLink::PortLoan> m_loan;
};

// Waits without letting the user act in between; nothing for 0 ms or less.
void PauseWithoutUserInput(int ms);

// A text as the device link's 16-bit port names take it.
[[nodiscard]] std::u16string Wide(const QString& text);

}  // namespace port_access
