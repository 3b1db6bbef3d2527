// Direct use of the session's port beside the device link's request queue, by the port-settings panel: the
// communication handler lent by the worker while this thread uses it; and the pause while the device connection takes
// a connection down and sets it up again.
#pragma once

#include <memory>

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

}  // namespace port_access
