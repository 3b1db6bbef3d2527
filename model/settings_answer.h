// Readers of the device's menu answers: a run of entries, each a six-character mnemonic, a value and a status byte
// (ACK accepted, ENQ no such command, NAK out of range), joined by ";" and ended by a terminator. Answers come from
// the device and are untrusted: an answer is taken apart into whole entries, values are matched by whole
// mnemonics, and an answer that breaks the form is refused with a message that names where it broke.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class DeviceSetting;

constexpr char kStatusAck = 0x06;
constexpr char kStatusEnq = 0x05;
constexpr char kStatusNak = 0x15;

struct AnswerEntry {
  QString mnemonic;  // the six characters the entry begins with, as the device spelled them
  QString value;     // what follows up to the status byte (Latin-1)
  char status = 0;   // kStatusAck, kStatusEnq, kStatusNak, or 0 when the entry carries none
};

// Splits a whole answer into its entries. The answer must end in a status byte and a terminator (".", "!", "&" or
// "@"); every entry must begin with six printable characters. nullopt (and *error saying what broke, naming the
// last good entry's mnemonic) otherwise.
[[nodiscard]] std::optional<QList<AnswerEntry>> ParseMenuAnswer(QByteArrayView answer, QString* error);

// The entries of `answer` keyed by their upper-cased mnemonic; the first entry of a mnemonic counts.
class AnswerIndex {
 public:
  explicit AnswerIndex(const QList<AnswerEntry>& entries);
  // The entry of `mnemonic` (any case), or nullptr.
  [[nodiscard]] const AnswerEntry* Find(QStringView mnemonic) const;

 private:
  QList<QString> m_keys;
  QList<const AnswerEntry*> m_entries;  // sorted by key, parallel to m_keys
};

// A range answer's value: options joined by "|", a numeric range "min-max" (the first "-" after the first
// character separates), or one value. Minimum and maximum become 0 first; see the model's rules for options.
void DetermineRange(QStringView text, QStringList& options, int& minimum, int& maximum);

// Text split at "|": each "|" ends an option; the text after the last one is an option too when that "|" is not the
// first character. DetermineRange's split, without its trailing-bar and single-option rules.
[[nodiscard]] QStringList SplitOptionText(QStringView text);

// Builds the settings table from the answers to "?." of every table (table 0 first), to "*." and to "^.". Each
// setting is named by an entry of table 0's answer; its value in another table, its range and its default are the
// entries of the same mnemonic there (an empty value, range or default when the entry is missing or not
// acknowledged). nullopt and *error when an answer breaks the form.
[[nodiscard]] std::optional<QList<DeviceSetting>> BuildSettingsFromAnswers(const QList<QByteArray>& tableAnswers,
                                                                           QByteArrayView ranges,
                                                                           QByteArrayView defaults, QString* error);
