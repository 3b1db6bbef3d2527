/*
 * Replaces a file in one step and reads a whole file up to a size limit, using POSIX calls. The
 * writer fills a temporary file beside the target, sets its mode, flushes it and renames it over
 * the target, so other readers find the old contents or the new, not a mixture. The reader accepts
 * regular files only and gives back all the bytes or none. Both report failure as false, with a
 * text if the caller asked for one.
 */
#include "platform/atomic_file.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Reads errno, so it must be called before another system call can change it.
std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  if (path.empty() || path.back() == '/') {
    SetError(error, "no file name given");
    return false;
  }
  const auto slash = path.rfind('/');
  // "a/b" gives "a", "/b" gives "/" and "b" gives ".". The temporary file must share the target's
  // folder because rename cannot cross file systems.
  const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmpl = dir + (dir.back() == '/' ? "" : "/") + "." + base + ".XXXXXX";

  // mkostemp creates the file for its owner alone, so the mode is set later: the target's own
  // bits, or 0644 for a new file.
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, ErrnoText("cannot create a temporary file for", path));
    return false;
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetError(error, ErrnoText("cannot write", tmpl));
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok && ::fchmod(fd, mode) != 0) {
    SetError(error, ErrnoText("cannot set the mode of", tmpl));
    ok = false;
  }
  // Flushed before the rename, or a crash could leave the target's name on data that never reached
  // the disk.
  if (ok && ::fsync(fd) != 0) {
    SetError(error, ErrnoText("cannot flush", tmpl));
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    SetError(error, ErrnoText("cannot close", tmpl));
    ok = false;
  }
  if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
    SetError(error, ErrnoText("cannot replace", path));
    ok = false;
  }
  if (!ok) ::unlink(tmpl.c_str());
  return ok;
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* error, bool* missing,
                   int* errorNumber) {
  bytes.clear();
  if (missing != nullptr) *missing = false;
  const auto fail = [&](int number, std::string text) {
    if (errorNumber != nullptr) *errorNumber = number;
    SetError(error, std::move(text));
  };
  // Without O_NONBLOCK the open of a FIFO put in the file's place would wait for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int number = errno;
    // ENOTDIR counts too: a parent that is not a folder means the file cannot exist.
    if (missing != nullptr) *missing = number == ENOENT || number == ENOTDIR;
    fail(number, ErrnoText("cannot open", path));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file: " + path);
    ::close(fd);
    return false;
  }
  // Read straight into the string, sized by the file's length so a large file is neither copied nor grown by
  // doubling; a file that grows while it is read still gets the rest, up to the limit.
  bool ok = true;
  std::size_t used = 0;
  // The extra byte lets the end show without growing: a 10-byte file gets 11, and the second read
  // returns 0.
  bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), maxBytes) + 1);
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() > maxBytes) {
        fail(EFBIG, "file too large: " + path);
        ok = false;
        break;
      }
      bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(errno, ErrnoText("cannot read", path));
      ok = false;
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (ok && used > maxBytes) {
    fail(EFBIG, "file too large: " + path);
    ok = false;
  }
  bytes.resize(ok ? used : 0);
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace platform
