// The application's settings store and its message texts.
#pragma once

#include <QString>

#include <optional>

// Settings live in two INI files with the semantics of a per-user registry hive over a machine-wide one:
//
// - machine-wide: the installer's defaults and ApplicationHome. Path from IMVARA_SYSTEM_SETTINGS, else
//   <install prefix>/share/imvara/settings.ini when it exists, else data/settings.ini of the source tree.
// - per-user: where the program reads first and writes. Path from IMVARA_USER_SETTINGS, else
//   $XDG_CONFIG_HOME/Veltrix/Imvara/settings.ini ($XDG_CONFIG_HOME defaults to ~/.config).
//
// A setting path such as "LayoutSettings\Common\TreeWidth" lies below the implied root
// "SOFTWARE\Veltrix\Imvara\": the part before the last backslash is the INI section ("[LayoutSettings\Common]"),
// the last component the key ("TreeWidth"). A path without a backslash ("ApplicationHome") is a value of the root
// key and stands before the first section. Sections and keys match without regard to case; an existing entry
// keeps its first spelling.
//
// A value keeps its kind: text is written in double quotes ("COM1" as "\"COM1\""; text with control characters
// as hex:<UTF-8 bytes in hex>), a 32-bit number bare (42). An unquoted value that is not a number reads as text,
// so hand-edited files work. A relative ApplicationHome is taken relative to the machine-wide file's folder.
//
// Files are kept parsed and read again only when they changed on disk, so other instances' writes are seen; a write
// atomically replaces the file. The class is safe to use from several threads. Values are never logged.
class CApplicationSettings {
 public:
  CApplicationSettings() = delete;

  // Per-user value first, else the machine-wide default, which is then copied to the per-user file.
  [[nodiscard]] static std::optional<QString> ReadSetting(const QString& path);
  [[nodiscard]] static QString ReadSetting(const QString& path, const QString& defaultValue);
  [[nodiscard]] static QString ReadSetting(const QString& path, const char* defaultValue) {
    return ReadSetting(path, QString::fromUtf8(defaultValue));
  }
  // With fromLocalMachine, the machine-wide default alone, never copied; otherwise as ReadSetting(path).
  [[nodiscard]] static std::optional<QString> ReadSetting(const QString& path, bool fromLocalMachine);

  // Write into the per-user file; the text path "ApplicationHome" goes to the machine-wide file. False when the
  // file could not be written (the reason is logged, the value is not).
  static bool WriteSetting(const QString& path, int value);
  static bool WriteSetting(const QString& path, const QString& value);
  static bool WriteSetting(const QString& path, const char* value) {
    return WriteSetting(path, QString::fromUtf8(value));
  }

  // Creates a new empty file with a unique name in the temporary folder and returns its full name ("" on failure).
  [[nodiscard]] static QString GetTemporaryFileName();

  // The text of a message key, or of a product-details key; "" for an unknown key.
  [[nodiscard]] static QString GetStringLiteral(const QString& key);
  [[nodiscard]] static QString GetStringLiteral(const char* key) { return GetStringLiteral(QString::fromLatin1(key)); }

  // A folder the program writes into ("temp", "logs", "config"): below ApplicationHome when that is an installation
  // and writable, else below $XDG_STATE_HOME/imvara/ (~/.local/state/imvara/); a source tree's data folder is no
  // installation. Created when missing; "" when neither can be made.
  [[nodiscard]] static QString GetWritableFolder(const QString& name);

  // The files in use, for diagnostics and tests.
  [[nodiscard]] static QString SystemSettingsPath();
  [[nodiscard]] static QString UserSettingsPath();
  // How many times a settings file has been parsed since the program started.
  [[nodiscard]] static int SettingsFileParses();

 private:
  static std::optional<QString> ReadMachineWide(const QString& path, const QString& valueName, bool copyToUser);
};
