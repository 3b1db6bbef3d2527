// StringSets.ini comes from the installation folder and from users: any bytes must give ten sets, and what the
// program writes from them must read back as the same sets (blanks at the ends of a value are not kept by the
// format: the default string, one blank, reads back empty).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/string_set_file.h"

namespace {

// The blanks the profile reading takes off the ends of a value.
QString TrimBlanks(const QString& text) {
  qsizetype first = 0, last = text.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; };
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.mid(first, last - first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const StringSetFile file = StringSetFile::FromBytes(bytes);
  const StringSetFile again = StringSetFile::FromBytes(file.ToBytes());
  for (int s = 0; s < StringSetFile::kSets; ++s) {
    const StringSet& a = file.sets[static_cast<std::size_t>(s)];
    const StringSet& b = again.sets[static_cast<std::size_t>(s)];
    if (a.name != b.name || a.commentsAllowed != b.commentsAllowed) __builtin_trap();
    for (int k = 0; k < StringSet::kStrings; ++k) {
      if (TrimBlanks(a.strings[static_cast<std::size_t>(k)]) != b.strings[static_cast<std::size_t>(k)])
        __builtin_trap();
    }
  }
  return 0;
}
