// Conversions between the device's form of prefix, suffix and data-format blocks (hex pairs and two-character
// command codes, as the settings PREBK2, SUFBK2 and DFMBK3 hold them) and the display form the data formatter edits.
// Pure functions over untrusted text: a value that does not follow the device form is read as far as it does, and
// every loop stops at the end of its text.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class FormatCommands;

// The bytes of display data (control-character names turned into bytes). Returns their count, or -1 (and `out`
// empty) when the data holds a character that is no byte or turns into more than maxBytes bytes.
int DisplayDataToBytes(const QString& data, const QString& left, const QString& right, int maxBytes, QByteArray& out);

// One entry of a prefix or suffix block: "CCdddd..|" (code ID, then the data as hex pairs).
struct PrefixBlockEntry {
  QString codeId;  // two hex digits as the device wrote them
  QString data;    // expanded display form between "[" and "]"
};
// Splits a prefix or suffix block value into its entries.
[[nodiscard]] QList<PrefixBlockEntry> ParsePrefixBlock(QStringView value);

// One entry of a data-format block: slot (1 digit), terminal (3 digits), code ID (2), code length (4), sequence.
struct FormatBlockEntry {
  int slot = 0;
  QString terminalNumber;
  QString codeId;
  QString codeLength;
  QString data;  // display form: "{F1}[ CR]"
};
[[nodiscard]] QList<FormatBlockEntry> ParseFormatBlock(QStringView value, const FormatCommands& commands);

// One command sequence in device form up to and including its "|" (or to the end of `text`), turned into display
// form; `text` is advanced past what was read.
[[nodiscard]] QString ConvertFormatData(QStringView& text, const FormatCommands& commands);

// A display sequence in device form ("{F1}[ CR]" gives "F10d"). nullopt when a parameter holds a character that is
// no byte or more than 500 bytes, or inserted or replaced text ({FB}, {E4}) more than the 99 bytes its two-digit
// length can count; the caller says which entry it was.
[[nodiscard]] std::optional<QString> ParseFormatCommands(const QString& display, const FormatCommands& commands);

// The bytes of display text (between "[" and "]") as lower-case hex pairs; nullopt when not bytes or too long.
[[nodiscard]] std::optional<QString> ConvertStringToHex(const QString& display, int maxBytes);
// Bytes as lower-case hex pairs.
[[nodiscard]] QString BytesToHex(const QByteArray& bytes);
