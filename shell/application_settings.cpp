/*
 * Keeps the program's settings in two INI files, a machine-wide one with defaults and a per-user
 * one that wins over it. A read tries the per-user file first; on a miss it takes the machine-wide
 * value and usually copies it into the per-user file, so later reads end there. ApplicationHome is
 * the exception and is read from the machine-wide file alone. Each read and write loads the file
 * anew under one lock, and a write saves it whole. The remaining functions find display texts,
 * temporary names and writable folders.
 */
#include "shell/application_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <climits>
#include <mutex>
#include <string>

#include "devicelink/winutil/win_util.h"
#include "platform/ini_file.h"
#include "shell/message_table.h"
#include "shell/setting_value.h"

using platform::IniFile;

namespace {

constexpr char kApplicationHome[] = "ApplicationHome";

// One lock for every read and write: a read may copy a default into the per-user file, and the worker thread
// and the user-interface thread both use the store.
std::recursive_mutex& StoreMutex() {
  // Recursive because the calls nest: ReadSetting locks, calls ReadMachineWide, which locks again,
  // and its WriteSetting reaches StoreValue, which locks a third time. A plain mutex would
  // deadlock there.
  static std::recursive_mutex mutex;
  return mutex;
}

std::string NativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

struct SettingPath {
  std::string section;  // the key below the root, "" for the root itself
  std::string name;     // the value name
};

// Cuts at the last backslash: "Preferences\CommPort" gives section "Preferences" and name
// "CommPort", while "ApplicationHome" gives section "" and the whole text as name.
SettingPath Split(const QString& path) {
  const auto slash = path.lastIndexOf(u'\\');
  if (slash < 0) return {std::string(), path.toStdString()};
  return {path.left(slash).toStdString(), path.mid(slash + 1).toStdString()};
}

using setting_value::Decode;
using setting_value::EncodeText;
using setting_value::StoredValue;

// What the copy of a default does with it: a value that fits a signed 16-bit number is copied as a number, text
// that is no number as text, and a number out of that range not at all.
enum class CopyKind { AsNumber, AsText, NotCopied };

// `number` is set only when AsNumber is returned.
CopyKind ClassifyForCopy(const StoredValue& v, qint16& number) {
  if (v.isNumber) {
    if (v.number < SHRT_MIN || v.number > SHRT_MAX) return CopyKind::NotCopied;
    number = static_cast<qint16>(v.number);
    return CopyKind::AsNumber;
  }
  // Blanks around the digits and a leading sign are allowed, as a number conversion of text allows them.
  QStringView s = QStringView(v.text).trimmed();
  bool negative = false;
  if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
    negative = s.front() == u'-';
    s = s.mid(1);
  }
  if (s.isEmpty()) return CopyKind::AsText;
  qint64 n = 0;
  for (const QChar c : s) {
    if (c < u'0' || c > u'9') return CopyKind::AsText;
    // Stops growing once past 32768, so a long row of digits cannot overflow: "99999999" stays at
    // 99999 and ends as NotCopied. The loop still runs on, because a later non-digit, as in
    // "99999x", makes the whole value text.
    if (n <= SHRT_MAX + 1) n = n * 10 + (c.unicode() - u'0');
  }
  // The sign comes in before the range check, so "-32768" is copied and "32768" is not.
  if (negative) n = -n;
  if (n < SHRT_MIN || n > SHRT_MAX) return CopyKind::NotCopied;
  number = static_cast<qint16>(n);
  return CopyKind::AsNumber;
}

// --- files ----------------------------------------------------------------------------------------------------

// Loads a settings file; false only when it exists but cannot be read (then it must not be overwritten either).
bool LoadStore(const QString& path, IniFile& file) {
  std::string error;
  if (file.Load(NativePath(path), &error) == IniFile::LoadResult::Failed) {
    qWarning("settings: %s", error.c_str());
    return false;
  }
  return true;
}

bool StoreValue(const QString& filePath, const QString& settingPath, const std::string& encoded) {
  // Held from load to save, so that a write from another thread in between is not lost when the
  // whole file is saved.
  std::lock_guard lock(StoreMutex());
  IniFile file;
  if (!LoadStore(filePath, file)) return false;
  const SettingPath sp = Split(settingPath);
  if (!file.SetValue(sp.section, sp.name, encoded)) {
    qWarning("settings: the setting path \"%s\" cannot be stored", qUtf8Printable(settingPath));
    return false;
  }
  const QString dir = QFileInfo(filePath).absolutePath();
  if (!QDir().mkpath(dir)) {
    qWarning("settings: cannot create the folder %s", qUtf8Printable(dir));
    return false;
  }
  std::string error;
  if (!file.Save(NativePath(filePath), &error)) {
    qWarning("settings: %s", error.c_str());
    return false;
  }
  return true;
}

QString ProductDetail(const char* key) {
  const char* text = FindMessageText(ProductDetailEntries(), key);
  return text ? QString::fromUtf8(text) : QString();
}

QString EnvironmentPath(const char* name) {
  return qEnvironmentVariable(name);
}

// A relative value in the variable is ignored, as the XDG base directory rules demand, and the
// folder below the home directory is used instead.
QString XdgFolder(const char* variable, const QString& fallbackBelowHome) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
  return QDir::homePath() + u'/' + fallbackBelowHome;
}

}  // namespace

// The override wins, then the installed file if it exists, then the source tree's, which is
// returned without a check.
QString CApplicationSettings::SystemSettingsPath() {
  QString path = EnvironmentPath("IMVARA_SYSTEM_SETTINGS");
  if (!path.isEmpty()) return path;
  path = QStringLiteral(IMVARA_INSTALL_PREFIX "/share/imvara/settings.ini");
  if (QFileInfo::exists(path)) return path;
  return QStringLiteral(IMVARA_SOURCE_DATA_DIR "/settings.ini");
}

