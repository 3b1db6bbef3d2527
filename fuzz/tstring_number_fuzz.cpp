// Number parsers and wildcard matching of the byte and wide strings over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devicelink/strings/tstring.h"
#include "devicelink/strings/twstring.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}

void Numbers(const std::string& text) {
  const auto length = static_cast<unsigned>(text.size());
  TSTRING s(text.data(), length, true, false);
  // The end position is tried too: nothing is left there, so length - start is 0 and the parsers
  // must report nothing consumed.
  for (unsigned start = 0; start <= length; ++start) {
    // Starts at -1 so that a ParseDecimal that never sets it fails the range check.
    int consumed = -1;
    const int value = s.ParseDecimal(start, &consumed);
    Check(consumed >= 0 && static_cast<unsigned>(consumed) <= length - start);
    if (consumed == 0) Check(value == 0);
    // What was consumed must end on a digit: for "12x" from 0, a count of 2 points at '2', while 3
    // would point at 'x' and abort.
    if (consumed > 0) Check(IsDecimal(text[start + consumed - 1]));
    s.ParseHex(start, &consumed);
    Check(consumed >= 0 && static_cast<unsigned>(consumed) <= length - start);
    int pos = -1;
    s.SkipWhiteSpace(start, &pos);
    Check(pos >= static_cast<int>(start) && pos <= static_cast<int>(length));
  }

  int values[8];
  int count = -1;
  int pos = -1;
  TSTRING::ParseDottedNumbers(text.data(), length, &pos, 8, &count, values);
  Check(count >= 0 && count <= 8 && pos >= 0 && static_cast<unsigned>(pos) <= length);

  // The Take calls shorten their string, so each works on a copy and s stays whole for the
  // comparison with the wide string.
  TSTRING taken(s);
  int number = 0;
  const unsigned before = taken.size;
  if (taken.TakeLeadingInt(&number)) Check(taken.size < before);
  TSTRING unsignedTaken(s);
  unsigned u = 0;
  if (unsignedTaken.TakeLeadingUnsigned(&u)) Check(unsignedTaken.size < before);

  TWSTRING w;
  w.CopyWidened(text.data(), length);
  int wideConsumed = 0;
  int narrowConsumed = 0;
  // Both parsers run before the counts they fill in are compared, because && evaluates its left
  // side first.
  Check(w.ParseDecimal(0, &wideConsumed) == s.ParseDecimal(0, &narrowConsumed) && wideConsumed == narrowConsumed);
}

void Wildcards(const std::string& pattern, const std::string& text) {
  TSTRING p(pattern.data(), static_cast<unsigned>(pattern.size()), true, false);
  const auto length = static_cast<unsigned>(text.size());
  for (bool exact : {true, false}) {
    unsigned matched = 0;
    if (p.WildcardMatch(text.data(), length, exact, &matched)) Check(matched <= length);
    int pos = -1;
    for (int occurrence : {1, 2, -1, -2}) {
      if (p.WildcardFind(text.data(), length, exact, occurrence, &pos)) {
        // Stricter than the bound on the matched length: a hit must start on a character, so a
        // find in empty text must fail.
        Check(pos >= 0 && static_cast<unsigned>(pos) < length);
      }
    }
  }
  // Case folding only widens what matches.
  if (p.WildcardMatches(text.data(), length, true)) Check(p.WildcardMatches(text.data(), length, false));
  // A pattern without special characters matches exactly itself.
  if (pattern.find_first_of("*?#^") == std::string::npos && !pattern.empty()) {
    Check(p.WildcardMatches(pattern.data(), static_cast<unsigned>(pattern.size()), true));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Numbers parses from every start position, so its work can grow with the square of the size.
  if (size > 1024) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  Numbers(input);
  // Pattern before the first zero byte, text after it.
  const size_t split = input.find('\0');
  // A found split is below size, so size - split - 1 cannot wrap: 2 pattern bytes, the zero and 3
  // text bytes give 6 - 2 - 1 = 3.
  if (split != std::string::npos && split <= 32 && size - split - 1 <= 256) {
    Wildcards(input.substr(0, split), input.substr(split + 1));
  }
  return 0;
}
