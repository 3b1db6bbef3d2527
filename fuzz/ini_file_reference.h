// The profile-file reader as it was before it kept the file as bytes with an index: one line per string, every
// look-up parsing the lines again. Plainly right, it is the reference the fuzz target compares with. Only where each
// section's header lies is remembered (the first header of every name, found in one pass and forgotten when a line
// changes), so asking every section of a file costs the file's length, not sections x lines.
#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ini_reference {

// Splits a profile file into lines and answers section and key questions by scanning them, with
// the lines as the only lasting state. FindSection turns a section name into a range of lines,
// FindKey searches that range, and the reads and writes build on these two. Names match without
// regard to ASCII case, and the first of several equal names wins. Writes edit single lines, so
// comments, blank lines and unparsed text survive into ToBytes. After any edit the remembered
// header positions must be dropped before the next look-up.
class LineIniFile {
 public:
  [[nodiscard]] static LineIniFile FromBytes(std::string_view bytes);
  [[nodiscard]] std::string ToBytes() const;
  [[nodiscard]] std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  [[nodiscard]] std::string Value(std::string_view section, std::string_view key, std::string_view fallback) const;
  [[nodiscard]] int IntValue(std::string_view section, std::string_view key, int fallback) const;
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool RemoveKey(std::string_view section, std::string_view key);
  [[nodiscard]] bool HasSection(std::string_view section) const;
  [[nodiscard]] std::vector<std::string> Sections() const;
  [[nodiscard]] std::vector<std::string> Keys(std::string_view section) const;
  [[nodiscard]] static bool NamesEqual(std::string_view a, std::string_view b);

 private:
  // Half-open range of line indexes. It starts after the header and ends at the next header or the
  // line count, so begin equals end for a section without lines.
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  [[nodiscard]] std::optional<Range> FindSection(std::string_view section) const;
  [[nodiscard]] std::optional<std::size_t> FindKey(const Range& range, std::string_view key) const;
  [[nodiscard]] std::size_t SectionEnd(std::size_t begin) const;
  // Inserting or erasing shifts the lines behind it, so a kept index could point at the wrong
  // line. Each edit in SetValue and RemoveKey calls this.
  void LinesChanged() { m_headers.reset(); }

  std::vector<std::string> m_lines;
  // Line ending that ToBytes writes after every line; it stays CRLF for input without a line feed.
  bool m_crlf = true;
  // Folded section name -> line of its first header; built on the first look-up after a change.
  mutable std::optional<std::unordered_map<std::string, std::size_t>> m_headers;
};

namespace detail {

inline constexpr std::string_view kBlanks = " \t\r";

// The result is a view into s, so it lives no longer than the text behind it. All-blank input
// gives an empty view.
inline std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Bytes outside A to Z pass unchanged, so accented letters match only byte for byte, whatever the
// locale.
inline char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// Classifies one line; the returned views point into it and go stale when that line is changed.
// Comments, blank lines, a "[" without "]" and lines without a key name all stay Other.
inline ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return parsed;
  if (t.front() == '[') {
    const auto close = t.find(']');
    if (close == std::string_view::npos) return parsed;
    parsed.kind = LineKind::Section;
    // Text after the first "]" is ignored, so "[A] x" names section A.
    parsed.name = Trim(t.substr(1, close - 1));
    return parsed;
  }
  // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c".
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return parsed;
  parsed.name = Trim(t.substr(0, eq));
  if (parsed.name.empty()) return parsed;
  parsed.kind = LineKind::Key;
  parsed.value = Trim(t.substr(eq + 1));
  return parsed;
}

inline std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

inline bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

inline bool IsBlank(std::string_view line) {
  return Trim(line).empty();
}

}  // namespace detail

using namespace detail;

// Folds as Folded does, so key comparison here and the hashed names elsewhere agree on what is
// equal. Blanks are not trimmed.
inline bool LineIniFile::NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

inline LineIniFile LineIniFile::FromBytes(std::string_view bytes) {
  LineIniFile file;
  const auto firstLf = bytes.find('\n');
  // The first line feed decides for the whole file, so mixed endings come out uniform from
  // ToBytes.
  file.m_crlf = firstLf == std::string_view::npos || (firstLf > 0 && bytes[firstLf - 1] == '\r');
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) lf = bytes.size();
    std::string_view line = bytes.substr(pos, lf - pos);
    // One carriage return is dropped as part of the line ending; a further one stays in the line's
    // text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.m_lines.emplace_back(line);
    // A final line feed adds no empty line: "a\n" and "a" both give one line, and ToBytes ends
    // both with a line ending.
    pos = lf + 1;
  }
  return file;
}

inline std::string LineIniFile::ToBytes() const {
  const std::string_view eol = m_crlf ? "\r\n" : "\n";
  std::string out;
  for (const auto& line : m_lines) {
    out += line;
    out += eol;
  }
  return out;
}

inline std::size_t LineIniFile::SectionEnd(std::size_t begin) const {
  std::size_t end = begin;
  while (end < m_lines.size() && ParseLine(m_lines[end]).kind != LineKind::Section) ++end;
  return end;
}

