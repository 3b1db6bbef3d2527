/*
 * Keeps one process-wide set of prompts behind a mutex and hands out copies, so callbacks run
 * outside the lock, and asks for a firmware file starting from the folder kept in the settings.
 */
#include "model/firmware_prompts.h"

#include <QFileInfo>

#include <mutex>

#include "services/application_settings.h"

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

std::optional<QString> ChooseFirmwareFile(OpenFileChooser& chooser, const QString& filter,
                                          const QString& defaultFolder) {
  const auto chosen =
      chooser.ChooseFile(CApplicationSettings::ReadSetting(kLastFirmwarePathSetting, defaultFolder), filter, 1);
  // A cancelled choice leaves the kept folder as it was.
  if (chosen) CApplicationSettings::WriteSetting(kLastFirmwarePathSetting, QFileInfo(*chosen).absolutePath() + u'/');
  return chosen;
}
