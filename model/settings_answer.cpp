/*
 * Turns raw menu answers of a device into a list of settings. BuildSettingsFromAnswers parses each
 * answer with ParseMenuAnswer, indexes the ones it must search, then walks table 0 and looks up
 * the same mnemonic in the others. DetermineRange turns the range text found that way into options
 * or limits. One malformed answer stops the whole build, whereas a missing or refused entry only
 * leaves its field empty.
 */
#include "model/settings_answer.h"

#include <algorithm>

#include "model/device_setting.h"
#include "model/text/control_text.h"

namespace {

constexpr int kMnemonicLength = 6;

bool IsStatus(char c) {
  return c == kStatusAck || c == kStatusEnq || c == kStatusNak;
}

bool IsTerminator(char c) {
  return c == '.' || c == '!' || c == '&' || c == '@';
}

// Printable, and not a character that separates or ends commands.
bool IsMnemonicChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != ';';
}

QString Printable(QByteArrayView bytes) {
  QString out;
  // Messages quote at most 16 bytes, with unprintable ones in hexadecimal, so an ACK shows as
  // <06>.
  for (const char c : bytes.first(std::min<qsizetype>(bytes.size(), 16))) {
    const auto u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7F ? QString(QChar(u)) : QStringLiteral("<%1>").arg(u, 2, 16, QChar(u'0'));
  }
  return out;
}

QString After(const QString& mnemonic) {
  return mnemonic.isEmpty() ? QStringLiteral("at its start") : QStringLiteral("after the setting %1").arg(mnemonic);
}

}  // namespace

std::optional<QList<AnswerEntry>> ParseMenuAnswer(QByteArrayView answer, QString* error) {
  QString why;
  QList<AnswerEntry> entries;
  // The size test must come first, because back() and at(size - 2) need two bytes to be there.
  if (answer.size() < 2 || !IsTerminator(answer.back()) || !IsStatus(answer.at(answer.size() - 2))) {
    why = QStringLiteral("The answer does not end in a status byte and a terminator (it ends in \"%1\")")
              .arg(Printable(answer.last(std::min<qsizetype>(answer.size(), 8))));
  } else {
    // Only the terminator is cut off. The final status byte stays, so the last entry is taken
    // apart like the others.
    const QByteArrayView body = answer.first(answer.size() - 1);
    qsizetype start = 0;
    QString last;
    // For "AAAAAA1\6;BBBBBB2\6." the body has 17 bytes: the first entry covers 0 to 7, the
    // separator is at 8, and the second runs from 9 to the end, where the loop breaks.
    while (start <= body.size()) {
      qsizetype end = body.indexOf(';', start);
      if (end < 0) end = body.size();
      const QByteArrayView text = body.sliced(start, end - start);
      AnswerEntry entry;
      QByteArrayView rest = text;
      // An inner entry may lack its status byte. It is still accepted with status 0, which the
      // settings builder treats like a refusal.
      if (!rest.isEmpty() && IsStatus(rest.back())) {
        entry.status = rest.back();
        rest.chop(1);
      }
      // Only the mnemonic's characters are checked; the value is taken as it comes. The size test
      // guards the iterator range behind it.
      if (rest.size() < kMnemonicLength || !std::all_of(rest.begin(), rest.begin() + kMnemonicLength, IsMnemonicChar)) {
        why = QStringLiteral("The answer holds a damaged entry \"%1\" %2").arg(Printable(text), After(last));
        break;
      }
      entry.mnemonic = QString::fromLatin1(rest.first(kMnemonicLength));
      entry.value = QString::fromLatin1(rest.sliced(kMnemonicLength));
      last = entry.mnemonic;
      entries.append(std::move(entry));
      if (end == body.size()) break;
      start = end + 1;
    }
  }
  // Entries gathered before the damage are dropped here, so a caller gets the whole answer or
  // nothing. On success *error is left untouched.
  if (!why.isEmpty()) {
    if (error != nullptr) *error = why;
    return std::nullopt;
  }
  return entries;
}

// The index keeps pointers into the given list and copies no entries, so that list must outlive
// the index and stay unmodified.
AnswerIndex::AnswerIndex(const QList<AnswerEntry>& entries) {
  QList<std::pair<QString, const AnswerEntry*>> keyed;
  keyed.reserve(entries.size());
  for (const AnswerEntry& e : entries) keyed.append({e.mnemonic.toUpper(), &e});
  // Stable, so the first entry of a mnemonic stays in front.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, entry] : keyed) {
    // Sorting made equal keys neighbours, so comparing with the last stored key is enough to drop
    // repeats.
    if (!m_keys.isEmpty() && m_keys.back() == key) continue;
    m_keys.append(key);
    m_entries.append(entry);
  }
}

const AnswerEntry* AnswerIndex::Find(QStringView mnemonic) const {
  const QString key = mnemonic.toString().toUpper();
  // The binary search relies on the constructor's sort order and on both sides being upper-cased
  // the same way.
  const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
  if (it == m_keys.end() || *it != key) return nullptr;
  return m_entries.at(it - m_keys.begin());
}

