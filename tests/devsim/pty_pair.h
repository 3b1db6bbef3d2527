#pragma once

#include <string>

namespace devsim {

// The master side of a pseudo-terminal pair. The program under test opens SlavePath(); the device reads and
// writes the master. Closing the master hangs the line up: the slave then sees POLLHUP, reads give 0 and
// writes fail with EIO.
class PtyPair {
 public:
  // Throws std::system_error when no pair can be made.
  PtyPair();
  ~PtyPair();

  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int MasterFd() const { return m_masterFd; }  // non-blocking; -1 after CloseMaster
  const std::string& SlavePath() const { return m_slavePath; }
  void CloseMaster();

 private:
  int m_masterFd = -1;
  std::string m_slavePath;
};

}  // namespace devsim
