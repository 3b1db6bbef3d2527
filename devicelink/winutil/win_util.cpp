#include "devicelink/winutil/win_util.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> g_abortFlag{false};
// Keeps the event descriptor's state equal to the flag: readable exactly while it is set.
std::mutex g_abortMutex;

std::mutex g_pumpMutex;
std::function<void()> g_pumpHook;
std::thread::id g_pumpThread;

int AbortEventFd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

}  // namespace

void SetAbortFlag() {
  std::lock_guard lock(g_abortMutex);
  if (g_abortFlag.exchange(true)) return;
  const uint64_t one = 1;
  if (AbortEventFd() >= 0) (void)!write(AbortEventFd(), &one, sizeof one);
}

void ClearAbortFlag() {
  std::lock_guard lock(g_abortMutex);
  if (!g_abortFlag.exchange(false)) return;
  uint64_t value = 0;
  if (AbortEventFd() >= 0) (void)!read(AbortEventFd(), &value, sizeof value);
}

bool IsAbortFlagSet() {
  return g_abortFlag.load();
}

int GetAbortEventFd() {
  return AbortEventFd();
}

void SetPumpHook(std::function<void()> hook) {
  std::lock_guard lock(g_pumpMutex);
  g_pumpThread = hook ? std::this_thread::get_id() : std::thread::id();
  g_pumpHook = std::move(hook);
}

bool IsPumpThread() {
  std::lock_guard lock(g_pumpMutex);
  return g_pumpHook && g_pumpThread == std::this_thread::get_id();
}

void PumpMessagesCheckEscape() {
  // Copied out so that the hook runs without the lock and may itself install another hook.
  std::function<void()> hook;
  {
    std::lock_guard lock(g_pumpMutex);
    if (g_pumpThread != std::this_thread::get_id()) return;
    hook = g_pumpHook;
  }
  if (hook) hook();
}

bool MakeTempFileName(std::string& path, const std::string& extension) {
  path.clear();
  const char* dir = std::getenv("TMPDIR");
  std::string tmpl = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (tmpl.back() != '/') tmpl += '/';
  tmpl += "tmpXXXXXX";
  std::string suffix = extension.empty() ? std::string() : "." + extension;
  if (suffix.find('/') != std::string::npos) return false;  // an extension must not lead out of the folder
  tmpl += suffix;
  const int saved = errno;
  int fd = mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return false;
  close(fd);
  errno = saved;
  path = tmpl;
  return true;
}

void GetLastErrorText(std::string* out) {
  if (out == nullptr) return;
  const int code = errno;
  char buffer[256] = {};
  // The GNU strerror_r returns a pointer that may or may not be the buffer; unknown codes give "Unknown error N".
  const char* text = strerror_r(code, buffer, sizeof buffer);
  if (code == 0 || text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) {
    *out = "Unknown Error.";
  } else {
    *out = text;
  }
}

void GetBuildDescription(std::string* out, const std::string& version) {
  if (out == nullptr) return;
  *out = "Linux Release Build";
  const auto dot = version.find('.');
  if (dot == std::string::npos || dot == 0) return;
  std::string rest = version.substr(dot + 1);
  rest.resize(rest.size() >= 2 ? rest.size() - 2 : 0);
  std::string digits;
  for (char c : rest) {
    if (c != '.') digits += c;
  }
  *out += ' ';
  *out += version[dot - 1];
  *out += digits;
}