QString CApplicationSettings::UserSettingsPath() {
  const QString path = EnvironmentPath("IMVARA_USER_SETTINGS");
  if (!path.isEmpty()) return path;
  // The folder follows the root key's company and product names.
  static const QString relative =
      ProductDetail("COMPANY_NAME") + u'/' + ProductDetail("PRODUCT_NAME") + QStringLiteral("/settings.ini");
  return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + u'/' + relative;
}

// Only the section is taken from `path`; the value's name comes from `valueName`. Returns nullopt
// when the file cannot be read or has no such value, which differs from a stored empty text.
std::optional<QString> CApplicationSettings::ReadMachineWide(const QString& path, const QString& valueName,
                                                             bool copyToUser) {
  std::lock_guard lock(StoreMutex());
  const QString systemPath = SystemSettingsPath();
  IniFile file;
  if (!LoadStore(systemPath, file)) return std::nullopt;
  const std::string section = Split(path).section;
  const auto raw = file.Value(section, valueName.toStdString());
  if (!raw) return std::nullopt;
  const StoredValue value = Decode(*raw);
  QString text = value.AsText();
  // With the file at /opt/app/share/settings.ini, "../data" becomes /opt/app/data. An absolute or
  // empty folder is passed on as it stands.
  if (section.empty() && valueName == QLatin1String(kApplicationHome) && !text.isEmpty() &&
      QDir::isRelativePath(text)) {
    // One settings file serves the source tree and the installation: the folder is given relative to it.
    text = QDir::cleanPath(QFileInfo(systemPath).absolutePath() + u'/' + text);
  }
  // Returned before the copy below, so this value is not written to the per-user file here,
  // however its name is capitalised.
  if (valueName.toUpper() == QLatin1String("APPLICATIONPATH")) return text;
  // The result of the copy is ignored: when it cannot be saved, the caller still gets the value.
  if (copyToUser) {
    qint16 number = 0;
    switch (ClassifyForCopy(value, number)) {
      case CopyKind::AsNumber:
        WriteSetting(path, static_cast<int>(number));
        break;
      case CopyKind::AsText:
        WriteSetting(path, value.text);
        break;
      case CopyKind::NotCopied:
        break;
    }
  }
  return text;
}

std::optional<QString> CApplicationSettings::GetSettingFromLocalMachine(const QString& path, const QString& valueName) {
  return ReadMachineWide(path, valueName, true);
}

std::optional<QString> CApplicationSettings::ReadSetting(const QString& path) {
  // Covers both lookups: a value another thread stored after the miss in the per-user file would
  // otherwise be overwritten by the copied default.
  std::lock_guard lock(StoreMutex());
  const SettingPath sp = Split(path);
  const QString name = QString::fromStdString(sp.name);
  if (sp.name == kApplicationHome) return ReadMachineWide(path, name, false);
  IniFile user;
  if (LoadStore(UserSettingsPath(), user) && user.HasSection(sp.section)) {
    if (const auto raw = user.Value(sp.section, sp.name)) return Decode(*raw).AsText();
  }
  return ReadMachineWide(path, name, true);
}

// The default serves only for a missing value; a stored empty text comes back empty.
QString CApplicationSettings::ReadSetting(const QString& path, const QString& defaultValue) {
  return ReadSetting(path).value_or(defaultValue);
}

std::optional<QString> CApplicationSettings::ReadSetting(const QString& path, bool fromLocalMachine) {
  if (!fromLocalMachine) return ReadSetting(path);
  return ReadMachineWide(path, QString::fromStdString(Split(path).name), false);
}

bool CApplicationSettings::WriteSetting(const QString& path, int value) {
  return StoreValue(UserSettingsPath(), path, std::to_string(value));
}

bool CApplicationSettings::WriteSetting(const QString& path, const QString& value) {
  // Goes to the file ReadSetting takes this value from; in the per-user file it would not be seen.
  if (path == QLatin1String(kApplicationHome)) return StoreValue(SystemSettingsPath(), path, EncodeText(value));
  return StoreValue(UserSettingsPath(), path, EncodeText(value));
}

QString CApplicationSettings::GetTemporaryFileName() {
  std::string path;
  if (!MakeTempFileName(path, "tmp")) return {};
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QString CApplicationSettings::GetStringLiteral(const QString& key) {
  const QByteArray k = key.toUtf8();
  const std::string_view keyView(k.constData(), static_cast<std::size_t>(k.size()));
  if (const char* text = FindMessageText(MessageTableEntries(), keyView)) {
    QString s = QString::fromUtf8(text);
    // A blank message does not count as found; the product details are asked next.
    if (!s.trimmed().isEmpty()) return s;
  }
  if (const char* text = FindMessageText(ProductDetailEntries(), keyView)) return QString::fromUtf8(text);
  return {};
}

// Tries the folder below ApplicationHome, then the one in the user's state folder, creating either
// as needed. Returns "" when neither can be created and written to.
QString CApplicationSettings::GetWritableFolder(const QString& name) {
  const auto home = ReadSetting(QString::fromLatin1(kApplicationHome));
  if (home && !home->isEmpty()) {
    const QString dir = *home + u'/' + name;
    if (QDir().mkpath(dir) && QFileInfo(dir).isWritable()) return dir;
  }
  const QString dir = XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/imvara/") + name;
  if (QDir().mkpath(dir) && QFileInfo(dir).isWritable()) return dir;
  return {};
}
