#include "platform/ini_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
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

// Seeded once per process, so that no file can be written to make all its names collide.
std::uint64_t HashSeed() {
  static const std::uint64_t seed = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  return seed;
}

// A hash of the name with ASCII letters folded, so that names equal without regard to case hash alike.
std::uint32_t FoldedHash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ HashSeed();
  for (const char c : name) {
    h ^= static_cast<unsigned char>(FoldAscii(c));
    h *= 0x100000001b3ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

// A hash set of entry numbers whose names stay in the file's bytes: `nameOf(entry)` reads an entry's name, so an
// entry costs eight to sixteen bytes here instead of a copy of its name. Open addressing with linear probing, at most
// three quarters full; each slot keeps its name's hash, so a probe reads the name only when the hashes agree and a
// growth never reads names. Entry numbers fit 32 bits: a file would need more than 12 GiB to hold more names.
class NameTable {
 public:
  template <typename NameOf>
  [[nodiscard]] std::optional<std::size_t> Find(std::string_view name, const NameOf& nameOf) const {
    if (m_slots.empty()) return std::nullopt;
    const std::uint32_t hash = FoldedHash(name);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = m_slots[i];
      if (slot.entry == 0) return std::nullopt;
      if (slot.hash == hash && IniFile::NamesEqual(nameOf(slot.entry - 1), name)) return slot.entry - 1;
    }
  }

  // Adds `entry` under `name` unless an equal name is in already (false then).
  template <typename NameOf>
  bool Insert(std::string_view name, std::size_t entry, const NameOf& nameOf) {
    if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
    const std::uint32_t hash = FoldedHash(name);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    for (; m_slots[i].entry != 0; i = (i + 1) & mask) {
      if (m_slots[i].hash == hash && IniFile::NamesEqual(nameOf(m_slots[i].entry - 1), name)) return false;
    }
    m_slots[i] = {static_cast<std::uint32_t>(entry + 1), hash};
    ++m_count;
    return true;
  }

 private:
  struct Slot {
    std::uint32_t entry = 0;  // entry + 1; 0 is free
    std::uint32_t hash = 0;
  };

  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, m_slots.size() * 2));
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t i = slot.hash & mask;
      while (m_slots[i].entry != 0) i = (i + 1) & mask;
      m_slots[i] = slot;
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
};

}  // namespace

struct IniFile::KeyIndex {
  Range body;
  std::vector<std::size_t> lines;  // line start of each name's first key line, in file order
  NameTable names;                 // positions in lines
};

struct IniFile::Index {
  std::size_t firstHeader = 0;       // where the unnamed section ends
  std::vector<std::size_t> headers;  // line start of each name's first header, in file order
  NameTable names;                   // positions in headers
  // By position in headers (npos for the unnamed section); filled on the first look-up in a section.
  std::unordered_map<std::size_t, KeyIndex> keys;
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

std::size_t IniFile::NextLine(std::size_t offset) const {
  const void* lf = std::memchr(m_text.data() + offset, '\n', m_text.size() - offset);
  return lf == nullptr ? m_text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - m_text.data()) + 1;
}

std::size_t IniFile::NextHeader(std::size_t pos, std::string_view* name) const {
  const char* const text = m_text.data();
  const std::size_t size = m_text.size();
  // Headers are the lines whose first non-blank character is "[": found by searching for that character, so blank
  // lines, comments and keys cost no more than the search.
  while (pos < size) {
    const void* found = std::memchr(text + pos, '[', size - pos);
    if (found == nullptr) break;
    const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    std::size_t start = bracket;
    while (start > 0 && IsBlankChar(text[start - 1])) --start;
    pos = NextLine(bracket);
    if (start > 0 && text[start - 1] != '\n') continue;  // a "[" inside a line
    const ParsedLine parsed = ParseLine(LineAt(start));
    if (parsed.kind != LineKind::Section) continue;
    if (name != nullptr) *name = parsed.name;
    return start;
  }
  return size;
}

IniFile::Index& IniFile::Indexed() const {
  if (m_index) return *m_index;
  auto index = std::make_unique<Index>();
  const auto headerName = [&](std::size_t entry) { return NameAt(index->headers[entry]); };
  std::string_view name;
  index->firstHeader = NextHeader(0, &name);
  for (std::size_t at = index->firstHeader; at < m_text.size(); at = NextHeader(NextLine(at), &name)) {
    if (name.empty()) continue;  // "[]" is no section a name can reach
    // Later duplicates are ignored.
    if (index->names.Insert(name, index->headers.size(), headerName)) index->headers.push_back(at);
  }
  m_index = std::move(index);
  return *m_index;
}

namespace {

// Fills the key index of a section from its lines.
template <typename KeyIndex, typename LineName>
void IndexKeys(const std::string& text, KeyIndex& keys, const LineName& lineName) {
  const char* const data = text.data();
  const std::size_t end = keys.body.end;
  const auto keyName = [&](std::size_t entry) { return lineName(keys.lines[entry]); };
  std::string_view previous;
  std::size_t pos = keys.body.begin;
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
      if (keys.names.Insert(parsed.name, keys.lines.size(), keyName)) keys.lines.push_back(lineStart);
    }
    pos = lineEnd + 1;
    lineStart = pos;
  }
}

}  // namespace

std::string_view IniFile::NameAt(std::size_t line) const {
  return ParseLine(LineAt(line)).name;
}

std::optional<std::size_t> IniFile::FindHeader(std::string_view section) const {
  const Index& index = Indexed();
  return index.names.Find(section, [&](std::size_t e) { return NameAt(index.headers[e]); });
}

std::optional<IniFile::Range> IniFile::FindSection(std::string_view section) const {
  const Index& index = Indexed();
  if (section.empty()) return Range{0, index.firstHeader};
  const auto entry = FindHeader(section);
  if (!entry) return std::nullopt;
  const std::size_t begin = NextLine(index.headers[*entry]);
  return Range{begin, NextHeader(begin)};
}

IniFile::KeyIndex* IniFile::FindKeys(std::string_view section) const {
  Index& index = Indexed();
  std::size_t entry = std::string::npos;
  if (!section.empty()) {
    const auto found = FindHeader(section);
    if (!found) return nullptr;
    entry = *found;
  }
  const auto [it, added] = index.keys.try_emplace(entry);
  KeyIndex& keys = it->second;
  if (added) {
    const std::size_t begin = entry == std::string::npos ? 0 : NextLine(index.headers[entry]);
    keys.body = {begin, entry == std::string::npos ? index.firstHeader : NextHeader(begin)};
    IndexKeys(m_text, keys, [&](std::size_t line) { return NameAt(line); });
  }
  return &keys;
}

std::optional<std::size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
  const KeyIndex* keys = FindKeys(section);
  if (keys == nullptr) return std::nullopt;
  const auto entry = keys->names.Find(key, [&](std::size_t e) { return NameAt(keys->lines[e]); });
  if (!entry) return std::nullopt;
  return keys->lines[*entry];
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
  return FindHeader(section).has_value();
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  if (!Keys({}).empty()) names.emplace_back();
  for (const std::size_t header : Indexed().headers) names.emplace_back(NameAt(header));
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> names;
  const KeyIndex* keys = FindKeys(section);
  if (keys == nullptr) return names;
  for (const std::size_t line : keys->lines) names.emplace_back(NameAt(line));
  return names;
}

}  // namespace platform
