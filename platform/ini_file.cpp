#include "platform/ini_file.h"

#include <climits>
#include <unordered_set>

#include "platform/atomic_file.h"

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return parsed;
  if (t.front() == '[') {
    const auto close = t.find(']');
    if (close == std::string_view::npos) return parsed;
    parsed.kind = LineKind::Section;
    parsed.name = Trim(t.substr(1, close - 1));
    return parsed;
  }
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return parsed;
  parsed.name = Trim(t.substr(0, eq));
  if (parsed.name.empty()) return parsed;
  parsed.kind = LineKind::Key;
  parsed.value = Trim(t.substr(eq + 1));
  return parsed;
}

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsBlank(std::string_view line) {
  return Trim(line).empty();
}

}  // namespace

bool IniFile::NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

IniFile IniFile::FromBytes(std::string_view bytes) {
  IniFile file;
  const auto firstLf = bytes.find('\n');
  file.m_crlf = firstLf == std::string_view::npos || (firstLf > 0 && bytes[firstLf - 1] == '\r');
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) lf = bytes.size();
    std::string_view line = bytes.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.m_lines.emplace_back(line);
    pos = lf + 1;
  }
  return file;
}

IniFile::LoadResult IniFile::Load(const std::string& path, std::string* error) {
  *this = IniFile();
  std::string bytes;
  bool missing = false;
  if (!ReadWholeFile(path, kMaxFileSize, bytes, error, &missing)) {
    return missing ? LoadResult::Missing : LoadResult::Failed;
  }
  *this = FromBytes(bytes);
  return LoadResult::Loaded;
}

std::string IniFile::ToBytes() const {
  const std::string_view eol = m_crlf ? "\r\n" : "\n";
  std::string out;
  for (const auto& line : m_lines) {
    out += line;
    out += eol;
  }
  return out;
}

bool IniFile::Save(const std::string& path, std::string* error) const {
  return WriteFileAtomically(path, ToBytes(), error);
}

std::optional<IniFile::Range> IniFile::FindSection(std::string_view section) const {
  if (section.empty()) {
    // The unnamed section: the lines before the first header.
    std::size_t end = 0;
    while (end < m_lines.size() && ParseLine(m_lines[end]).kind != LineKind::Section) ++end;
    return Range{0, end};
  }
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const ParsedLine p = ParseLine(m_lines[i]);
    if (p.kind != LineKind::Section || !NamesEqual(p.name, section)) continue;
    std::size_t end = i + 1;
    while (end < m_lines.size() && ParseLine(m_lines[end]).kind != LineKind::Section) ++end;
    return Range{i + 1, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniFile::FindKey(const Range& range, std::string_view key) const {
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const ParsedLine p = ParseLine(m_lines[i]);
    if (p.kind == LineKind::Key && NamesEqual(p.name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto line = FindKey(*range, key);
  if (!line) return std::nullopt;
  return std::string(ParseLine(m_lines[*line]).value);
}

std::string IniFile::Value(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto v = Value(section, key);
  return v ? std::move(*v) : std::string(fallback);
}

int IniFile::IntValue(std::string_view section, std::string_view key, int fallback) const {
  const auto v = Value(section, key);
  if (!v) return fallback;
  std::string_view s = *v;
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) return static_cast<int>(-n);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string_view::npos || Trim(section) != section) return false;
  if (key.empty() || Trim(key) != key || key.find('=') != std::string_view::npos) return false;
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;

  auto range = FindSection(section);
  if (!range) {
    m_lines.push_back("[" + std::string(section) + "]");
    range = Range{m_lines.size(), m_lines.size()};
  }
  if (const auto line = FindKey(*range, key)) {
    const std::string spelling(ParseLine(m_lines[*line]).name);
    m_lines[*line] = spelling + "=" + std::string(value);
    return true;
  }
  // After the section's last non-blank line, so blank lines that separate it from the next one stay there.
  std::size_t at = range->end;
  while (at > range->begin && IsBlank(m_lines[at - 1])) --at;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + "=" + std::string(value));
  return true;
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
  const auto range = FindSection(section);
  if (!range) return false;
  const auto line = FindKey(*range, key);
  if (!line) return false;
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
  return true;
}

bool IniFile::HasSection(std::string_view section) const {
  if (section.empty()) return !Keys(section).empty();
  return FindSection(section).has_value();
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  if (!Keys({}).empty()) names.emplace_back();
  for (const auto& line : m_lines) {
    const ParsedLine p = ParseLine(line);
    if (p.kind != LineKind::Section || p.name.empty()) continue;
    if (seen.insert(Folded(p.name)).second) names.emplace_back(p.name);
  }
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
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

}  // namespace platform
