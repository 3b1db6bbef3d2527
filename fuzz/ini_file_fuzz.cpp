// Profile files come from the installation folder and from users: any bytes must parse, every lookup must answer
// exactly as the plain line-by-line reader does, and writes must change the bytes as that reader changes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/ini_file_reference.h"
#include "platform/ini_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

// The same questions to both readers; `names` are extra section and key names to try.
void Compare(const platform::IniFile& ours, const ini_reference::LineIniFile& plain,
             const std::vector<std::string>& names) {
  const std::vector<std::string> sections = ours.Sections();
  Check(sections == plain.Sections());
  std::size_t asked = 0;
  for (const auto& section : sections) {
    const std::vector<std::string> keys = ours.Keys(section);
    Check(keys == plain.Keys(section));
    Check(ours.HasSection(section) && plain.HasSection(section));
    for (const auto& key : keys) {
      if (++asked > 64) break;
      const auto value = ours.Value(Upper(section), key);
      Check(value.has_value() && value == plain.Value(section, Upper(key)));
      Check(ours.IntValue(section, key, -7) == plain.IntValue(section, key, -7));
    }
  }
  for (const auto& section : names) {
    Check(ours.HasSection(section) == plain.HasSection(section));
    Check(ours.Keys(section) == plain.Keys(section));
    for (const auto& key : names) Check(ours.Value(section, key) == plain.Value(section, key));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::IniFile file = platform::IniFile::FromBytes(bytes);
  for (const auto& section : file.Sections()) {
    for (const auto& key : file.Keys(section)) Check(file.Value(section, key).has_value());
  }
  // The line-by-line reader takes time in the number of lines for every look-up: it checks the smaller files.
  if (size > (64u << 10)) return 0;
  ini_reference::LineIniFile plain = ini_reference::LineIniFile::FromBytes(bytes);
  Check(file.ToBytes() == plain.ToBytes());
  // The first line and the second as names, so odd names are tried too.
  const std::string_view first = bytes.substr(0, bytes.find('\n'));
  const std::string_view rest = first.size() < bytes.size() ? bytes.substr(first.size() + 1) : std::string_view();
  const std::string second(rest.substr(0, rest.find('\n')));
  const std::vector<std::string> names = {"", "Settings", std::string(first), second, Upper(first)};
  Compare(file, plain, names);

  const std::string value(bytes.substr(0, 16));
  for (const auto& section : names) {
    for (const auto& key : {std::string("Key"), std::string(first), second}) {
      const bool set = file.SetValue(section, key, value);
      Check(set == plain.SetValue(section, key, value));
      if (set) Check(file.Value(section, key).has_value());
      Check(file.RemoveKey(second, key) == plain.RemoveKey(second, key));
      Check(file.ToBytes() == plain.ToBytes());
    }
  }
  Compare(file, plain, names);
  // A copy answers the same as its original.
  const platform::IniFile copy = file;
  Check(copy.ToBytes() == file.ToBytes() && copy.Sections() == file.Sections());
  return 0;
}
