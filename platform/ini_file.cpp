#include "platform/ini_file.h"

#include <climits>
#include <cstring>
#include <unordered_map>

#include "platform/atomic_file.h"

namespace platform {
namespace {

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  std::size_t first = 0, last = s.size();
  while (first < last && IsBlankChar(s[first])) ++first;
  while (last > first && IsBlankChar(s[last - 1])) --last;
  return s.substr(first, last - first);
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

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsBlank(std::string_view line) {
  return Trim(line).empty();
}

void FoldInto(std::string& out, std::string_view s) {
  out.assign(s);
  for (char& c : out) c = FoldAscii(c);
}

}  // namespace

struct IniFile::Index {
  struct Section {
    std::size_t header = std::string::npos;  // line start of the header; npos for the unnamed section
    Range body;
    bool keysIndexed = false;
    std::unordered_map<std::string, std::size_t> keys;  // folded name -> line start of its first line
    std::vector<std::size_t> keyOrder;                  // line starts of the first lines, in file order
  };
  Section unnamed;
  std::vector<Section> sections;                        // the first section of each name, in file order
  std::unordered_map<std::string, std::size_t> byName;  // folded name -> position in sections
};

IniFile::IniFile() = default;
IniFile::IniFile(const IniFile& other) : m_text(other.m_text), m_crlf(other.m_crlf) {}

IniFile& IniFile::operator=(const IniFile& other) {
  if (this != &other) {
    m_text = other.m_text;
    m_crlf = other.m_crlf;
    m_index.reset();
  }
  return *this;
}

IniFile::IniFile(IniFile&& other) noexcept = default;
IniFile& IniFile::operator=(IniFile&& other) noexcept = default;
IniFile::~IniFile() = default;

bool IniFile::NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

IniFile IniFile::FromBytes(std::string_view bytes) {
  IniFile file;
  file.m_text.assign(bytes);
  const auto firstLf = bytes.find('\n');
  file.m_crlf = firstLf == std::string_view::npos || (firstLf > 0 && bytes[firstLf - 1] == '\r');
  return file;
}

IniFile::LoadResult IniFile::Load(const std::string& path, std::string* error) {
  *this = IniFile();
  std::string bytes;
  bool missing = false;
  if (!ReadWholeFile(path, kMaxFileSize, bytes, error, &missing)) {
    return missing ? LoadResult::Missing : LoadResult::Failed;
  }
  // The bytes are taken over, not copied: a large file is held once.
  const auto firstLf = bytes.find('\n');
  m_crlf = firstLf == std::string::npos || (firstLf > 0 && bytes[firstLf - 1] == '\r');
  m_text = std::move(bytes);
  return LoadResult::Loaded;
}

std::string_view IniFile::LineAt(std::size_t offset) const {
  const std::string_view text(m_text);
  auto end = text.find('\n', offset);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(offset, end - offset);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string IniFile::ToBytes() const {
  const std::string_view eol = m_crlf ? "\r\n" : "\n";
  std::string out;
  out.reserve(m_text.size() + (m_text.size() >> 4) + eol.size());
  std::size_t pos = 0;
  while (pos < m_text.size()) {
    const std::string_view line = LineAt(pos);
    out += line;
    out += eol;
    const auto lf = m_text.find('\n', pos);
    pos = lf == std::string::npos ? m_text.size() : lf + 1;
  }
  return out;
}

bool IniFile::Save(const std::string& path, std::string* error) const {
  return WriteFileAtomically(path, ToBytes(), error);
}

IniFile::Index& IniFile::Indexed() const {
  if (m_index) return *m_index;
  auto index = std::make_unique<Index>();
  const char* const text = m_text.data();
  const std::size_t size = m_text.size();
  index->unnamed.body = {0, size};
  bool sawHeader = false;
  std::size_t open = std::string::npos;  // the section whose end is the next header
  std::string folded;
  // Headers are the lines whose first non-blank character is "[": found by searching for that character, so blank
  // lines, comments and keys cost no more than the search.
  std::size_t pos = 0;
  while (pos < size) {
    const void* found = std::memchr(text + pos, '[', size - pos);
    if (found == nullptr) break;
    const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    std::size_t start = bracket;
    while (start > 0 && IsBlankChar(text[start - 1])) --start;
    const void* lf = std::memchr(text + bracket, '\n', size - bracket);
    const std::size_t next = lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
    pos = next;
    if (start > 0 && text[start - 1] != '\n') continue;  // a "[" inside a line
    const ParsedLine parsed = ParseLine(LineAt(start));
    if (parsed.kind != LineKind::Section) continue;
    if (!sawHeader) index->unnamed.body.end = start;
    sawHeader = true;
    if (open != std::string::npos) index->sections[open].body.end = start;
    open = std::string::npos;
    if (parsed.name.empty()) continue;  // "[]" is no section a name can reach
    FoldInto(folded, parsed.name);
    if (index->byName.find(folded) != index->byName.end()) continue;  // later duplicates are ignored
    index->byName.emplace(folded, index->sections.size());
    Index::Section section;
    section.header = start;
    section.body = {next, size};
    open = index->sections.size();
    index->sections.push_back(std::move(section));
  }
  m_index = std::move(index);
  return *m_index;
}

namespace {

// Fills the key index of a section from its lines.
template <typename Section>
void IndexKeys(const std::string& text, Section& section) {
  if (section.keysIndexed) return;
  section.keysIndexed = true;
  const char* const data = text.data();
  const std::size_t end = section.body.end;
  std::string folded;
  std::string_view previous;
  std::size_t pos = section.body.begin;
  std::size_t lineStart = pos;
  while (pos < end) {
    // Blank lines and leading blanks, quickly.
    while (pos < end && (IsBlankChar(data[pos]) || data[pos] == '\n')) {
      if (data[pos] == '\n') lineStart = pos + 1;
      ++pos;
    }
    if (pos >= end) break;
    const void* lf = std::memchr(data + pos, '\n', end - pos);
    const std::size_t lineEnd = lf == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    std::string_view line(data + lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const ParsedLine parsed = ParseLine(line);
    // A run of lines with the same key spelling costs no hashing: only the first of them can count.
    if (parsed.kind == LineKind::Key && parsed.name != previous) {
      previous = parsed.name;
      FoldInto(folded, parsed.name);
      if (section.keys.try_emplace(folded, lineStart).second) section.keyOrder.push_back(lineStart);
    }
    pos = lineEnd + 1;
    lineStart = pos;
  }
}

}  // namespace

std::optional<IniFile::Range> IniFile::FindSection(std::string_view section) const {
  const Index& index = Indexed();
  if (section.empty()) return index.unnamed.body;
  std::string folded;
  FoldInto(folded, section);
  const auto it = index.byName.find(folded);
  if (it == index.byName.end()) return std::nullopt;
  return index.sections[it->second].body;
}

std::optional<std::size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
  Index& index = Indexed();
  Index::Section* found = &index.unnamed;
  std::string folded;
  if (!section.empty()) {
    FoldInto(folded, section);
    const auto it = index.byName.find(folded);
    if (it == index.byName.end()) return std::nullopt;
    found = &index.sections[it->second];
  }
  IndexKeys(m_text, *found);
  FoldInto(folded, key);
  const auto it = found->keys.find(folded);
  if (it == found->keys.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const auto line = FindKey(section, key);
  if (!line) return std::nullopt;
  return std::string(ParseLine(LineAt(*line)).value);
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

void IniFile::Replace(std::size_t begin, std::size_t end, std::string_view lineText) {
  m_text.replace(begin, end - begin, lineText);
  m_index.reset();
}

bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string_view::npos || Trim(section) != section) return false;
  if (key.empty() || Trim(key) != key || key.find('=') != std::string_view::npos) return false;
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;

  // Every line ends in '\n' from here on, so a line can be put after any other.
  if (!m_text.empty() && m_text.back() != '\n') Replace(m_text.size(), m_text.size(), "\n");
  const std::string line = std::string(key) + "=" + std::string(value);
  const auto range = FindSection(section);
  if (!range) {
    Replace(m_text.size(), m_text.size(), "[" + std::string(section) + "]\n" + line + "\n");
    return true;
  }
  if (const auto at = FindKey(section, key)) {
    const std::string spelling(ParseLine(LineAt(*at)).name);
    Replace(*at, m_text.find('\n', *at), spelling + "=" + std::string(value));
    return true;
  }
  // After the section's last non-blank line, so blank lines that separate it from the next one stay there.
  std::size_t at = range->end;
  while (at > range->begin) {
    const auto previousLf = at >= 2 ? m_text.rfind('\n', at - 2) : std::string::npos;
    const std::size_t previous = previousLf == std::string::npos ? 0 : previousLf + 1;
    if (previous < range->begin || !IsBlank(LineAt(previous))) break;
    at = previous;
  }
  Replace(at, at, line + "\n");
  return true;
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
  const auto line = FindKey(section, key);
  if (!line) return false;
  const auto lf = m_text.find('\n', *line);
  Replace(*line, lf == std::string::npos ? m_text.size() : lf + 1, {});
  return true;
}

bool IniFile::HasSection(std::string_view section) const {
  if (section.empty()) return !Keys(section).empty();
  return FindSection(section).has_value();
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  if (!Keys({}).empty()) names.emplace_back();
  for (const Index::Section& section : Indexed().sections) names.emplace_back(ParseLine(LineAt(section.header)).name);
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> names;
  if (!FindSection(section)) return names;
  Index& index = Indexed();
  Index::Section* found = &index.unnamed;
  if (!section.empty()) {
    std::string folded;
    FoldInto(folded, section);
    found = &index.sections[index.byName.at(folded)];
  }
  IndexKeys(m_text, *found);
  for (const std::size_t line : found->keyOrder) names.emplace_back(ParseLine(LineAt(line)).name);
  return names;
}

}  // namespace platform
