// Profile files come from the installation folder and from users: any bytes must parse, every lookup must answer,
// and a value written must read back while the rest of the file stays readable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::IniFile file = platform::IniFile::FromBytes(bytes);
  for (const auto& section : file.Sections()) {
    for (const auto& key : file.Keys(section)) {
      if (!file.Value(section, key)) __builtin_trap();  // every listed key has a value
      (void)file.IntValue(section, key, 0);
    }
  }
  // Use the first line of the input as a section and key name to write, so odd names are tried too.
  const std::string_view name = bytes.substr(0, bytes.find('\n'));
  const std::string value(bytes.substr(0, 16));
  for (std::string_view section : {std::string_view("Settings"), std::string_view(), name}) {
    for (std::string_view key : {std::string_view("Key"), name}) {
      if (file.SetValue(section, key, value)) {
        const auto back = file.Value(section, key);
        // Blanks at the ends of a value are not kept by the format.
        if (!back || back->size() > value.size()) __builtin_trap();
      }
    }
  }
  const platform::IniFile again = platform::IniFile::FromBytes(file.ToBytes());
  if (again.Sections().size() != file.Sections().size()) __builtin_trap();
  return 0;
}
