// How the settings store keeps one value in its INI file: text in double quotes (or hex:<UTF-8 bytes> when it holds
// control characters), a 32-bit number bare. Apart from the store so that what a hand-edited file can hold is
// checked on its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace setting_value {

struct StoredValue {
  bool isNumber = false;
  qint32 number = 0;
  QString text;
  [[nodiscard]] QString AsText() const { return isNumber ? QString::number(number) : text; }
};

// Decimal digits with an optional minus sign that fit 32 bits; nothing else.
[[nodiscard]] std::optional<qint32> ParseInt32(std::string_view s);
// Pairs of hex digits (either case); nullopt for an odd count or another character.
[[nodiscard]] std::optional<QByteArray> DecodeHex(std::string_view s);
// A value as the file holds it: quoted text, hex: text, a number, else (written by hand) the text as it stands.
[[nodiscard]] StoredValue Decode(std::string_view raw);
// Text as the file holds it.
[[nodiscard]] std::string EncodeText(const QString& text);

}  // namespace setting_value
