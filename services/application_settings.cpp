#include "services/application_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "devicelink/winutil/win_util.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/ini_file.h"
#include "services/message_format.h"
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
// by the file's device, inode (a write through rename makes a new one), size, mode and nanosecond modification and
// change times. The change time cannot be set back (touch -r, cp -p and rsync -t set back only the modification
// time), but two writes within one timestamp tick may leave everything alike, so while a file's times are recent
// its bytes are read again and compared with the kept ones; a file left alone for longer than any file system's
// timestamp granularity is trusted by its identity.
constexpr std::int64_t kRecentNanoseconds = 2'000'000'000;

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  struct timespec modified {};
  struct timespec changed {};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && mode == o.mode &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

// A value of this run that the file does not hold yet.
struct PendingValue {
  std::string section;
  std::string name;
  std::string encoded;
  bool onlyIfAbsent = false;  // a copied default: a value in the file, written by anyone, wins
};

struct CachedStore {
  bool present = false;  // the file existed when last looked at
  FileIdentity identity;
  bool recent = true;  // its times were recent when it was read: compare the bytes next time
  std::string bytes;   // the file as read or written
  IniFile file;        // those bytes parsed, with `pending` laid over them
  std::vector<PendingValue> pending;
  bool dirty = false;  // `pending` holds a value written by the program, not only copied defaults
  // A file that exists but cannot be read is not read again until its identity (or the error of looking at it)
  // changes, and is never overwritten.
  bool refused = false;
  int statError = 0;
  QString readProblem;   // the reason said for the file being unreadable, "" when it is readable
  QString writeProblem;  // the reason said for the last failed write, "" after a write succeeded
};

std::map<std::string, CachedStore>& StoreCache() {
  static std::map<std::string, CachedStore> cache;
  return cache;
}

int& ParseCount() {
  static int count = 0;
  return count;
}
int& ReadCount() {
  static int count = 0;
  return count;
}
int& WriteCount() {
  static int count = 0;
  return count;
}

// The writes that wait for the end of a batch on this thread.
thread_local int t_batchDepth = 0;

std::atomic<std::int64_t> g_fileLockWaitMs{3000};

CApplicationSettings::ProblemReporter& Reporter() {
  static CApplicationSettings::ProblemReporter reporter;
  return reporter;
}
QStringList& UndeliveredProblems() {
  static QStringList texts;
  return texts;
}

// Says once that the file cannot be used; the same reason again is not said again.
void ReportProblem(const QString& file, QString& said, const QString& reason) {
  if (said == reason) return;
  said = reason;
  qWarning("settings: %s cannot be used: %s", qUtf8Printable(file), qUtf8Printable(reason));
  const QString text = FormatMessageText(CApplicationSettings::GetStringLiteral("CMN_SETTINGS_FILE_UNUSABLE"),
                                         {QDir::toNativeSeparators(file), reason});
  if (Reporter()) {
    Reporter()(text);
  } else {
    UndeliveredProblems().append(text);
  }
}

QString ReasonOf(int errorNumber) {
  if (errorNumber == EFBIG) {
    return QStringLiteral("it is larger than %1 MiB").arg(IniFile::kMaxFileSize >> 20);
  }
  if (errorNumber == EISDIR) return QStringLiteral("a folder stands in its place");
  if (errorNumber == EINVAL) return QStringLiteral("it is not a regular file");
  return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool IsRecent(const struct timespec& time) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - time.tv_sec) * 1'000'000'000 +
                           (static_cast<std::int64_t>(now.tv_nsec) - time.tv_nsec);
  return age < kRecentNanoseconds;  // a time in the future counts as recent too
}

bool IsRecent(const FileIdentity& identity) {
  return IsRecent(identity.modified) || IsRecent(identity.changed);
}

// stat() of the file: true with its identity, false when it does not exist; nullopt (with the errno in `error`) when
// it cannot be looked at.
std::optional<bool> Identify(const std::string& path, FileIdentity& identity, int& error) {
  struct stat st {};
  error = 0;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    if (error == ENOENT || error == ENOTDIR) return false;
    return std::nullopt;
  }
  identity = {st.st_dev, st.st_ino, st.st_size, st.st_mode, st.st_mtim, st.st_ctim};
  return true;
}

void Apply(IniFile& file, const PendingValue& value) {
  if (value.onlyIfAbsent && file.Value(value.section, value.name)) return;
  file.SetValue(value.section, value.name, value.encoded);
}

