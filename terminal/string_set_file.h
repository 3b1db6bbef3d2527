// The ten string sets of the function keys F2 to F12 and their file, StringSets.ini.
#pragma once

#include <QString>

#include <array>
#include <string>
#include <string_view>

struct StringSet {
  static constexpr int kStrings = 11;  // F2 to F12

  QString name;
  bool commentsAllowed = false;  // "//" starts a remark that is not sent
  std::array<QString, kStrings> strings;
};

// The file is 8-bit text in profile form with CR LF line ends:
//
//   [String Set N]          (N = 1 to 10, a blank after the bracket)
//   Name=<name>
//   Comments Allowed=<1 or 0>
//   String K = <text>       (K = 1 to 11)
//
// Reading follows the profile rules (names without regard to case, blanks around names and values ignored, the first
// of repeated keys wins); a missing key takes its default: the section's name, no comments, one blank. Strings and
// names are kept whole, however long.
class StringSetFile {
 public:
  static constexpr int kSets = 10;
  // Larger files are refused: the sets of a full file take a few kilobytes.
  static constexpr std::size_t kMaxFileSize = 1u << 20;

  StringSetFile();

  std::array<StringSet, kSets> sets;

  // Any bytes give ten sets.
  [[nodiscard]] static StringSetFile FromBytes(std::string_view bytes);
  // The whole file, sections in order.
  [[nodiscard]] std::string ToBytes() const;

  // A missing file gives the defaults and true; an unreadable or too large one the defaults, false and the reason.
  bool Load(const QString& path, QString* error = nullptr);
  // Replaces the file as a whole (never a mix of old and new content); false and the reason when it cannot.
  [[nodiscard]] bool Save(const QString& path, QString* error = nullptr) const;

  // Where the program reads the sets: the copy the user saved, else the installed file below ApplicationHome.
  [[nodiscard]] static QString ReadPath();
  // Where the program writes them: ApplicationHome's config folder, or the user's state folder when the
  // installation cannot be written.
  [[nodiscard]] static QString WritePath();

  [[nodiscard]] static QString DefaultName(int set) { return QStringLiteral("String Set %1").arg(set + 1); }
};
