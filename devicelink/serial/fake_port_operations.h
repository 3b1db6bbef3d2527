// Test helper: a port whose modem lines, output queue and flow-control setting are plain fields. Line settings are
// passed on to the real terminal and kept as asked, so a test sees the framing that a pseudo-terminal drops.
#pragma once

#include <sys/ioctl.h>

#include <atomic>
#include <memory>

#include "devicelink/serial/port_operations.h"

struct FakePortState {
  std::atomic<int> outputQueue{0};
  std::atomic<int> drainPerQuery{0};  // bytes the fake "sends" between two queries
  std::atomic<int> cts{0};            // 1 on, 0 off, -1 unreadable
  std::atomic<bool> failLines{false};
  std::atomic<bool> rts{false};
  std::atomic<bool> dtr{true};
  std::atomic<int> lineCalls{0};
  std::atomic<int> lines{0};  // what the modem lines read as (TIOCM_CTS ...); -1 unreadable
  bool haveAttributes = false;
  termios attributes{};  // the last settings asked for
};

class FakePortOperations final : public CPortOperations {
 public:
  explicit FakePortOperations(FakePortState* state) : m_state(state) {}

  bool SetModemLines(int, int setMask, int clearMask) override {
    ++m_state->lineCalls;
    if (m_state->failLines) return false;
    if ((setMask & TIOCM_RTS) != 0) m_state->rts = true;
    if ((clearMask & TIOCM_RTS) != 0) m_state->rts = false;
    if ((setMask & TIOCM_DTR) != 0) m_state->dtr = true;
    if ((clearMask & TIOCM_DTR) != 0) m_state->dtr = false;
    return true;
  }

  int ModemLines(int) override { return m_state->lines; }

  int OutputQueueCount(int) override {
    const int now = m_state->outputQueue;
    const int drained = now - m_state->drainPerQuery;
    m_state->outputQueue = drained > 0 ? drained : 0;
    return now;
  }

  int CtsFlowControl(int) override { return m_state->cts; }

  bool GetAttributes(int fd, termios* tio) override {
    if (!m_state->haveAttributes) return m_real->GetAttributes(fd, tio);
    *tio = m_state->attributes;
    return true;
  }

  bool SetAttributes(int fd, const termios& tio) override {
    m_state->attributes = tio;
    m_state->haveAttributes = true;
    return m_real->SetAttributes(fd, tio);
  }

 private:
  FakePortState* m_state;
  std::unique_ptr<CPortOperations> m_real = MakeSystemPortOperations();
};