// The cached file as it now stands on disk, with this run's pending values laid over it.
void Rebuild(CachedStore& cached, std::string bytes) {
  cached.file = IniFile::FromBytes(bytes);
  cached.bytes = std::move(bytes);
  for (const PendingValue& value : cached.pending) Apply(cached.file, value);
  ++ParseCount();
}

void ForgetDisk(CachedStore& cached) {
  const bool hadContent = cached.present || cached.refused || !cached.bytes.empty();
  cached.present = false;
  cached.refused = false;
  cached.statError = 0;
  cached.readProblem.clear();
  if (hadContent) Rebuild(cached, std::string());
}

// The settings file, read again only when it changed; with `compareBytes` its bytes are read and compared whatever
// its identity says (under the file lock, before a write). A missing file is an empty one; a file that cannot be read
// comes back `refused`, holding only this run's values. Called with the store's lock held.
CachedStore& LoadStore(const QString& path, bool compareBytes = false) {
  const std::string native = NativePath(path);
  CachedStore& cached = StoreCache()[native];
  FileIdentity identity;
  int statError = 0;
  // The identity is taken before the bytes are read: a change in between shows as a different identity next time.
  const std::optional<bool> exists = Identify(native, identity, statError);
  if (exists && !*exists) {
    ForgetDisk(cached);
    return cached;
  }
  if (exists && identity == cached.identity) {
    if (cached.refused) return cached;
    if (!compareBytes && cached.present && !cached.recent) return cached;
  }
  if (!exists && cached.refused && cached.statError == statError) return cached;

  std::string bytes;
  std::string error;
  bool missing = false;
  int readError = 0;
  ++ReadCount();
  if (!platform::ReadWholeFile(native, IniFile::kMaxFileSize, bytes, &error, &missing, &readError)) {
    if (missing) {
      ForgetDisk(cached);
      return cached;
    }
    if (!cached.refused) {
      cached.refused = true;
      cached.present = false;
      Rebuild(cached, std::string());
    }
    cached.identity = identity;
    cached.statError = statError;
    ReportProblem(path, cached.readProblem, ReasonOf(readError ? readError : statError));
    return cached;
  }
  if (cached.refused || !cached.present || bytes != cached.bytes) Rebuild(cached, std::move(bytes));
  cached.refused = false;
  cached.statError = 0;
  cached.readProblem.clear();
  cached.present = exists.value_or(false);
  cached.identity = identity;
  cached.recent = IsRecent(identity);
  return cached;
}

// Writes the file with this run's pending values: under the lock beside it, the file is read again (another program
// may have written it since), the values are laid over it and it is replaced. Called with the store's lock held.
bool Flush(const QString& filePath) {
  const std::string native = NativePath(filePath);
  CachedStore& cached = StoreCache()[native];
  const QString dir = QFileInfo(filePath).absolutePath();
  if (!QDir().mkpath(dir)) {
    ReportProblem(filePath, cached.writeProblem, QStringLiteral("its folder cannot be created"));
    return false;
  }
  const platform::FileLock lock(native, std::chrono::milliseconds(g_fileLockWaitMs.load()));
  if (!lock.Locked()) {
    ReportProblem(filePath, cached.writeProblem, QString::fromLocal8Bit(lock.Error().c_str()));
    return false;
  }
  LoadStore(filePath, true);
  if (cached.refused) return false;  // never overwrite what could not be read; it was said
  std::string bytes = cached.file.ToBytes();
  std::string error;
  if (!platform::WriteFileAtomically(native, bytes, &error)) {
    ReportProblem(filePath, cached.writeProblem, QString::fromLocal8Bit(error.c_str()));
    return false;
  }
  ++WriteCount();
  cached.pending.clear();
  cached.dirty = false;
  cached.writeProblem.clear();
  // What was written is what the next read sees, unless someone else writes meanwhile (the identity tells).
  FileIdentity identity;
  int statError = 0;
  if (Identify(native, identity, statError).value_or(false)) {
    cached.present = true;
    cached.identity = identity;
    cached.recent = IsRecent(identity);
    cached.bytes = std::move(bytes);
  } else {
    cached.identity = FileIdentity();
    cached.present = false;
  }
  return true;
}

enum class StoreKind { Write, CopiedDefault };

