/*
 * Converts between raw bytes and text in which control characters appear as names or hexadecimal
 * groups, and reads numbers out of text. One pair of functions writes and reads groups between
 * delimiters chosen by the caller; DisplayFormatToXmitFormat reads typed groups in square
 * brackets. Text is narrowed to bytes as Latin-1, and the converters refuse characters above 0xFF
 * instead of cutting them. The number readers saturate at the limits of int and do not report
 * errors.
 */
#include "model/text/control_text.h"

#include <algorithm>
#include <climits>

namespace {

constexpr char16_t kLatin1Max = 0xFF;

bool IsLatin1(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= kLatin1Max; });
}

// Works on ASCII letters only, so the result does not depend on a locale and accented letters stay
// as they are.
char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

bool IsAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Callers upper-case the character first, since a lower-case "a" gives -1 here.
int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Digits are accumulated up to one past INT_MAX's magnitude; more only saturates.
constexpr long long kSaturated = static_cast<long long>(INT_MAX) + 1;

void AccumulateDigit(long long& acc, int digit) {
  // Capping after each digit also protects the next step: 2147483648 * 10 + 9 is far below the
  // long long limit, so input of any length cannot overflow.
  acc = std::min(acc * 10 + digit, kSaturated);
}

// A magnitude of 2147483648 gives INT_MIN when negative and INT_MAX when positive. INT_MIN is
// returned directly because its magnitude does not fit an int.
int ClampToInt(long long magnitude, bool negative) {
  if (negative) return magnitude >= kSaturated ? INT_MIN : static_cast<int>(-magnitude);
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

// Upper-cases the first three characters; false when the text is shorter.
bool UpperThree(QStringView text, char16_t (&out)[3]) {
  if (text.size() < 3) return false;
  for (int k = 0; k < 3; ++k) out[k] = AsciiUpper(text[k].unicode());
  return true;
}

bool EqualsName(const char16_t (&upper)[3], const char* name) {
  return upper[0] == char16_t(name[0]) && upper[1] == char16_t(name[1]) && upper[2] == char16_t(name[2]);
}

// The typed two-letter names and their codes.
struct TypedName {
  const char* name;
  char code;
};
constexpr TypedName kTwoLetterNames[] = {
    {"BS", 0x08}, {"HT", 0x09}, {"LF", 0x0A}, {"VT", 0x0B}, {"FF", 0x0C}, {"CR", 0x0D}, {"SO", 0x0E},
    {"SI", 0x0F}, {"EM", 0x19}, {"FS", 0x1C}, {"GS", 0x1D}, {"RS", 0x1E}, {"US", 0x1F},
};
constexpr TypedName kThreeLetterNames[] = {
    {"SOH", 0x01}, {"STX", 0x02}, {"ETX", 0x03}, {"EOT", 0x04}, {"ENQ", 0x05}, {"ACK", 0x06}, {"BEL", 0x07},
    {"TAB", 0x09}, {"DLE", 0x10}, {"DC1", 0x11}, {"DC2", 0x12}, {"DC3", 0x13}, {"DC4", 0x14}, {"NAK", 0x15},
    {"SYN", 0x16}, {"ETB", 0x17}, {"CAN", 0x18}, {"SUB", 0x1A}, {"ESC", 0x1B},
};

// Code of a typed name in brackets: 2 characters ("CR") or 3 ("ESC", "CR "); -1 when unknown. "NUL" is handled by
// the caller because it writes nothing.
int TypedTwoLetterCode(char16_t a, char16_t b) {
  for (const auto& n : kTwoLetterNames)
    if (a == char16_t(n.name[0]) && b == char16_t(n.name[1])) return n.code;
  return -1;
}

int TypedThreeLetterCode(const char16_t (&upper)[3]) {
  for (const auto& n : kThreeLetterNames)
    if (EqualsName(upper, n.name)) return n.code;
  // Allows a two-letter name padded to three characters, so "CR " gives 0x0D just as "CR" does.
  if (upper[2] == u' ') return TypedTwoLetterCode(upper[0], upper[1]);
  return -1;
}

}  // namespace

QString MfxExpandASCIICtrlChar(QByteArrayView bytes, qsizetype count, QStringView left, QStringView right) {
  // A negative count gives empty text, and one beyond the data stops at its end.
  const qsizetype n = std::clamp<qsizetype>(count, 0, bytes.size());
  QString out;
  out.reserve(n);
  static constexpr char kHex[] = "0123456789abcdef";
  for (qsizetype i = 0; i < n; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative, pass the test below 32 and index
    // the name table out of range. The unsigned copy prevents that.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 32) {
      out += left;
      out += QLatin1StringView(FUNCTION_CHAR_NAMES[c], 3);
      out += right;
    } else if (c >= 127) {
      out += left;
      out += QLatin1StringView("0x");
      out += QChar(kHex[c >> 4]);
      out += QChar(kHex[c & 0xF]);
      out += right;
    } else {
      out += QChar(c);
    }
  }
  return out;
}