QStringList SplitOptionText(QStringView text) {
  QStringList options;
  qsizetype start = 0;
  qsizetype lastBar = -1;
  for (qsizetype bar = text.indexOf(u'|'); bar >= 0; bar = text.indexOf(u'|', start)) {
    options.append(text.sliced(start, bar - start).toString());
    lastBar = bar;
    start = bar + 1;
  }
  // "1|2" gives "1" and "2", "1|2|" gives a third, empty option, and "|5" gives only the empty one
  // before its bar. Text without a bar gives none.
  if (lastBar > 0) options.append(text.sliced(start).toString());
  return options;
}

void DetermineRange(QStringView text, QStringList& options, int& minimum, int& maximum) {
  minimum = 0;
  maximum = 0;
  if (text.isEmpty()) return;
  if (text.endsWith(u'|')) text.chop(1);  // one trailing bar only
  // Tested after the trailing bar is gone, so "7|" counts as a single value and yields the option
  // "7".
  const bool hasBar = text.contains(u'|');
  // Options are added to what the list already holds, unlike the limits, which were reset above.
  options.append(SplitOptionText(text));
  // Starting at index 1 keeps a leading minus as a sign: "-5-5" is split at index 2 into -5 and 5,
  // and "-7" has no dash to split at.
  const qsizetype dash = text.size() > 1 ? text.indexOf(u'-', 1) : -1;
  if (dash > 0) {
    minimum = ConvertAToI(text.first(dash));
    maximum = ConvertAToI(text.sliced(dash + 1));
  }
  if (!hasBar && dash <= 0) options.append(text.toString());
}

std::optional<QList<DeviceSetting>> BuildSettingsFromAnswers(const QList<QByteArray>& tableAnswers,
                                                             QByteArrayView ranges, QByteArrayView defaults,
                                                             QString* error) {
  const auto fail = [&](const QString& what, const QString& why) -> std::optional<QList<DeviceSetting>> {
    if (error != nullptr) *error = QStringLiteral("%1: %2.").arg(what, why);
    return std::nullopt;
  };
  if (tableAnswers.isEmpty() || tableAnswers.size() > DeviceSetting::kMaxTables) {
    return fail(QStringLiteral("Reading the settings"), QStringLiteral("no table or too many tables"));
  }
  QString why;
  QList<QList<AnswerEntry>> tables;
  for (qsizetype t = 0; t < tableAnswers.size(); ++t) {
    auto entries = ParseMenuAnswer(tableAnswers.at(t), &why);
    if (!entries) return fail(QStringLiteral("The values of table %1 (answer to \"?.\")").arg(t), why);
    tables.append(std::move(*entries));
  }
  const auto rangeEntries = ParseMenuAnswer(ranges, &why);
  if (!rangeEntries) return fail(QStringLiteral("The ranges (answer to \"*.\")"), why);
  const auto defaultEntries = ParseMenuAnswer(defaults, &why);
  if (!defaultEntries) return fail(QStringLiteral("The defaults (answer to \"^.\")"), why);

  QList<AnswerIndex> tableIndex;
  // Table 0 is walked rather than searched, so it gets no index, and table t is found at t - 1.
  // The indexes point into `tables`, which must not change from here on.
  for (qsizetype t = 1; t < tables.size(); ++t) tableIndex.append(AnswerIndex(tables.at(t)));
  const AnswerIndex rangeIndex(*rangeEntries);
  const AnswerIndex defaultIndex(*defaultEntries);
  const auto acknowledged = [](const AnswerEntry* e) { return e != nullptr && e->status == kStatusAck; };

  QList<DeviceSetting> settings;
  settings.reserve(tables.first().size());
  // Table 0 sets both the order and the number of settings. A mnemonic that appears only in
  // another answer is ignored.
  for (const AnswerEntry& entry : tables.first()) {
    DeviceSetting setting;
    setting.m_strCmd = entry.mnemonic;
    setting.SetValueIn(0, entry.status == kStatusAck ? entry.value : QString());
    for (qsizetype t = 1; t < tables.size(); ++t) {
      const AnswerEntry* other = tableIndex.at(t - 1).Find(entry.mnemonic);
      setting.SetValueIn(static_cast<int>(t), acknowledged(other) ? other->value : QString());
    }
    const AnswerEntry* def = defaultIndex.Find(entry.mnemonic);
    setting.m_strDefault = acknowledged(def) ? def->value : QString();
    const AnswerEntry* range = rangeIndex.Find(entry.mnemonic);
    // Without an acknowledged range the text is empty, which leaves no options and both limits at
    // 0.
    DetermineRange(acknowledged(range) ? QStringView(range->value) : QStringView(), setting.m_strarrayList,
                   setting.m_nMin, setting.m_nMax);
    settings.append(std::move(setting));
  }
  return settings;
}
