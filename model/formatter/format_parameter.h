// Checks of what the user types into the data-format wizard: the parameters of one command, the code length, and a
// whole command sequence. A value is taken only when the device form it turns into reads back as the same value, so
// a typed text can never shift the fields of the entries that follow it in the device's data-format block.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class FormatCommands;

struct FormatParameterCheck {
  enum class Verdict { Accepted, OutOfRange, TooManyCharacters };
  Verdict verdict = Verdict::Accepted;
  QString parameter;  // what the parameter holds after the check (emptied or cut when refused)
  int limit = 0;      // OutOfRange: the largest number; TooManyCharacters: the most characters
};

// The largest number a numeric parameter of `length` units takes: 9999 for two units, else 99.
[[nodiscard]] int NumericParameterBound(int length);

// A parameter as typed. Numeric: decimal digits only (two, or four for two units), from 0 to the bound; anything
// else is refused and emptied. Characters: at most `length`, a bracketed name ("[ CR]") counting as one; more are
// cut to the first `length`.
[[nodiscard]] FormatParameterCheck CheckFormatParameter(const QString& text, int length, bool numeric);

// Characters of display text, a group from "[" to the next "]" counting as one.
[[nodiscard]] int CountDisplayCharacters(QStringView text);
// The first `count` characters of display text, bracket groups whole.
[[nodiscard]] QString LeftDisplayCharacters(QStringView text, int count);

// A code length the device's four-digit field holds: one to four decimal digits.
[[nodiscard]] bool IsValidCodeLength(QStringView text);

// The command sequence as the device will give it back when it can be written as typed: every command known, each
// parameter whole (a number as digits, characters as themselves or bracketed names), and the device form reading back
// as the same commands with the same parameters. The text given back may differ only in spelling (command codes in
// upper case, a delay padded to four digits, "[0x41]" as "A"). nullopt when the sequence cannot be written as typed;
// an empty sequence is valid.
[[nodiscard]] std::optional<QString> WritableFormatSequence(const QString& display, const FormatCommands& commands);
