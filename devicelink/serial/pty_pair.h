// Test and benchmark helper: a pseudo-terminal pair. The master side plays the device; the slave path is the
// "serial port" under test. On Linux both sides share one termios, so the master reads back the line settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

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
