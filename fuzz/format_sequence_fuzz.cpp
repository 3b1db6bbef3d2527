// Fuzzes the checks of what the user types into the data-format wizard: a whole command sequence and one command's
// parameters. A sequence that is taken is taken again unchanged, and its device form holds hex digits only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/formatter/data_format_codec.h"
#include "model/formatter/format_commands.h"
#include "model/formatter/format_parameter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FormatCommands commands;
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const std::optional<QString> taken = WritableFormatSequence(text, commands)) {
    if (WritableFormatSequence(*taken, commands) != taken) std::abort();
    const std::optional<QString> device = ParseFormatCommands(*taken, commands);
    if (!device) std::abort();
    for (const QChar c : *device) {
      if (!isxdigit(c.unicode())) std::abort();
    }
  }
  for (int length = 0; length <= 30; length += 1 + length) {
    for (const bool numeric : {false, true}) {
      const FormatParameterCheck check = CheckFormatParameter(text, length, numeric);
      if (check.verdict == FormatParameterCheck::Verdict::Accepted && check.parameter != text) std::abort();
      if (!numeric && CountDisplayCharacters(check.parameter) > length) std::abort();
    }
  }
  return 0;
}
