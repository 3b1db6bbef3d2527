/*
 * Opens the slave end of a pseudo-terminal, puts it in raw mode with the requested framing and
 * rate, and offers writes and timed reads on it. If opening or configuring fails, the constructor
 * does not throw but leaves the object closed, so callers check IsOpen first. Reads wait in poll,
 * as the descriptor is non-blocking.
 */
#include "tests/devsim/test_slave_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

speed_t SpeedConstant(unsigned baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      // B0 tells Configure that the rate has no constant and must go through SetCustomBaud.
      return B0;
  }
}

}  // namespace

TestSlavePort::TestSlavePort(const std::string& path, unsigned baud, char parity, int dataBits, int stopBits) {
  m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd >= 0 && !Configure(baud, parity, dataBits, stopBits)) Close();
}

TestSlavePort::~TestSlavePort() {
  Close();
}

bool TestSlavePort::Configure(unsigned baud, char parity, int dataBits, int stopBits) {
  termios tio{};
  if (tcgetattr(m_fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  // tcgetattr returns what an earlier call set, so the framing bits are cleared first; two stop
  // bits would otherwise outlive a change to one.
  tio.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB);
  tio.c_cflag |= CLOCAL | CREAD;
  switch (parity) {
    case 'O':
      tio.c_cflag |= PARENB | PARODD;
      break;
    case 'E':
      tio.c_cflag |= PARENB;
      break;
    case 'M':
      // CMSPAR makes the parity bit constant: 1 with PARODD, 0 without.
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':
      tio.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  tio.c_cflag |= dataBits == 7 ? CS7 : dataBits == 6 ? CS6 : dataBits == 5 ? CS5 : CS8;
  if (stopBits == 2) tio.c_cflag |= CSTOPB;
  const speed_t speed = SpeedConstant(baud);
  if (speed != B0) cfsetspeed(&tio, speed);
  if (tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;
  // This comes after tcsetattr because SetCustomBaud reads the line's settings back and replaces
  // only the rate.
  return speed != B0 || SetCustomBaud(m_fd, baud);
}

bool TestSlavePort::Write(std::string_view bytes) {
  return write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string TestSlavePort::Read(std::size_t count, std::chrono::milliseconds timeout, ReadEnd* end) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  ReadEnd how = ReadEnd::Timeout;
  while (out.size() < count) {
    // Worked out anew each round, so partial reads and interrupted polls do not extend the
    // timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(m_fd, buffer, std::min(sizeof buffer, count - out.size()));
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno == EIO || (p.revents & POLLHUP)) {
      how = ReadEnd::HangUp;
      break;
    }
  }
  // Bytes that came before a timeout or hang-up are still returned; a count of 0 ends as Data.
  if (out.size() >= count) how = ReadEnd::Data;
  if (end) *end = how;
  return out;
}

void TestSlavePort::Close() {
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
}
