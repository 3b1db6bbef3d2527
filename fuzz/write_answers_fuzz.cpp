// The matching of the device's answers to the settings written: whatever comes back, every setting sent is sorted
// at most once and only into the lists of what was sent. The first byte's low bit says whether the answer ended; with
// its second bit set the rest builds messages of well-formed entries and an answer that gives each entry the status
// the input picks (or leaves it out), and the lists must be exactly what that answer says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/device.h"
#include "model/settings_answer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool NeverListed(const QString& m) {
  return m == u"PREDFT" || m == u"SUFDFT" || m == u"DFMDFT";
}

// Mnemonics name a setting whatever their case.
QStringList Sorted(QStringList list) {
  for (QString& m : list) m = m.toUpper();
  list.sort();
  return list;
}

void Constructed(const uint8_t* data, size_t size, bool answered) {
  // Each entry takes two bytes: its mnemonic (one of a few, so duplicates occur) and its status.
  static const char* const kMnemonics[] = {"232BAD", "BEPLVL", "PREDFT", "beplvl",
                                           "TRGMOD", "SUFBK2", "DECHDR", "ABCDEF"};
  QString message;
  QByteArray answer;
  QStringList nak, enq, none;
  bool all = true;
  for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
    const QString mnemonic = QString::fromLatin1(kMnemonics[data[i] % 8]);
    const QString entry = mnemonic + QString::number(data[i] >> 3);
    message += entry + u';';
    const int kind = data[i + 1] % 4;
    const char status = kind == 0 ? kStatusAck : kind == 1 ? kStatusNak : kStatusEnq;
    if (kind == 3) {
      all = false;
      if (!NeverListed(mnemonic)) none.append(mnemonic);
      continue;
    }
    if (!answer.isEmpty()) answer += ';';
    answer += entry.toLatin1() + status;
    if (NeverListed(mnemonic) || status == kStatusAck) continue;
    (status == kStatusNak ? nak : enq).append(mnemonic);
  }
  if (message.isEmpty()) return;
  message.back() = u'.';
  if (answer.isEmpty()) return;  // no answer at all is not a menu answer
  // An answer that broke off in a further entry: the entries it completed count as if it had ended.
  answer += answered ? QByteArray(".") : QByteArray(";BEPL");
  QStringList outOfRange, unknown, noResponse;
  const bool result = Device::GetResponseError({{message, answer, answered}}, outOfRange, unknown, noResponse);
  Check(result == all);
  // Entries of one mnemonic may swap places when one of them is left out; the lists as sets of names must agree.
  Check(Sorted(outOfRange) == Sorted(nak) && Sorted(unknown) == Sorted(enq) && Sorted(noResponse) == Sorted(none));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool answered = (data[0] & 1) != 0;
  if ((data[0] & 2) != 0) {
    Constructed(data + 1, size - 1, answered);
    return 0;
  }
  // Otherwise: the message up to the first LF, the answer after it.
  const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const qsizetype lf = rest.indexOf('\n');
  const QString message = QString::fromLatin1(lf < 0 ? rest : rest.first(lf));
  const QByteArray answer = lf < 0 ? QByteArray() : rest.sliced(lf + 1).toByteArray();
  QStringList outOfRange, unknown, noResponse;
  const bool result = Device::GetResponseError({{message, answer, answered}}, outOfRange, unknown, noResponse);

  // What was sent, as the write splits it.
  QString body = message;
  if (!body.isEmpty() && (body.back() == u'.' || body.back() == u'!')) body.chop(1);
  QStringList sent;
  for (const QString& entry : body.split(u';', Qt::SkipEmptyParts)) sent.append(entry.left(6));
  QStringList remaining = sent;
  for (const QStringList* list : {&outOfRange, &unknown, &noResponse}) {
    for (const QString& m : *list) {
      Check(!NeverListed(m));
      Check(remaining.removeOne(m));  // each sent setting is listed at most once
    }
  }
  if (result) Check(noResponse.isEmpty());
  if (sent.isEmpty()) Check(result);
  return 0;
}