bool StoreValue(const QString& filePath, const QString& settingPath, const std::string& encoded,
                StoreKind kind = StoreKind::Write) {
  std::lock_guard lock(StoreMutex());
  CachedStore& cached = LoadStore(filePath);
  const SettingPath sp = Split(settingPath);
  PendingValue value{sp.section, sp.name, encoded, kind == StoreKind::CopiedDefault};
  const std::optional<std::string> current = cached.file.Value(value.section, value.name);
  // A copy of a value the file has by now is not needed, and a value written as it stands changes nothing: the file
  // is replaced only for a change.
  if (value.onlyIfAbsent && current) return true;
  if (!value.onlyIfAbsent && current == value.encoded && !cached.refused) return true;
  if (!cached.file.SetValue(value.section, value.name, value.encoded)) {
    qWarning("settings: the setting path \"%s\" cannot be stored", qUtf8Printable(settingPath));
    return false;
  }
  std::erase_if(cached.pending, [&](const PendingValue& p) {
    return IniFile::NamesEqual(p.section, value.section) && IniFile::NamesEqual(p.name, value.name);
  });
  cached.pending.push_back(std::move(value));
  if (kind == StoreKind::CopiedDefault) return true;
  cached.dirty = true;
  if (t_batchDepth > 0) return true;
  return Flush(filePath);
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

QString CApplicationSettings::InstallationDataFolder() {
  // Found from the program's own file (also without a QCoreApplication), so an installation works wherever its
  // prefix was put and needs nothing of the tree it was built from.
  static const QString installed = [] {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty()) return QString();
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../share/imvara"));
  }();
  if (!installed.isEmpty() && QFileInfo::exists(installed + QStringLiteral("/settings.ini"))) return installed;
  return QStringLiteral(IMVARA_SOURCE_DATA_DIR);
}

QString CApplicationSettings::SystemSettingsPath() {
  const QString path = EnvironmentPath("IMVARA_SYSTEM_SETTINGS");
  if (!path.isEmpty()) return path;
  return InstallationDataFolder() + QStringLiteral("/settings.ini");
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
  const IniFile& file = LoadStore(systemPath).file;
  const std::string section = Split(path).section;
  const auto raw = file.Value(section, valueName.toStdString());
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
        StoreValue(UserSettingsPath(), path, std::to_string(number), StoreKind::CopiedDefault);
        break;
      case CopyKind::AsText:
        StoreValue(UserSettingsPath(), path, EncodeText(value.text), StoreKind::CopiedDefault);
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
  const IniFile& user = LoadStore(UserSettingsPath()).file;
  if (user.HasSection(sp.section)) {
    if (const auto raw = user.Value(sp.section, sp.name)) return Decode(*raw).AsText();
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

QString CApplicationSettings::GetWritableFolder(const QString& name) {
  const QString dir = XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/imvara/") + name;
  if (QDir().mkpath(dir) && QFileInfo(dir).isWritable()) return dir;
  return {};
}

void CApplicationSettings::SetFileLockWait(std::chrono::milliseconds wait) {
  g_fileLockWaitMs.store(wait.count());
}

void CApplicationSettings::SetProblemReporter(ProblemReporter reporter) {
  std::lock_guard lock(StoreMutex());
  Reporter() = std::move(reporter);
  if (!Reporter()) return;
  const QStringList texts = std::exchange(UndeliveredProblems(), {});
  for (const QString& text : texts) Reporter()(text);
}

int CApplicationSettings::SettingsFileReads() {
  std::lock_guard lock(StoreMutex());
  return ReadCount();
}

int CApplicationSettings::SettingsFileWrites() {
  std::lock_guard lock(StoreMutex());
  return WriteCount();
}

CApplicationSettings::WriteBatch::WriteBatch() {
  ++t_batchDepth;
}

CApplicationSettings::WriteBatch::~WriteBatch() {
  Commit();
}

bool CApplicationSettings::WriteBatch::Commit() {
  if (!m_open) return true;
  m_open = false;
  if (--t_batchDepth > 0) return true;
  std::lock_guard lock(StoreMutex());
  bool ok = true;
  // The files in use now; a file left dirty by a refused write stays so until the next write to it.
  for (const QString& path : {UserSettingsPath(), SystemSettingsPath()}) {
    const auto found = StoreCache().find(NativePath(path));
    if (found != StoreCache().end() && found->second.dirty) ok = Flush(path) && ok;
  }
  return ok;
}