int RemoveASCIICtrlExpansion(QStringView text, QStringView left, QStringView right, QByteArray& out) {
  // Cleared before the Latin-1 check, so after a return of -1 the output is empty and holds no
  // stale bytes.
  out.clear();
  if (!IsLatin1(text)) return -1;
  out.reserve(text.size());
  const qsizetype n = text.size();
  const qsizetype l = left.size();
  const qsizetype r = right.size();
  const QByteArray leftBytes = left.toLatin1();
  qsizetype i = 0;
  while (i < n) {
    // Without a left delimiter there is no group to take apart (and nothing to step past).
    if (l > 0 && text.sliced(i).startsWith(left)) {
      // Tells whether the right delimiter follows `inner` characters of content. The length
      // comparison has to come first, since slicing past the end is not allowed.
      const auto rightAt = [&](qsizetype inner) {
        return i + l + inner + r <= n && text.sliced(i + l + inner, r) == right;
      };
      if (rightAt(3)) {
        const int code = IsFunctionName(text.sliced(i + l, 3));
        if (code >= 0) {
          out += char(code);
          i += l + 3 + r;
        } else {
          // An unknown name is no group: only the delimiter is copied, and scanning goes on right
          // behind it, so the content is read as ordinary text or as the start of another group.
          out += leftBytes;
          i += l;
        }
        continue;
      }
      if (rightAt(4)) {
        const QStringView inner = text.sliced(i + l, 4);
        if (inner.startsWith(QLatin1StringView("0x"))) {
          // The four characters are "0x" and at most two digits, so the value fits one byte.
          out += char(MfxHexAtoi(inner));
          i += l + 4 + r;
        } else {
          out += leftBytes;
          i += l;
        }
        continue;
      }
    }
    // Also reached when a left delimiter has no right one at a fitting distance. With "<" and ">",
    // "<<0x41>" copies the first "<" here and then decodes the group, giving "<A".
    out += char(text[i].unicode());
    ++i;
  }
  return int(out.size());
}

int IsFunctionName(QStringView text) {
  char16_t upper[3];
  if (!UpperThree(text, upper)) return -1;
  // The position in the name table is the character's code, so the table's order must follow the
  // codes. Only the first three characters of the text are compared.
  for (int code = 0; code < 32; ++code)
    if (EqualsName(upper, FUNCTION_CHAR_NAMES[code])) return code;
  return -1;
}

std::optional<QByteArray> DisplayFormatToXmitFormat(QStringView text) {
  if (!IsLatin1(text)) return std::nullopt;
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  const auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
  qsizetype i = 0;
  while (i < n) {
    const char16_t c = text[i].unicode();
    if (c != u'[') {
      out += char(c);
      ++i;
      continue;
    }
    // Each form is recognised by where its closing bracket stands, and the bound is checked before
    // looking there. "[CR]" takes four characters and gives 0x0D.
    if (i + 3 < n && at(i + 3) == u']') {
      const int code = TypedTwoLetterCode(AsciiUpper(at(i + 1)), AsciiUpper(at(i + 2)));
      if (code >= 0) {
        out += char(code);
        i += 4;
        continue;
      }
    }
    // "[0x1B]" takes six characters; the two digits after the prefix give 27.
    if (i + 5 < n && at(i + 5) == u']' && at(i + 1) == u'0' && (at(i + 2) == u'x' || at(i + 2) == u'X')) {
      out += char(MfxHexAtoi(text.sliced(i + 3, 2)));
      i += 6;
      continue;
    }
    if (i + 4 < n && at(i + 4) == u']') {
      // The short form "[x1B]" is as long as a three-letter name, so it is picked out by its "x"
      // before the names are tried.
      if (at(i + 1) == u'x' || at(i + 1) == u'X') {
        out += char(MfxHexAtoi(text.sliced(i + 2, 2)));
        i += 5;
        continue;
      }
      char16_t upper[3];
      UpperThree(text.sliced(i + 1, 3), upper);
      if (EqualsName(upper, "NUL")) {
        i += 5;
        continue;
      }
      const int code = TypedThreeLetterCode(upper);
      if (code >= 0) {
        out += char(code);
        i += 5;
        continue;
      }
    }
    // A bracket that opens no known group stands for itself, and the text behind it is read
    // normally, so "[AB]" comes out unchanged.
    out += '[';
    ++i;
  }
  return out;
}

