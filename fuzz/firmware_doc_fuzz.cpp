// The .DOC companion of a firmware file, shown beside the file dialog: any file gives each field or none, a field is
// one trimmed line, and for plain ASCII text it is what a straightforward reading of the lines finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input_file.h"
#include "terminal/firmware_information_extractor.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::optional<std::string> Expected(std::string_view text, std::string_view title) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) lf = text.size();
    std::string_view line = text.substr(pos, lf - pos);
    pos = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < title.size()) continue;
    std::string head(line.substr(0, title.size()));
    for (char& c : head) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (head != title) continue;
    std::string_view rest = line.substr(title.size());
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
    return std::string(rest);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(CFirmWareInformationExtractor::kMaxBytes)) return 0;
  const CFirmWareInformationExtractor extractor(FuzzInputFile(data, size, QStringLiteral("app.DOC")));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // ASCII without NUL bytes (a byte-order mark or NULs would make it UTF-16 or UTF-32).
  bool ascii = true;
  for (char c : text) ascii = ascii && c > 0 && static_cast<unsigned char>(c) < 0x80;
  for (const char* title : {"GENERAL DESCRIPTION:", "PRODUCT NAME:", "SW REV:", "DATE:"}) {
    const std::optional<QString> field = extractor.GetField(QString::fromLatin1(title));
    if (field) Check(!field->contains(u'\n') && *field == field->trimmed());
    if (ascii) {
      const auto expected = Expected(text, title);
      Check(field.has_value() == expected.has_value());
      if (field) Check(field->toStdString() == *expected);
    }
  }
  return 0;
}
