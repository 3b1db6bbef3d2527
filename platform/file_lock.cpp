#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {

std::string FileLock::LockPathFor(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".lock";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

FileLock::FileLock(const std::string& path) {
  const std::string lockPath = LockPathFor(path);
  m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd < 0) {
    m_error = "cannot create the lock file " + lockPath + ": " + std::strerror(errno);
    return;
  }
  while (::flock(m_fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    m_error = "cannot lock " + lockPath + ": " + std::strerror(errno);
    ::close(m_fd);
    m_fd = -1;
    return;
  }
}

FileLock::~FileLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing the only descriptor releases the lock
}

}  // namespace platform
