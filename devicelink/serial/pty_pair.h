// Test and benchmark helper: a pseudo-terminal pair. The master side plays the device; the slave path is the
// "serial port" under test. On Linux both sides share one termios, so the master reads back the line settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

class PtyPair {
 public:
  PtyPair() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) == 0) m_slavePath = name;
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  [[nodiscard]] bool Valid() const { return m_master >= 0 && !m_slavePath.empty(); }
  [[nodiscard]] int Master() const { return m_master; }
  [[nodiscard]] const std::string& SlavePath() const { return m_slavePath; }
  [[nodiscard]] std::u16string SlavePath16() const { return std::u16string(m_slavePath.begin(), m_slavePath.end()); }

  void CloseMaster() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
  }

  bool WriteAll(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{m_master, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return false;
      }
    }
    return true;
  }

  // Reads until count bytes came or timeoutMs passed: for bytes a test knows are on their way, which a loaded
  // machine may deliver late.
  std::string ReadCount(size_t count, int timeoutMs = 5000) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (out.size() < count) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      pollfd p{m_master, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 || (p.revents & POLLIN) == 0) break;
      const ssize_t n = read(m_master, buffer, std::min(sizeof buffer, count - out.size()));
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  // Waits until the terminal fd (the slave as the port opened it) holds at least count unread bytes.
  static bool WaitUntilQueued(int fd, int count, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int queued = 0;
      if (ioctl(fd, FIONREAD, &queued) != 0) return false;
      if (queued >= count) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Reads what arrives within timeoutMs of silence.
  std::string ReadSome(int timeoutMs) const {
    std::string out;
    char buffer[4096];
    for (;;) {
      pollfd p{m_master, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) return out;
      const ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int m_master = -1;
  std::string m_slavePath;
};
