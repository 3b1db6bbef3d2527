#include "model/firmware_prompts.h"

#include <mutex>

namespace {
std::mutex& promptsMutex() {
  static std::mutex m;
  return m;
}
FirmwarePrompts& prompts() {
  static FirmwarePrompts p;
  return p;
}
}  // namespace

void FirmwarePrompts::Install(FirmwarePrompts value) {
  const std::lock_guard lock(promptsMutex());
  prompts() = std::move(value);
}

FirmwarePrompts FirmwarePrompts::Current() {
  const std::lock_guard lock(promptsMutex());
  return prompts();
}
