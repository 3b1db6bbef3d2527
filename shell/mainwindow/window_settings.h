// Message texts and settings as the main window reads them.
#pragma once

#include <QString>

#include "services/application_settings.h"

namespace window_settings {

// The message-table text of a key.
inline QString Literal(const char* key) {
  return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key));
}

// A setting as text, `fallback` when it is missing.
inline QString Text(const QString& path, const char* fallback) {
  return CApplicationSettings::ReadSetting(path, fallback);
}

// A setting as a whole number; `fallback` when it is missing or no number. With machineWide, the installation's
// default alone.
inline int Number(const QString& path, int fallback, bool machineWide = false) {
  const auto text =
      machineWide ? CApplicationSettings::ReadSetting(path, true) : CApplicationSettings::ReadSetting(path);
  if (!text) return fallback;
  bool ok = false;
  const int value = text->trimmed().toInt(&ok);
  return ok ? value : fallback;
}

}  // namespace window_settings
