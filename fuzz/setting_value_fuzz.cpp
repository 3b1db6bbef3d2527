// Values of the per-user settings file, which users may edit by hand: any value decodes, numbers are exactly the
// 32-bit decimal ones, hex: text is pairs of hex digits, and text the store writes reads back the same through the
// INI file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "services/setting_value.h"

namespace {

// The numbers the store keeps bare, decided without its code: an optional minus sign and 1 to 10 digits in range.
bool IsInt32Text(std::string_view s, long long& value) {
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 10) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  value = std::stoll(std::string(s));
  return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  long long expected = 0;
  const auto number = setting_value::ParseInt32(raw);
  if (number.has_value() != IsInt32Text(raw, expected) || (number && *number != expected)) std::abort();

  if (const auto bytes = setting_value::DecodeHex(raw)) {
    if (static_cast<std::size_t>(bytes->size()) * 2 != raw.size() ||
        bytes->toHex() != QByteArray(raw.data(), static_cast<qsizetype>(raw.size())).toLower())
      std::abort();
  }

  const setting_value::StoredValue value = setting_value::Decode(raw);
  if (value.isNumber != number.has_value()) std::abort();
  if (value.isNumber) return 0;

  // Text goes into the file as the store writes it and must come back unchanged.
  platform::IniFile file;
  const std::string encoded = setting_value::EncodeText(value.text);
  if (!file.SetValue("Section\\Key", "Name", encoded)) std::abort();
  const platform::IniFile reread = platform::IniFile::FromBytes(file.ToBytes());
  const auto stored = reread.Value("section\\key", "name");
  if (!stored) std::abort();
  const setting_value::StoredValue back = setting_value::Decode(*stored);
  if (back.isNumber || back.text != value.text) std::abort();
  return 0;
}
