/*
 * Adds to the shared string logic what only byte strings need: readable forms of received bytes,
 * conversion between one and two bytes per character, and comparison of zero-terminated text. The
 * expanding conversions hand ExpandInPlace a function that gives one character's form, and it
 * handles growth and the right-to-left rewrite. The comparison functions are independent of the
 * class and share two implementations, one bounded by a count and one not.
 */
#include "devicelink/strings/tstring.h"

#include <algorithm>
#include <cstring>

bool TSTRING::GetBytes(unsigned pos, unsigned count, void* out, unsigned outCapacity) const {
  return GetUnits(pos, count, static_cast<char*>(out), outCapacity);
}

namespace {

constexpr const char kControlNames[32][4] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF", " VT", " FF", " CR", " SO", " SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US"};

// Byte 0x0A becomes \0A in backslash style and [0x0A] otherwise; no terminator is written.
unsigned HexForm(unsigned char c, bool backslashStyle, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (backslashStyle) {
    out[0] = '\\';
    out[1] = kDigits[c >> 4];
    out[2] = kDigits[c & 0xF];
    return 3;
  }
  std::memcpy(out, "[0x", 3);
  out[3] = kDigits[c >> 4];
  out[4] = kDigits[c & 0xF];
  out[5] = ']';
  return 6;
}

}  // namespace

bool TSTRING::TranslateForDisplay(bool translateControls, bool controlsAsHex, bool backslashStyle,
                                  bool translatePrintable, bool translateHigh, bool breakAfterCrLf) {
  // ExpandInPlace calls this more than once per character, first to measure and then to write, so
  // the result must depend only on the flags and on characters up to i.
  return ExpandInPlace([&](unsigned i, char* out) -> unsigned {
    const unsigned char c = At(i);
    // A literal backslash is doubled so that it can't be taken for the start of a hex form; with
    // translatePrintable it becomes \5C instead.
    if (c == '\\' && backslashStyle && !translatePrintable) {
      out[0] = out[1] = '\\';
      return 2;
    }
    if (c < 0x20 && translateControls) {
      unsigned n;
      if (controlsAsHex) {
        n = HexForm(c, backslashStyle, out);
      } else {
        out[0] = '[';
        std::memcpy(out + 1, kControlNames[c], 3);
        out[4] = ']';
        n = 5;
      }
      // A received line ends a display line: CR LF gets a real line break after its display form.
      if (c == '\n' && breakAfterCrLf && i > 0 && At(i - 1) == '\r') {
        out[n++] = '\r';
        out[n++] = '\n';
      }
      return n;
    }
    if ((c == 0x7F && translateControls) || (c >= 0x80 && translateHigh) ||
        (c >= 0x20 && c <= 0x7E && translatePrintable)) {
      return HexForm(c, backslashStyle, out);
    }
    out[0] = static_cast<char>(c);
    return 1;
  });
}

bool TSTRING::Widen() {
  return ExpandInPlace([this](unsigned i, char* out) -> unsigned {
    out[0] = buffer[i];
    out[1] = 0;
    return 2;
  });
}

bool TSTRING::Narrow() {
  if (IsReadOnly()) return false;
  const unsigned n = size / 2;
  // Going upwards is safe in place because the source index 2 * i is never below i. The second
  // byte of each pair is dropped, as is an odd last byte: 5 bytes give 2 characters.
  for (unsigned i = 0; i < n; ++i) buffer[i] = buffer[2 * i];
  size = n;
  buffer[size] = 0;
  return true;
}

namespace {

int Sign(int d) {
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

signed char Fold(signed char c, bool noCase) {
  return (noCase && c >= 'a' && c <= 'z') ? static_cast<signed char>(c - 'a' + 'A') : c;
}

// Null counts as empty text. Bytes compare as signed, so 0xE9 (-23) sorts before 'A'. Without
// checkLength a common prefix is enough: "AB" equals "ABC", and empty text equals everything.
int CompareTextImpl(const char* a, const char* b, bool checkLength, bool noCase) {
  a = a != nullptr ? a : "";
  b = b != nullptr ? b : "";
  size_t i = 0;
  for (; a[i] != 0 && b[i] != 0; ++i) {
    const signed char ca = Fold(static_cast<signed char>(a[i]), noCase);
    const signed char cb = Fold(static_cast<signed char>(b[i]), noCase);
    if (ca != cb) return Sign(ca - cb);
  }
  if (!checkLength) return 0;
  return a[i] != 0 ? 1 : (b[i] != 0 ? -1 : 0);
}

int CompareTextNImpl(const char* a, const char* b, unsigned n, bool fullCount, bool noCase) {
  a = a != nullptr ? a : "";
  b = b != nullptr ? b : "";
  size_t limit = n;
  // strlen runs to the terminator, so both texts must be terminated even when n is smaller. With
  // fullCount the terminator takes part instead: "AB" against "ABC" with n = 3 gives -1, not 0.
  if (!fullCount) limit = std::min({limit, std::strlen(a), std::strlen(b)});
  for (size_t i = 0; i < limit; ++i) {
    const signed char ca = Fold(static_cast<signed char>(a[i]), noCase);
    const signed char cb = Fold(static_cast<signed char>(b[i]), noCase);
    if (ca != cb) return Sign(ca - cb);
    if (ca == 0) break;  // a terminator common to both
  }
  return 0;
}

}  // namespace

int CompareText(const char* a, const char* b, bool checkLength) {
  return CompareTextImpl(a, b, checkLength, false);
}
int CompareTextNoCase(const char* a, const char* b, bool checkLength) {
  return CompareTextImpl(a, b, checkLength, true);
}
int CompareTextN(const char* a, const char* b, unsigned n, bool fullCount) {
  return CompareTextNImpl(a, b, n, fullCount, false);
}
int CompareTextNoCaseN(const char* a, const char* b, unsigned n, bool fullCount) {
  return CompareTextNImpl(a, b, n, fullCount, true);
}
bool IsDigit(int ch) {
  return ch >= '0' && ch <= '9';
}
