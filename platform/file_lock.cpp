/*
 * Takes an exclusive flock() on a hidden file beside the target, polling until it succeeds or the
 * wait is over. The descriptor carries the state: it stays open while the lock is held, and a
 * failure leaves it negative with a message. The destructor closes it.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform {

std::string FileLock::LockPathFor(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".lock";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  const std::string lockPath = LockPathFor(path);
  // Without O_CLOEXEC, a program started meanwhile would inherit the descriptor and could keep the
  // lock after this object is gone.
  m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd < 0) {
    m_error = "cannot create the lock file " + lockPath + ": " + std::strerror(errno);
    return;
  }
  // flock() has no timeout of its own: try without blocking and poll until the wait is over.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The lock is tried before the clock is checked, so a wait of 0 still gets one attempt.
  while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    m_heldByAnother = errno == EWOULDBLOCK;
    m_error = m_heldByAnother ? "it is locked by another program (" + lockPath + ")"
                              : "cannot lock " + lockPath + ": " + std::strerror(errno);
    ::close(m_fd);
    m_fd = -1;
    return;
  }
}

FileLock::~FileLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing the only descriptor releases the lock
}

}  // namespace platform
