// Profile (INI) files read and written with the rules of the classic profile functions.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An INI file held as its bytes, so that a write changes one line and keeps everything else (comments, blank
// lines, lines it does not understand, the order and spelling of names) as it was.
//
// Reading rules:
// - "[name]" starts a section; blanks around the line and around the name are ignored, text after "]" too.
// - "key=value" inside a section; key and value are trimmed of blanks and tabs; the first "=" splits them.
// - Section and key names are compared without regard to ASCII letter case.
// - The first matching section and, in it, the first matching key win; later duplicates are ignored.
// - Lines end in CR LF or LF; lines starting with ";" or "#" are comments; other lines are ignored.
// - Lines before the first section form the section "" (unnamed).
// Bytes are taken as they are (8-bit text); nothing is decoded or escaped.
//
// Files may be large (up to kMaxFileSize), so the bytes are kept once and indexed instead of split: the section
// headers are found on the first look-up, the keys of a section on the first look-up in it; after that a look-up is
// a hash look-up. The index holds offsets into the bytes and hashes, not copies of names (16 to 40 bytes per distinct
// section or key), so even a file of nothing but short headers or short keys needs only a few times its size. A write
// changes the bytes and drops the index. Because const look-ups fill the index, one IniFile must not be read from two
// threads at once without a lock (separate copies may).
class IniFile {
 public:
  // Upper bound for a file read from disk; INI files of this program are a few kilobytes.
  static constexpr std::size_t kMaxFileSize = 16u << 20;

  IniFile();

  // Any bytes parse; lines that are neither sections nor keys are kept but not read.
  [[nodiscard]] static IniFile FromBytes(std::string_view bytes);

  enum class LoadResult { Loaded, Missing, Failed };
  // Replaces the content with the file's. A missing file leaves the content empty (Missing); an unreadable or
  // too large one too (Failed, with the reason in `error`).
  LoadResult Load(const std::string& path, std::string* error = nullptr);

  // The file as bytes: every line ended by the line ending the file had (CR LF for a new file).
  [[nodiscard]] std::string ToBytes() const;
  // Writes ToBytes() atomically (see WriteFileAtomically).
  [[nodiscard]] bool Save(const std::string& path, std::string* error = nullptr) const;

  [[nodiscard]] std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  [[nodiscard]] std::string Value(std::string_view section, std::string_view key, std::string_view fallback) const;
  // A whole number as the profile-integer read takes it: the leading decimal digits with an optional minus sign,
  // 0 when there are none, limited to the int range; `fallback` when the key is missing.
  [[nodiscard]] int IntValue(std::string_view section, std::string_view key, int fallback) const;

  // Sets a value, creating the section at the end and the key at the end of its section when missing. An
  // existing key keeps its spelling. False (nothing changed) for names or values a file line cannot hold: line
  // breaks anywhere, an empty key, a key with "=" or blanks at its ends or starting with "[", ";" or "#", a
  // section name with "]" or blanks at its ends.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key line; false when there was none.
  bool RemoveKey(std::string_view section, std::string_view key);

  [[nodiscard]] bool HasSection(std::string_view section) const;
  // Section names in file order, each once (first spelling); the unnamed section only when it has keys.
  [[nodiscard]] std::vector<std::string> Sections() const;
  // Key names of the first matching section in file order, each once (first spelling).
  [[nodiscard]] std::vector<std::string> Keys(std::string_view section) const;

  [[nodiscard]] bool UsesCrLf() const { return m_crlf; }

  IniFile(const IniFile& other);
  IniFile& operator=(const IniFile& other);
  IniFile(IniFile&& other) noexcept;
  IniFile& operator=(IniFile&& other) noexcept;
  ~IniFile();

  // ASCII case-insensitive equality, the comparison used for every name.
  [[nodiscard]] static bool NamesEqual(std::string_view a, std::string_view b);

 private:
  // Byte offsets into m_text: a line starts at an offset and runs to its '\n' (or the end of the text).
  struct Range {
    std::size_t begin = 0;  // first line after the section header (0 for the unnamed section)
    std::size_t end = 0;    // the next header or the end
  };
  struct Index;
  struct KeyIndex;
  Index& Indexed() const;
  // The line start of the first section header at or after `from` (a line start), or the text's size when there is
  // none; `name` gets the header's name.
  [[nodiscard]] std::size_t NextHeader(std::size_t from, std::string_view* name = nullptr) const;
  // The start of the line after the one at `offset` (or the text's size).
  [[nodiscard]] std::size_t NextLine(std::size_t offset) const;
  // The section name or key name of the line at `line`.
  [[nodiscard]] std::string_view NameAt(std::size_t line) const;
  // The position of the first header of that name among the index's headers.
  [[nodiscard]] std::optional<std::size_t> FindHeader(std::string_view section) const;
  [[nodiscard]] std::optional<Range> FindSection(std::string_view section) const;
  // The key index of the first matching section, built on the first call; null when there is no such section.
  KeyIndex* FindKeys(std::string_view section) const;
  // The line start of the first matching key of the section, found through the section's key index.
  [[nodiscard]] std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const;
  [[nodiscard]] std::string_view LineAt(std::size_t offset) const;
  void Replace(std::size_t begin, std::size_t end, std::string_view lineText);

  std::string m_text;  // the file as read; a last line without its '\n' stays so until a write adds one
  bool m_crlf = true;
  mutable std::unique_ptr<Index> m_index;  // built on the first look-up, dropped by every change
};

}  // namespace platform
