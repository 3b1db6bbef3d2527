#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The program's end of the line in the simulator's own tests: plain POSIX calls on the slave, so the
// simulator is checked without any device-link code.
class TestSlavePort {
 public:
  enum class ReadEnd { Data, Timeout, HangUp };

  // Opens the slave in raw mode at the given settings; a rate without a B constant goes through termios2.
  TestSlavePort(const std::string& path, unsigned baud, char parity = 'N', int dataBits = 8, int stopBits = 1);
  ~TestSlavePort();

  TestSlavePort(const TestSlavePort&) = delete;
  TestSlavePort& operator=(const TestSlavePort&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  bool Configure(unsigned baud, char parity = 'N', int dataBits = 8, int stopBits = 1);
  bool Write(std::string_view bytes);
  // Reads until `count` bytes came, the line hung up, or `timeout` passed.
  std::string Read(std::size_t count, std::chrono::milliseconds timeout, ReadEnd* end = nullptr);
  void Close();

 private:
  int m_fd = -1;
};

// termios2 for rates without a B constant; in a file of its own because its header clashes with <termios.h>.
bool SetCustomBaud(int fd, unsigned baud);
