/*
 * Opens a non-blocking pseudo-terminal master, readies its slave and records the slave's path; a
 * failure on the way throws with the master closed.
 */
#include "tests/devsim/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace devsim {

PtyPair::PtyPair() {
  m_masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_masterFd < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
  char name[128];
  if (grantpt(m_masterFd) != 0 || unlockpt(m_masterFd) != 0 || ptsname_r(m_masterFd, name, sizeof name) != 0) {
    // CloseMaster may overwrite errno, so the cause is saved first.
    const int err = errno;
    CloseMaster();
    throw std::system_error(err, std::generic_category(), "pseudo-terminal slave");
  }
  m_slavePath = name;
}

PtyPair::~PtyPair() {
  CloseMaster();
}

void PtyPair::CloseMaster() {
  if (m_masterFd >= 0) {
    close(m_masterFd);
    m_masterFd = -1;
  }
}

}  // namespace devsim
