// Fuzzes the readers of the device's menu answers (whole-table values, ranges, defaults, write answers) and of the
// data formatter's blocks, with invariants: every parse ends, a parsed answer's entries carry six-character
// mnemonics, and a block read back from its written form reads the same.
//
// Input: the first byte picks the reader; for the table build the rest is split at 0xFF into the answers of the
// tables, ranges and defaults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/device_setting.h"
#include "model/formatter/data_format_codec.h"
#include "model/formatter/format_commands.h"
#include "model/settings_answer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const FormatCommands& Commands() {
  static const FormatCommands commands;
  return commands;
}

void Answer(QByteArrayView bytes) {
  QString error;
  const auto entries = ParseMenuAnswer(bytes, &error);
  Check(entries.has_value() == error.isEmpty());
  if (!entries) return;
  for (const AnswerEntry& e : *entries) Check(e.mnemonic.size() == 6);
  const AnswerIndex index(*entries);
  for (const AnswerEntry& e : *entries) Check(index.Find(e.mnemonic) != nullptr);
}

void Range(QByteArrayView bytes) {
  QStringList options;
  int min = 1, max = 1;
  DetermineRange(QString::fromLatin1(bytes), options, min, max);
  Check(options.size() <= bytes.size() + 1);
}

void Table(QByteArrayView bytes) {
  QList<QByteArray> parts = bytes.toByteArray().split('\xff');
  if (parts.size() < 3) return;
  const QByteArray defaults = parts.takeLast();
  const QByteArray ranges = parts.takeLast();
  QString error;
  const auto settings = BuildSettingsFromAnswers(parts, ranges, defaults, &error);
  Check(settings.has_value() == error.isEmpty());
  if (!settings) return;
  for (const DeviceSetting& s : *settings) Check(s.m_strCmd.size() == 6 && s.m_strarrayCurrent.size() == 9);
}

void Prefix(QByteArrayView bytes) {
  for (const PrefixBlockEntry& entry : ParsePrefixBlock(QString::fromLatin1(bytes))) {
    const auto hex = ConvertStringToHex(entry.data, 100000);
    Check(hex.has_value());
    // What was read is written back as hex and reads the same (for an entry a device would write).
    const auto isHex = [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); };
    const bool hexId = entry.codeId.size() == 2 && isHex(entry.codeId[0]) && isHex(entry.codeId[1]);
    if (!hexId || hex->isEmpty()) continue;
    const auto reread = ParsePrefixBlock(QString(entry.codeId + *hex));
    Check(reread.size() == 1 && reread.first().data == entry.data);
  }
}

void Format(QByteArrayView bytes) {
  for (const FormatBlockEntry& entry : ParseFormatBlock(QString::fromLatin1(bytes), Commands())) {
    (void)ParseFormatCommands(entry.data, Commands());
  }
  QString text = QString::fromLatin1(bytes);
  QStringView view(text);
  (void)ConvertFormatData(view, Commands());
  (void)ParseFormatCommands(text, Commands());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  switch (data[0] % 5) {
    case 0:
      Answer(rest);
      break;
    case 1:
      Range(rest);
      break;
    case 2:
      Table(rest);
      break;
    case 3:
      Prefix(rest);
      break;
    default:
      Format(rest);
      break;
  }
  return 0;
}
