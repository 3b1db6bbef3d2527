// Fuzzes the display-form readers (expanded and typed) and the number readers with round-trip invariants.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/text/control_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A typed spelling of one byte, chosen by the fuzzer's selector byte; every spelling must read back to the byte.
QString TypedSpelling(unsigned char byte, unsigned char selector) {
  static constexpr char kHex[] = "0123456789abcdef";
  const QString hex = QString(QChar(kHex[byte >> 4])) + QChar(kHex[byte & 0xF]);
  switch (selector % 4) {
    case 0:
      return QStringLiteral("[0x") + hex + u']';
    case 1:
      return QStringLiteral("[X") + hex.toUpper() + u']';
    default:
      break;
  }
  if (byte > 0 && byte < 32) {
    QString name = QString::fromLatin1(FUNCTION_CHAR_NAMES[byte], 3).trimmed();
    if (selector & 4) name = name.toLower();
    // Two-letter names may be typed with a trailing blank.
    if (name.size() == 2 && (selector & 8)) name += u' ';
    return u'[' + name + u']';
  }
  return QStringLiteral("[x") + hex + u']';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // Expanded form: plain printable ASCII that reads back to the same bytes unless a literal "[" could pair up with
  // what follows it.
  const QString shown = MfxExpandASCIICtrlChar(bytes, bytes.size(), u"[", u"]");
  for (QChar c : shown) Check(c.unicode() >= 32 && c.unicode() < 127);
  QByteArray back;
  const int count = RemoveASCIICtrlExpansion(shown, u"[", u"]", back);
  Check(count == back.size() && count <= shown.size());
  if (!bytes.contains('[')) Check(back == bytes);

  // The raw input as display text (Latin-1) and as UTF-16, which may hold characters above Latin-1.
  const QString latin1 = QString::fromLatin1(bytes);
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(char16_t));  // the input need not be aligned for char16_t
  const QString utf16 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
  for (const QString& text : {latin1, utf16}) {
    const bool isLatin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    QByteArray out;
    const int n = RemoveASCIICtrlExpansion(text, u"[", u"]", out);
    Check(isLatin1 ? (n == out.size() && n <= text.size()) : (n == -1 && out.isEmpty()));
    const auto xmit = DisplayFormatToXmitFormat(text);
    Check(xmit.has_value() == isLatin1);
    if (xmit) {
      Check(xmit->size() <= text.size());
      if (!text.contains(u'[')) Check(*xmit == text.toLatin1());
    }
    (void)MfxHexAtoi(text);
    (void)ConvertAToI(text);
    (void)IsFunctionName(text);
    char buffer[16];
    if (ConvertStringToChar(buffer, text, 8)) Check(buffer[std::min<qsizetype>(8, text.size())] == '\0');
  }

  // Typed form: pairs of (byte, selector); a NUL is typed as "[NUL]", which transmits nothing.
  QString typed;
  QByteArray expected;
  for (size_t k = 0; k + 1 < size; k += 2) {
    const auto byte = static_cast<unsigned char>(data[k]);
    const auto selector = static_cast<unsigned char>(data[k + 1]);
    if (byte == 0 && (selector & 16)) {
      typed += QStringLiteral("[nul]");
      continue;
    }
    if (byte != '[' && byte >= 32 && byte < 127 && (selector & 32)) {
      typed += QChar(byte);
    } else {
      typed += TypedSpelling(byte, selector);
    }
    expected += char(byte);
  }
  const auto sent = DisplayFormatToXmitFormat(typed);
  Check(sent.has_value() && *sent == expected);
  return 0;
}
