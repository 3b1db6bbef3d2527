// The terminal calls that pseudo-terminals cannot answer or cannot show (modem lines, output queue, flow control,
// framing), kept behind one small interface so that tests can stand in a fake port.
#pragma once

#include <termios.h>

#include <memory>

class CPortOperations {
 public:
  virtual ~CPortOperations() = default;

  // Raises the modem lines in setMask and lowers those in clearMask (TIOCM_RTS, TIOCM_DTR). False on failure.
  virtual bool SetModemLines(int fd, int setMask, int clearMask) = 0;

  // The modem lines now (TIOCM_CTS ...); -1 when the driver cannot say (a pseudo-terminal has none).
  virtual int ModemLines(int fd) = 0;

  // Bytes the driver still holds for output; -1 when it cannot say.
  virtual int OutputQueueCount(int fd) = 0;

  // 1 when CTS output flow control (CRTSCTS) is on, 0 when off, -1 when unreadable.
  virtual int CtsFlowControl(int fd) = 0;

  // The line settings (tcgetattr / tcsetattr). Setting succeeds when the terminal took everything it can do:
  // a driver with fixed framing (a pseudo-terminal keeps 8 data bits and no parity) refuses those bits alone.
  virtual bool GetAttributes(int fd, termios* tio) = 0;
  virtual bool SetAttributes(int fd, const termios& tio) = 0;
};

// The real terminal calls.
[[nodiscard]] std::unique_ptr<CPortOperations> MakeSystemPortOperations();
