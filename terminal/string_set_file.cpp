/*
 * Turns the ten string sets into the bytes of StringSets.ini and back, and picks the path to read
 * or write. Reading and writing share the same helpers for section names and string keys, so both
 * sides agree on them, and text crosses into the file as Latin-1. Load starts from the defaults
 * and lets FromBytes put the file's values over them; Save hands the whole output of ToBytes to
 * one atomic write.
 */
#include "terminal/string_set_file.h"

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "services/application_settings.h"

namespace {

constexpr char kFileName[] = "StringSets.ini";

// Sets count from 0 in memory and from 1 in the file: set 0 is "String Set 1", set 9 is "String
// Set 10".
std::string SectionName(int set) {
  return "String Set " + std::to_string(set + 1);
}

std::string StringKey(int k) {
  return "String " + std::to_string(k + 1);
}

QString FromFile(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A line break would end the line early and let the rest pass for another key.
std::string ToFile(const QString& text) {
  QByteArray bytes = text.toLatin1();
  bytes.replace('\n', ' ');
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string PathBytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

// FromBytes overwrites just the keys it finds, so these values are what a missing key reads as.
// "String 11=" without a value is found, and gives an empty string instead of the blank.
StringSetFile::StringSetFile() {
  for (int s = 0; s < kSets; ++s) {
    sets[static_cast<std::size_t>(s)].name = DefaultName(s);
    sets[static_cast<std::size_t>(s)].strings.fill(QStringLiteral(" "));
  }
}

StringSetFile StringSetFile::FromBytes(std::string_view bytes) {
  const platform::IniFile ini = platform::IniFile::FromBytes(bytes);
  StringSetFile file;
  for (int s = 0; s < kSets; ++s) {
    StringSet& set = file.sets[static_cast<std::size_t>(s)];
    const std::string section = SectionName(s);
    if (auto name = ini.Value(section, "Name")) set.name = FromFile(*name);
    // Any number but 0 turns the flag on: 2 reads as true and is written back as 1.
    set.commentsAllowed = ini.IntValue(section, "Comments Allowed", 0) != 0;
    for (int k = 0; k < StringSet::kStrings; ++k) {
      if (auto text = ini.Value(section, StringKey(k))) set.strings[static_cast<std::size_t>(k)] = FromFile(*text);
    }
  }
  return file;
}

std::string StringSetFile::ToBytes() const {
  std::string out;
  for (int s = 0; s < kSets; ++s) {
    const StringSet& set = sets[static_cast<std::size_t>(s)];
    // Appended piece by piece: gcc 12 warns, wrongly, about a literal put in front of a temporary string.
    out.append("[").append(SectionName(s)).append("] \r\n");
    out.append("Name=").append(ToFile(set.name)).append("\r\n");
    out += std::string("Comments Allowed=") + (set.commentsAllowed ? "1" : "0") + "\r\n";
    for (int k = 0; k < StringSet::kStrings; ++k) {
      out.append(StringKey(k)).append(" = ").append(ToFile(set.strings[static_cast<std::size_t>(k)])).append("\r\n");
    }
  }
  return out;
}

bool StringSetFile::Load(const QString& path, QString* error) {
  *this = StringSetFile();
  std::string bytes;
  std::string reason;
  bool missing = false;
  if (!platform::ReadWholeFile(PathBytes(path), kMaxFileSize, bytes, &reason, &missing)) {
    // The defaults set at the start are already the result here.
    if (missing) return true;
    if (error != nullptr) *error = QString::fromLocal8Bit(reason.c_str());
    return false;
  }
  *this = FromBytes(bytes);
  return true;
}

bool StringSetFile::Save(const QString& path, QString* error) const {
  std::string reason;
  if (platform::WriteFileAtomically(PathBytes(path), ToBytes(), &reason)) return true;
  if (error != nullptr) *error = QString::fromLocal8Bit(reason.c_str());
  return false;
}

QString StringSetFile::ReadPath() {
  const QString written = WritePath();
  // Until the first save there is no written copy, and the installed file is read instead.
  if (!written.isEmpty() && QFileInfo::exists(written)) return written;
  const QString home = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome")).value_or(QString());
  return home + QStringLiteral("/config/") + QLatin1String(kFileName);
}

QString StringSetFile::WritePath() {
  const QString folder = CApplicationSettings::GetWritableFolder(QStringLiteral("config"));
  // An empty result means there is no folder to write to; callers must test for it before using
  // the path.
  return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(kFileName);
}
