#include "services/application_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include <sys/stat.h>

#include "devicelink/winutil/win_util.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "services/message_table.h"
#include "services/setting_value.h"

using platform::IniFile;

namespace {

constexpr char kApplicationHome[] = "ApplicationHome";

// One lock for every read and write: a read may copy a default into the per-user file, and the worker thread
// and the user-interface thread both use the store.
std::recursive_mutex& StoreMutex() {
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
    if (n <= SHRT_MAX + 1) n = n * 10 + (c.unicode() - u'0');
  }
  if (negative) n = -n;
  if (n < SHRT_MIN || n > SHRT_MAX) return CopyKind::NotCopied;
  number = static_cast<qint16>(n);
  return CopyKind::AsNumber;
}

// --- files ----------------------------------------------------------------------------------------------------

// Settings files are kept parsed between operations and read again only when they changed on disk. A change is seen
// by the file's device, inode (a write through rename makes a new one), size and nanosecond modification time. Two
// writes within one timestamp tick may leave all of these alike (same size, a reused inode, a rewrite in place), so
// while a file's modification time is recent its bytes are read again and compared with the kept ones; a file left
// alone for longer than any file system's timestamp granularity is trusted by its identity.
constexpr std::int64_t kRecentNanoseconds = 2'000'000'000;

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct CachedStore {
  bool present = false;  // false: the file did not exist when last looked at
  FileIdentity identity;
  bool recent = true;  // its modification time was recent when it was read: compare the bytes next time
  std::string bytes;   // the file as read or written
  IniFile file;        // those bytes parsed
};

std::map<std::string, CachedStore>& StoreCache() {
  static std::map<std::string, CachedStore> cache;
  return cache;
}

int& ParseCount() {
  static int count = 0;
  return count;
}

bool IsRecent(const struct timespec& modified) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - modified.tv_sec) * 1'000'000'000 +
                           (static_cast<std::int64_t>(now.tv_nsec) - modified.tv_nsec);
  return age < kRecentNanoseconds;  // a time in the future counts as recent too
}

// stat() of the file: true with its identity, false when it does not exist; nullopt when it cannot be looked at.
std::optional<bool> Identify(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::nullopt;
  }
  identity = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

// The parsed settings file, read again only when it changed; nullptr only when it exists but cannot be read (then it
// must not be overwritten either). A missing file is an empty one. Called with the store's lock held.
const IniFile* LoadStore(const QString& path) {
  const std::string native = NativePath(path);
  CachedStore& cached = StoreCache()[native];
  FileIdentity identity;
  // The identity is taken before the bytes are read: a change in between shows as a different identity next time.
  const std::optional<bool> exists = Identify(native, identity);
  if (exists && !*exists) {
    cached = CachedStore();
    return &cached.file;
  }
  if (exists && cached.present && !cached.recent && identity == cached.identity) return &cached.file;
  std::string bytes;
  std::string error;
  bool missing = false;
  if (!platform::ReadWholeFile(native, IniFile::kMaxFileSize, bytes, &error, &missing)) {
    if (missing) {
      cached = CachedStore();
      return &cached.file;
    }
    StoreCache().erase(native);
    qWarning("settings: %s", error.c_str());
    return nullptr;
  }
  if (!cached.present || bytes != cached.bytes) {
    cached.file = IniFile::FromBytes(bytes);
    cached.bytes = std::move(bytes);
    ++ParseCount();
  }
  cached.present = exists.value_or(false);
  cached.identity = identity;
  cached.recent = IsRecent(identity.modified);
  return &cached.file;
}

bool StoreValue(const QString& filePath, const QString& settingPath, const std::string& encoded) {
  std::lock_guard lock(StoreMutex());
  const IniFile* current = LoadStore(filePath);
  if (current == nullptr) return false;
  IniFile file = *current;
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
  const std::string native = NativePath(filePath);
  std::string bytes = file.ToBytes();
  std::string error;
  if (!platform::WriteFileAtomically(native, bytes, &error)) {
    qWarning("settings: %s", error.c_str());
    return false;
  }
  // What was written is what the next read sees, unless someone else writes meanwhile (the identity tells).
  CachedStore& cached = StoreCache()[native];
  FileIdentity identity;
  if (Identify(native, identity).value_or(false)) {
    cached.present = true;
    cached.identity = identity;
    cached.recent = IsRecent(identity.modified);
    cached.bytes = std::move(bytes);
    cached.file = std::move(file);
  } else {
    StoreCache().erase(native);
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

QString XdgFolder(const char* variable, const QString& fallbackBelowHome) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
  return QDir::homePath() + u'/' + fallbackBelowHome;
}

}  // namespace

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

std::optional<QString> CApplicationSettings::ReadMachineWide(const QString& path, const QString& valueName,
                                                             bool copyToUser) {
  std::lock_guard lock(StoreMutex());
  const QString systemPath = SystemSettingsPath();
  const IniFile* file = LoadStore(systemPath);
  if (file == nullptr) return std::nullopt;
  const std::string section = Split(path).section;
  const auto raw = file->Value(section, valueName.toStdString());
  if (!raw) return std::nullopt;
  const StoredValue value = Decode(*raw);
  QString text = value.AsText();
  if (section.empty() && valueName == QLatin1String(kApplicationHome) && !text.isEmpty() &&
      QDir::isRelativePath(text)) {
    // One settings file serves the source tree and the installation: the folder is given relative to it.
    text = QDir::cleanPath(QFileInfo(systemPath).absolutePath() + u'/' + text);
  }
  if (valueName.toUpper() == QLatin1String("APPLICATIONPATH")) return text;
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

int CApplicationSettings::SettingsFileParses() {
  std::lock_guard lock(StoreMutex());
  return ParseCount();
}

std::optional<QString> CApplicationSettings::ReadSetting(const QString& path) {
  std::lock_guard lock(StoreMutex());
  const SettingPath sp = Split(path);
  const QString name = QString::fromStdString(sp.name);
  if (sp.name == kApplicationHome) return ReadMachineWide(path, name, false);
  const IniFile* user = LoadStore(UserSettingsPath());
  if (user != nullptr && user->HasSection(sp.section)) {
    if (const auto raw = user->Value(sp.section, sp.name)) return Decode(*raw).AsText();
  }
  return ReadMachineWide(path, name, true);
}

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
    if (!s.trimmed().isEmpty()) return s;
  }
  if (const char* text = FindMessageText(ProductDetailEntries(), keyView)) return QString::fromUtf8(text);
  return {};
}

namespace {

// The data folder of a source tree (this build's own, or any folder beside a ".git"): run from there the program
// must not write into the clone.
bool IsSourceTree(const QString& home) {
  const QFileInfo folder(home);
  const QString own = QFileInfo(QStringLiteral(IMVARA_SOURCE_DATA_DIR)).canonicalFilePath();
  if (!own.isEmpty() && folder.canonicalFilePath() == own) return true;
  return QFileInfo::exists(folder.absoluteFilePath() + QStringLiteral("/../.git"));
}

}  // namespace

QString CApplicationSettings::GetWritableFolder(const QString& name) {
  const auto home = ReadSetting(QString::fromLatin1(kApplicationHome));
  if (home && !home->isEmpty() && !IsSourceTree(*home)) {
    const QString dir = *home + u'/' + name;
    if (QDir().mkpath(dir) && QFileInfo(dir).isWritable()) return dir;
  }
  const QString dir = XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/imvara/") + name;
  if (QDir().mkpath(dir) && QFileInfo(dir).isWritable()) return dir;
  return {};
}
