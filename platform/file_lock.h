// A lock between processes around a read-change-write of one file.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// Holds an exclusive flock() on a lock file beside `path` (".NAME.lock" in the same folder), so that two processes
// that each read, change and replace the file take turns instead of losing each other's changes. The lock file is
// left in place: removing it would let a waiting process lock a file that no longer is the lock. The lock ends with
// the object or with the process. The folder must exist.
class FileLock {
 public:
  // Waits at most `wait` for the lock: a holder that never lets go (a process stopped in a debugger, a hung network
  // file system) must not freeze the caller. Locked() is false when the lock file cannot be made or another holder
  // kept it for the whole wait (HeldByAnother() then; Error() says why either way).
  explicit FileLock(const std::string& path, std::chrono::milliseconds wait = std::chrono::seconds(3));
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  [[nodiscard]] bool Locked() const { return m_fd >= 0; }
  [[nodiscard]] bool HeldByAnother() const { return m_heldByAnother; }
  [[nodiscard]] const std::string& Error() const { return m_error; }
  [[nodiscard]] static std::string LockPathFor(const std::string& path);

 private:
  int m_fd = -1;
  bool m_heldByAnother = false;
  std::string m_error;
};

}  // namespace platform