inline std::optional<LineIniFile::Range> LineIniFile::FindSection(std::string_view section) const {
  // The unnamed section: the lines before the first header.
  if (section.empty()) return Range{0, SectionEnd(0)};
  if (!m_headers) {
    m_headers.emplace();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
      const ParsedLine p = ParseLine(m_lines[i]);
      if (p.kind == LineKind::Section) m_headers->emplace(Folded(p.name), i);  // the first one stays
    }
  }
  const auto found = m_headers->find(Folded(section));
  if (found == m_headers->end()) return std::nullopt;
  // Only the lines under the first header of that name belong to the section; keys under a
  // repeated header are not found.
  return Range{found->second + 1, SectionEnd(found->second + 1)};
}

inline std::optional<std::size_t> LineIniFile::FindKey(const Range& range, std::string_view key) const {
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const ParsedLine p = ParseLine(m_lines[i]);
    if (p.kind == LineKind::Key && NamesEqual(p.name, key)) return i;
  }
  return std::nullopt;
}

// A missing section and a missing key both give nullopt, while "a=" gives an empty string.
inline std::optional<std::string> LineIniFile::Value(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto line = FindKey(*range, key);
  if (!line) return std::nullopt;
  return std::string(ParseLine(m_lines[*line]).value);
}

inline std::string LineIniFile::Value(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto v = Value(section, key);
  return v ? std::move(*v) : std::string(fallback);
}

// The fallback serves only a missing key. Text without leading digits gives 0, and "12ab" gives
// 12.
inline int LineIniFile::IntValue(std::string_view section, std::string_view key, int fallback) const {
  const auto v = Value(section, key);
  if (!v) return fallback;
  std::string_view s = *v;
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Stopping at INT_MAX + 1 keeps n from overflowing on long digit runs, yet still lets a
    // negative value reach INT_MIN. A positive one is cut to INT_MAX below.
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) return static_cast<int>(-n);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// Refuses, before touching any line, names that would not read back as given. The value is stored
// as passed, but its outer blanks are trimmed on reading.
inline bool LineIniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  // ParseLine ends the name at the first "]" and trims it, so such a section could never be found
  // again.
  if (section.find(']') != std::string_view::npos || Trim(section) != section) return false;
  if (key.empty() || Trim(key) != key || key.find('=') != std::string_view::npos) return false;
  // These first characters would make the new line a header or a comment.
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;

  auto range = FindSection(section);
  if (!range) {
    m_lines.push_back("[" + std::string(section) + "]");
    LinesChanged();
    // The new header is the last line, so its section is empty and the key is appended right after
    // it.
    range = Range{m_lines.size(), m_lines.size()};
  }
  if (const auto line = FindKey(*range, key)) {
    // Keeps the file's own spelling: setting "KEY" to 2 over "Key = 1" leaves "Key=2".
    const std::string spelling(ParseLine(m_lines[*line]).name);
    m_lines[*line] = spelling + "=" + std::string(value);
    LinesChanged();  // a value with ']' may turn a key spelled "[x" into a header
    return true;
  }
  // After the section's last non-blank line, so blank lines that separate it from the next one stay there.
  std::size_t at = range->end;
  while (at > range->begin && IsBlank(m_lines[at - 1])) --at;
  // With lines "[A]", "x=1", "" and "[B]", A's range is 1 to 3; the blank line moves the insertion
  // point back to 2, directly after "x=1".
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + "=" + std::string(value));
  LinesChanged();
  return true;
}

// Removes the first match only, so with "a=1" and "a=2" the second then answers. The header stays
// even when no key is left.
inline bool LineIniFile::RemoveKey(std::string_view section, std::string_view key) {
  const auto range = FindSection(section);
  if (!range) return false;
  const auto line = FindKey(*range, key);
  if (!line) return false;
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
  LinesChanged();
  return true;
}

inline bool LineIniFile::HasSection(std::string_view section) const {
  // FindSection always returns a range for the empty name, so the unnamed section counts as
  // present only when it holds a key.
  if (section.empty()) return !Keys(section).empty();
  return FindSection(section).has_value();
}

inline std::vector<std::string> LineIniFile::Sections() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  if (!Keys({}).empty()) names.emplace_back();
  for (const auto& line : m_lines) {
    const ParsedLine p = ParseLine(line);
    // A "[]" header ends the section before it but is not listed, since the empty name stands for
    // the lines before the first header.
    if (p.kind != LineKind::Section || p.name.empty()) continue;
    if (seen.insert(Folded(p.name)).second) names.emplace_back(p.name);
  }
  return names;
}

// Lists keys in file order, each in its first spelling, which is also the line Value reads.
inline std::vector<std::string> LineIniFile::Keys(std::string_view section) const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  const auto range = FindSection(section);
  if (!range) return names;
  for (std::size_t i = range->begin; i < range->end; ++i) {
    const ParsedLine p = ParseLine(m_lines[i]);
    if (p.kind != LineKind::Key) continue;
    if (seen.insert(Folded(p.name)).second) names.emplace_back(p.name);
  }
  return names;
}

}  // namespace ini_reference