// Reads from behind the first "x", or from the start when there is none, up to the first character
// that is no hexadecimal digit. "0x1B" and "1B" both give 27, text without digits gives 0, and
// large values stop at INT_MAX.
int MfxHexAtoi(QStringView text) {
  qsizetype start = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (AsciiUpper(text[k].unicode()) == u'X') {
      start = k + 1;
      break;
    }
  }
  long long acc = 0;
  for (qsizetype k = start; k < text.size(); ++k) {
    const int digit = HexDigitValue(AsciiUpper(text[k].unicode()));
    if (digit < 0) break;
    acc = std::min(acc * 16 + digit, kSaturated);
  }
  return ClampToInt(acc, false);
}

// Reads text that is a number from end to end, dropping the fraction: "12.9" gives 12 and "1.5e2"
// gives 150. Other text falls back to its leading digits, where no blank or sign is skipped:
// "12abc" gives 12, "-12abc" gives 0.
int ConvertAToI(QStringView text) {
  const qsizetype n = text.size();
  // Reading past the end gives 0, which is neither digit, sign nor blank, so the scans below stop
  // there without bounds tests of their own.
  const auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
  const auto isBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };

  // Whole decimal number: blanks, sign, digits with an optional fraction, optional exponent, blanks.
  qsizetype k = 0;
  while (k < n && isBlank(at(k))) ++k;
  bool negative = false;
  if (at(k) == u'+' || at(k) == u'-') negative = at(k++) == u'-';
  const qsizetype intStart = k;
  while (IsAsciiDigit(at(k))) ++k;
  const qsizetype intEnd = k;
  qsizetype fracStart = k, fracEnd = k;
  if (at(k) == u'.') {
    fracStart = ++k;
    while (IsAsciiDigit(at(k))) ++k;
    fracEnd = k;
  }
  // One digit on either side of the point is enough: "5." and ".5" count as numbers, a lone "."
  // does not.
  bool whole = intEnd > intStart || fracEnd > fracStart;
  long long exponent = 0;
  if (whole && (at(k) == u'e' || at(k) == u'E')) {
    ++k;
    bool expNegative = false;
    if (at(k) == u'+' || at(k) == u'-') expNegative = at(k++) == u'-';
    // An exponent without digits spoils the whole form, so "2e" goes to the fallback and gives 2.
    if (!IsAsciiDigit(at(k))) whole = false;
    // Any exponent beyond this moves every digit of a sane text out of the int range or below one.
    constexpr long long kExponentCap = 1'000'000'000;
    while (IsAsciiDigit(at(k))) exponent = std::min(exponent * 10 + (at(k++) - u'0'), kExponentCap);
    if (expNegative) exponent = -exponent;
  }
  while (k < n && isBlank(at(k))) ++k;
  if (whole && k == n) {
    // Integer part of digits x 10^exponent, taken digit by digit so no rounding or overflow can occur.
    const qsizetype intDigits = intEnd - intStart;
    const qsizetype allDigits = intDigits + (fracEnd - fracStart);
    const auto digitAt = [&](qsizetype d) {
      return d < intDigits ? at(intStart + d) - u'0' : at(fracStart + d - intDigits) - u'0';
    };
    qsizetype first = 0;
    while (first < allDigits && digitAt(first) == 0) ++first;
    // The number of digits that stand before the point once the exponent has moved it. For "1.5e2"
    // it is 1 + 2 = 3, so the digits 1 and 5 are followed by one padding zero.
    const long long pointAt = static_cast<long long>(intDigits) + exponent;
    // Covers zero and values whose integer part is empty: in "0.9" the first nonzero digit is at
    // index 1 and the point is also at 1.
    if (first == allDigits || pointAt <= first) return 0;
    // More than ten significant integer digits cannot fit an int.
    if (pointAt - first > 10) return ClampToInt(kSaturated, negative);
    long long acc = 0;
    // Ten digits may still exceed an int, as in 9999999999; the accumulation saturates and the
    // clamp then picks the limit for the sign.
    for (long long d = first; d < pointAt; ++d) AccumulateDigit(acc, d < allDigits ? digitAt(qsizetype(d)) : 0);
    return ClampToInt(acc, negative);
  }

  long long acc = 0;
  for (qsizetype d = 0; d < n && IsAsciiDigit(at(d)); ++d) AccumulateDigit(acc, at(d) - u'0');
  return ClampToInt(acc, false);
}

QString RemoveWhiteSpaces(QStringView text) {
  // Blanks are removed at both ends only; those inside the text stay.
  return text.trimmed().toString();
}

bool ConvertStringToChar(std::span<char> out, QStringView text, qsizetype count) {
  const qsizetype n = std::clamp<qsizetype>(count, 0, text.size());
  const QStringView part = text.first(n);
  // The buffer needs room for the closing zero as well, so 3 characters take 4 bytes. Both checks
  // precede the first write, so on false the buffer is unchanged. Characters beyond `count` are
  // not checked.
  if (!IsLatin1(part) || out.size() < static_cast<std::size_t>(n) + 1) return false;
  for (qsizetype k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = char(part[k].unicode());
  out[static_cast<std::size_t>(n)] = '\0';
  return true;
}
