// The settings store over files a user may have edited by hand or another program may change at any time: whatever
// the two files hold, a read answers what the files on disk say at that moment (the kept parsed copy never answers
// for a file that changed), a write reads back as written and lands in the per-user file, and a refused write leaves
// that file as it was.
//
// Input: the machine-wide file, then "\xFF\xFF", then the per-user file (without the separator, both get the input).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "services/application_settings.h"
#include "services/setting_value.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Sandbox {
  QTemporaryDir dir;
  QString system;
  QString user;
};

// The two files live in a private folder for the whole run; the store finds them through its variables.
const Sandbox& Files() {
  static Sandbox* sandbox = [] {
    auto* s = new Sandbox;
    if (!s->dir.isValid()) std::abort();
    s->system = s->dir.filePath(QStringLiteral("system.ini"));
    s->user = s->dir.filePath(QStringLiteral("user.ini"));
    qputenv("IMVARA_SYSTEM_SETTINGS", QFile::encodeName(s->system));
    qputenv("IMVARA_USER_SETTINGS", QFile::encodeName(s->user));
    return s;
  }();
  return *sandbox;
}

// Rewrites the file in place, as an editor may: often the same inode, sometimes the same size and time stamp.
void Put(const QString& path, std::string_view bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
    std::abort();
}

std::string Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

platform::IniFile OnDisk(const QString& path) {
  platform::IniFile file;
  Check(file.Load(QFile::encodeName(path).toStdString()) != platform::IniFile::LoadResult::Failed);
  return file;
}

struct Name {
  std::string section;
  std::string key;
  QString Path() const {
    const QString key16 = QString::fromStdString(key);
    return section.empty() ? key16 : QString::fromStdString(section) + u'\\' + key16;
  }
};

// What a read must answer, from the files as they are now: the per-user value when its key is there, else the
// machine-wide one.
std::optional<QString> Expected(const Name& name) {
  const platform::IniFile user = OnDisk(Files().user);
  if (user.HasSection(name.section)) {
    if (const auto raw = user.Value(name.section, name.key)) return setting_value::Decode(*raw).AsText();
  }
  const platform::IniFile system = OnDisk(Files().system);
  if (const auto raw = system.Value(name.section, name.key)) return setting_value::Decode(*raw).AsText();
  return std::nullopt;
}

bool RoundTrips(const std::string& text) {
  return QString::fromStdString(text).toStdString() == text;
}

// Names a setting path can reach as they stand: UTF-8 text, no backslash in the key (it would split elsewhere), and
// not the two values the store treats apart.
bool Reachable(const Name& name) {
  const QString key = QString::fromStdString(name.key).toUpper();
  return !name.key.empty() && name.key.find('\\') == std::string::npos && RoundTrips(name.section) &&
         RoundTrips(name.key) && key != QLatin1String("APPLICATIONHOME") && key != QLatin1String("APPLICATIONPATH");
}

// The first key of the first two sections of a file, as names to try; each name once.
void CollectNames(std::string_view bytes, std::vector<Name>& names) {
  const platform::IniFile file = platform::IniFile::FromBytes(bytes);
  int taken = 0;
  for (const auto& section : file.Sections()) {
    const auto keys = file.Keys(section);
    if (keys.empty()) continue;
    const Name name{section, keys.front()};
    const bool known = std::any_of(names.begin(), names.end(), [&](const Name& n) {
      return platform::IniFile::NamesEqual(n.section, name.section) && platform::IniFile::NamesEqual(n.key, name.key);
    });
    if (Reachable(name) && !known) names.push_back(name);
    if (++taken == 2) break;
  }
}

// Each name read once: a read may copy a machine-wide default, which the store keeps and writes with its next write,
// so only the first read after the files changed answers from the files alone.
void ReadsAsOnDisk(const std::vector<Name>& names) {
  for (const Name& name : names) {
    const std::optional<QString> expected = Expected(name);
    Check(CApplicationSettings::ReadSetting(name.Path()) == expected);
  }
}

// Writes the store can always make, at least one of them a change: it writes the defaults it copied with it, so
// none is left for the next input.
void WriteCopiedDefaults() {
  for (const int value : {0, 1}) Check(CApplicationSettings::WriteSetting(QStringLiteral("Fuzz\\Flush"), value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\xFF\xFF");
  const std::string_view system = split == std::string_view::npos ? input : input.substr(0, split);
  const std::string_view user = split == std::string_view::npos ? input : input.substr(split + 2);
  Put(Files().system, system);
  Put(Files().user, user);

  std::vector<Name> names = {{"Fuzz", "Value"}, {"", "Root"}};
  CollectNames(user, names);
  CollectNames(system, names);
  ReadsAsOnDisk(names);
  WriteCopiedDefaults();

  // A write reads back as written, from the store and from the file; other names still read as the files say.
  const QString text = QString::fromLatin1(input.substr(0, 24));
  for (const Name& name : names) {
    const std::string before = Bytes(Files().user);
    if (CApplicationSettings::WriteSetting(name.Path(), text)) {
      Check(CApplicationSettings::ReadSetting(name.Path()) == text);
      Check(Expected(name) == text);
    } else {
      Check(Bytes(Files().user) == before);
    }
  }
  if (CApplicationSettings::WriteSetting(names.back().Path(), static_cast<int>(size) - 1000))
    Check(CApplicationSettings::ReadSetting(names.back().Path()) == QString::number(static_cast<int>(size) - 1000));
  ReadsAsOnDisk(names);
  WriteCopiedDefaults();

  // Another program puts the old per-user file back (in place, within the same time stamp tick): seen at once.
  Put(Files().user, user);
  ReadsAsOnDisk(names);
  WriteCopiedDefaults();
  return 0;
}
