// The application's settings store and its message texts.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Settings live in two INI files with the semantics of a per-user registry hive over a machine-wide one:
//
// - machine-wide: the installer's defaults and ApplicationHome. Path from IMVARA_SYSTEM_SETTINGS, else
//   share/imvara/settings.ini of the installation the running program belongs to (found from the executable's own
//   folder, <prefix>/bin/../share/imvara), else data/settings.ini of the source tree it was built from.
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
// Files are kept parsed and read again only when they changed on disk (their identity, sizes and nanosecond
// modification and change times say so), so other instances' writes are seen. A write reads, changes and atomically
// replaces the file under a lock beside it, so two running programs never lose each other's values. A default that a
// read copies into the per-user file is held in memory and written with the next write, and a WriteBatch makes the
// writes of one action one replacement of the file. A file that cannot be used is said once (see
// SetProblemReporter); meanwhile this run's values live in memory. The class is safe to use from several threads.
// Values are never logged.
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
  // file could not be written (the reason is reported once, the value is not logged); the value is then kept for
  // this run. Within a WriteBatch the write is made when the batch ends, and this returns true.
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

  // A folder the program writes into ("temp", "logs", "config"): below $XDG_STATE_HOME/imvara/
  // (~/.local/state/imvara/), never in the installation, which may be shared, read-only or a source tree. Created
  // when missing; "" when it cannot be made.
  [[nodiscard]] static QString GetWritableFolder(const QString& name);

  // The writes made on the creating thread while a batch lives are written when the outermost batch ends: each
  // settings file is replaced once for one user action or one layout save. Reads see the values at once.
  class WriteBatch {
   public:
    WriteBatch();
    ~WriteBatch();  // commits unless Commit() did
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    // Ends the batch now. False when a file could not be written (its values are kept for this run).
    bool Commit();

   private:
    bool m_open = true;
  };

  // A settings file that exists but cannot be read (no permission, a folder in its place, larger than 16 MiB) or
  // cannot be written is said once: the reporter gets the message text naming the file and the reason. Meanwhile
  // this run's values are kept in memory and a refused file is not read again until it changes. The reporter runs
  // on the thread that met the problem with the store locked: it hands the text to its own thread and returns.
  // Problems met before a reporter was installed are handed to it at once. An empty function removes it.
  using ProblemReporter = std::function<void(const QString& text)>;
  static void SetProblemReporter(ProblemReporter reporter);
  // How long a write waits for another program's lock on the file (3 s unless set) before it is said to be locked
  // and this run's values are kept for the next write. Tests set it short.
  static void SetFileLockWait(std::chrono::milliseconds wait);

  // The installation's data folder: share/imvara beside the running program's bin/ folder when that holds the
  // installed settings, else the source tree's data/ (a program run from its build tree).
  [[nodiscard]] static QString InstallationDataFolder();

  // The files in use, for diagnostics and tests.
  [[nodiscard]] static QString SystemSettingsPath();
  [[nodiscard]] static QString UserSettingsPath();
  // How many times a settings file has been parsed, read from disk and replaced since the program started.
  [[nodiscard]] static int SettingsFileParses();
  [[nodiscard]] static int SettingsFileReads();
  [[nodiscard]] static int SettingsFileWrites();

 private:
  static std::optional<QString> ReadMachineWide(const QString& path, const QString& valueName, bool copyToUser);
};
