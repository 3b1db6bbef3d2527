/*
 * Puts the port interface straight onto ioctl and termios calls. It keeps no state and neither
 * opens nor closes the descriptor, which stays the caller's. Failed queries give -1, and failed
 * changes give false.
 */
#include "devicelink/serial/port_operations.h"

#include <sys/ioctl.h>

#include <termios.h>
#include <cerrno>

namespace {

class CSystemPortOperations final : public CPortOperations {
 public:
  bool SetModemLines(int fd, int setMask, int clearMask) override {
    bool ok = true;
    // The ioctl stands before "&& ok" so that the lines in clearMask are still lowered after a
    // failed raise. A zero mask makes no call and counts as success.
    if (setMask != 0) ok = ioctl(fd, TIOCMBIS, &setMask) == 0 && ok;
    if (clearMask != 0) ok = ioctl(fd, TIOCMBIC, &clearMask) == 0 && ok;
    return ok;
  }

  int ModemLines(int fd) override {
    int lines = 0;
    return ioctl(fd, TIOCMGET, &lines) == 0 ? lines : -1;
  }

  int OutputQueueCount(int fd) override {
    int count = 0;
    return ioctl(fd, TIOCOUTQ, &count) == 0 ? count : -1;
  }

  int CtsFlowControl(int fd) override {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return -1;
    return (tio.c_cflag & CRTSCTS) != 0 ? 1 : 0;
  }

  bool GetAttributes(int fd, termios* tio) override { return tcgetattr(fd, tio) == 0; }

  bool SetAttributes(int fd, const termios& wanted) override {
    if (tcsetattr(fd, TCSANOW, &wanted) == 0) return true;
    // The kernel refuses a request of which it could apply nothing; accept it when only the driver's fixed
    // framing differs, as older kernels did.
    termios now{};
    // errno is tested first because tcgetattr may overwrite it.
    if (errno != EINVAL || tcgetattr(fd, &now) != 0) return false;
    constexpr tcflag_t kFixedFraming = CSIZE | PARENB;
    // Asking for 7 data bits with even parity passes on a terminal fixed at 8 and none, provided
    // the rest matches. Stop bits and PARODD lie outside the mask and must still agree.
    return now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag &&
           (now.c_cflag & ~kFixedFraming) == (wanted.c_cflag & ~kFixedFraming) && now.c_cc[VMIN] == wanted.c_cc[VMIN] &&
           now.c_cc[VTIME] == wanted.c_cc[VTIME];
  }
};

}  // namespace

std::unique_ptr<CPortOperations> MakeSystemPortOperations() {
  return std::make_unique<CSystemPortOperations>();
}
