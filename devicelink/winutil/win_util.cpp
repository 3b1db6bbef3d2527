#include "devicelink/winutil/win_util.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::atomic<bool> g_abortFlag{false};

std::mutex g_pumpMutex;
std::function<void()> g_pumpHook;

}  // namespace

void SetAbortFlag() {
  g_abortFlag.store(true);
}

void ClearAbortFlag() {
  g_abortFlag.store(false);
}

bool IsAbortFlagSet() {
  return g_abortFlag.load();
}

void SetPumpHook(std::function<void()> hook) {
  std::lock_guard lock(g_pumpMutex);
  g_pumpHook = std::move(hook);
}

void PumpMessagesCheckEscape() {
  // Copied out so that the hook runs without the lock and may itself install another hook.
  std::function<void()> hook;
  {
    std::lock_guard lock(g_pumpMutex);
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
