// What firmware work asks of the user: whether to retry a record the device refuses, a message to show, and a file to
// choose. The program installs its message boxes and file dialog; without them (tests, tools without windows) a
// retry is answered Cancel, messages go nowhere and no file is chosen.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "model/open_file_chooser.h"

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
