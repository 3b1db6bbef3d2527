// What firmware work asks of the user: whether to retry a record the device refuses, a message to show, and a file to
// choose. The program installs its message boxes and file dialog; without them (tests, tools without windows) a
// retry is answered Cancel, messages go nowhere and no file is chosen.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "model/open_file_chooser.h"

// The setting that keeps the folder of the last firmware file chosen.
inline const QString kLastFirmwarePathSetting = QStringLiteral("Download\\LastFirmwarePath");

struct FirmwarePrompts {
  // The Retry/Cancel box; true for Retry.
  std::function<bool(const QString& text, const QString& title)> askRetry;
  // A message box with OK.
  std::function<void(const QString& text)> showMessage;
  // The firmware file dialog of the classes that have no chooser of their own.
  std::shared_ptr<OpenFileChooser> fileChooser;

  static void Install(FirmwarePrompts prompts);
  [[nodiscard]] static FirmwarePrompts Current();
};

// Asks `chooser` for a firmware file with `filter` (filter index 1), starting in the last firmware folder
// (`defaultFolder` when none is kept), and keeps the chosen file's folder. nullopt when the user cancelled.
[[nodiscard]] std::optional<QString> ChooseFirmwareFile(OpenFileChooser& chooser, const QString& filter,
                                                        const QString& defaultFolder);
