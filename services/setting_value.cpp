/*
 * Reads a raw INI value as text or a number and writes text in its stored form. Decode tries
 * quotes first, then hex:, then a number, and input that fits none of these is kept as plain text,
 * so nothing is refused. EncodeText picks between the first two forms by looking for control
 * characters.
 */
#include "services/setting_value.h"

#include <climits>

#include "platform/ini_file.h"

namespace setting_value {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<qint32> ParseInt32(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  // Ten digits hold any 32-bit magnitude and keep n well inside 64 bits; a lone minus sign leaves
  // nothing here and is refused.
  if (s.empty() || s.size() > 10) return std::nullopt;
  qint64 n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < INT_MIN || n > INT_MAX) return std::nullopt;
  return static_cast<qint32>(n);
}

std::optional<QByteArray> DecodeHex(std::string_view s) {
  if (s.size() % 2 != 0) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(s.size() / 2));
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.append(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

StoredValue Decode(std::string_view raw) {
  StoredValue v;
  // The size test stops a lone quote, which is both first and last character, from passing as a
  // quoted text.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    v.text = QString::fromUtf8(raw.data() + 1, static_cast<qsizetype>(raw.size() - 2));
    return v;
  }
  if (raw.size() >= 4 && platform::IniFile::NamesEqual(raw.substr(0, 4), "hex:")) {
    // A bad body such as hex:4 (odd count) falls through and ends as plain text, prefix included.
    if (auto bytes = DecodeHex(raw.substr(4))) {
      v.text = QString::fromUtf8(*bytes);
      return v;
    }
  }
  if (const auto n = ParseInt32(raw)) {
    v.isNumber = true;
    v.number = *n;
    return v;
  }
  v.text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));  // written by hand without quotes
  return v;
}

std::string EncodeText(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return "hex:" + text.toUtf8().toHex().toStdString();
  }
  return '"' + text.toStdString() + '"';
}

}  // namespace setting_value
