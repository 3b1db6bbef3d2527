// Writing settings to the device.
#include <algorithm>

#include "model/device.h"
#include "model/device_internal.h"
#include "model/device_link.h"
#include "model/progress_reporter.h"
#include "model/settings_answer.h"
#include "model/text/control_text.h"

namespace {

constexpr int kMnemonicLength = 6;

// 232BAD codes and the rates they set.
constexpr int kBaudOfCode[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// 232WRD codes: parity, data bits, stop bits.
constexpr const char* kWordOfCode[] = {"N71", "N72", "N81", "E71", "E72", "E81", "O71", "O72",
                                       "O81", "S71", "S72", "S81", "M71", "M72", "M81"};

// The code a value stands for in a table of `count` codes; -1 when it is none of them.
int CodeOf(const QString& value, int count) {
  bool ok = false;
  const int code = value.toInt(&ok, 10);
  return ok && code >= 0 && code < count && QString::number(code) == value ? code : -1;
}

bool NeverListed(const QString& mnemonic) {
  return mnemonic == u"PREDFT" || mnemonic == u"SUFDFT" || mnemonic == u"DFMDFT";
}

// Checks that the write text is a run of entries, each a mnemonic and a value ended by ";" (the last may end in "."),
// holding nothing that would end or join commands on the device. "" when it is.
QString CheckWriteText(const QString& commands) {
  QString body = commands;
  if (body.endsWith(u'.')) body.back() = u';';
  qsizetype start = 0;
  while (start < body.size()) {
    const qsizetype end = body.indexOf(u';', start);
    const QString entry = body.mid(start, end < 0 ? -1 : end - start);
    if (end < 0) {
      return QStringLiteral("The entry \"%1\" does not end in \";\"; nothing was written.").arg(entry);
    }
    if (entry.size() < kMnemonicLength) {
      return QStringLiteral("\"%1\" is not a setting entry; nothing was written.").arg(entry);
    }
    const QString why = Device::CheckValueToWrite(entry.left(kMnemonicLength), entry);
    if (!why.isEmpty()) return why + QStringLiteral(" Nothing was written.");
    start = end + 1;
  }
  return QString();
}

// The mnemonics of a message's entries.
QStringList MnemonicsOf(const QString& message) {
  QString body = message;
  if (!body.isEmpty() && (body.back() == u'.' || body.back() == u'!')) body.chop(1);
  QStringList out;
  for (const QString& entry : body.split(u';', Qt::SkipEmptyParts)) out.append(entry.left(kMnemonicLength));
  return out;
}

}  // namespace

bool Device::RemoveCommCommands(QString& commands, QString& lineCommands, QString& terminalCommand, int& baud,
                                QChar& parity, int& dataBits, int& stopBits) {
  static const char* const kLineSettings[] = {"232BDR", "232BAD", "232WRD", "232PAR", "232STP", "232LEN", "TERMID"};
  baud = 0;
  parity = u'0';
  dataBits = 0;
  stopBits = 0;
  bool found = false;
  for (const char* name : kLineSettings) {
    const QString mnemonic = QString::fromLatin1(name);
    // Only an entry that begins with the mnemonic is one: a value may hold the same letters.
    qsizetype p = -1;
    for (qsizetype at = commands.indexOf(mnemonic); at >= 0; at = commands.indexOf(mnemonic, at + 1)) {
      if (at == 0 || commands.at(at - 1) == u';' || commands.at(at - 1) == u'.') {
        p = at;
        break;
      }
    }
    if (p < 0) continue;
    qsizetype e = commands.indexOf(u';', p);
    if (e < 0) e = commands.indexOf(u'.', p);
    if (e <= p) continue;
    found = true;
    const QString entry = commands.mid(p, e - p);
    const QString value = entry.mid(kMnemonicLength);
    if (mnemonic == u"TERMID") {
      terminalCommand = entry + u'.';
    } else {
      lineCommands += entry + u';';
    }
    if (mnemonic == u"232BAD") {
      const int code = CodeOf(value, static_cast<int>(std::size(kBaudOfCode)));
      if (code >= 0) baud = kBaudOfCode[code];
    } else if (mnemonic == u"232WRD") {
      const int code = CodeOf(value, static_cast<int>(std::size(kWordOfCode)));
      if (code >= 0) {
        parity = QChar::fromLatin1(kWordOfCode[code][0]);
        dataBits = kWordOfCode[code][1] - '0';
        stopBits = kWordOfCode[code][2] - '0';
      }
    } else if (mnemonic == u"232BDR") {
      baud = ConvertAToI(value);
    } else if (mnemonic == u"232PAR") {
      if (!value.isEmpty()) parity = value.at(0);
    } else if (mnemonic == u"232STP") {
      stopBits = ConvertAToI(value);
    } else if (mnemonic == u"232LEN") {
      dataBits = ConvertAToI(value);
    }
    // The entry goes with one separator: the one before it, or the one after it at the start.
    if (p > 0) {
      commands.remove(p - 1, e - p + 1);
    } else {
      commands.remove(p, e - p + 1);
    }
  }
  return found;
}

bool Device::WriteCommand(QString& message, QList<WriteExchange>& collected) {
  if (!message.endsWith(u'.') && !message.endsWith(u'!')) message.append(u'.');
  Link().WaitAndPurgeInput(Timing().longPurgeMs);
  const DeviceLink::Answer answer = Link().SendMenuCommand(message.toLatin1(), false, false);
  WriteExchange exchange;
  exchange.message = message;
  exchange.answer = answer.bytes;
  exchange.answered = answer.ok && !answer.cut && !answer.bytes.isEmpty();
  collected.append(exchange);
  return exchange.answered;
}

bool Device::GetResponseError(const QList<WriteExchange>& exchanges, QStringList& outOfRange,
                              QStringList& unknownCommand, QStringList& noResponse) {
  bool all = true;
  for (const WriteExchange& exchange : exchanges) {
    const QStringList sent = MnemonicsOf(exchange.message);
    QByteArray usable = exchange.answer;
    if (!exchange.answered) {
      // An answer that broke off: the entries it completed (each ended by ";") still count, the rest does not.
      const qsizetype last = usable.lastIndexOf(';');
      usable = last > 0 ? usable.left(last) + '.' : QByteArray();
    }
    QList<AnswerEntry> entries;
    if (auto parsed = ParseMenuAnswer(usable, nullptr)) entries = std::move(*parsed);
    QList<bool> used(entries.size(), false);
    for (qsizetype i = 0; i < sent.size(); ++i) {
      const QString& mnemonic = sent.at(i);
      // Its own entry: the one in its place, else the first unused one of its mnemonic.
      qsizetype match = -1;
      if (i < entries.size() && !used.at(i) && entries.at(i).mnemonic.compare(mnemonic, Qt::CaseInsensitive) == 0) {
        match = i;
      } else {
        for (qsizetype k = 0; k < entries.size() && match < 0; ++k)
          if (!used.at(k) && entries.at(k).mnemonic.compare(mnemonic, Qt::CaseInsensitive) == 0) match = k;
      }
      const char status = match >= 0 ? entries.at(match).status : 0;
      if (match >= 0) used[match] = true;
      if (status == kStatusAck) continue;
      const bool answered = status == kStatusNak || status == kStatusEnq;
      if (!answered) all = false;
      if (NeverListed(mnemonic)) continue;
      if (status == kStatusNak) {
        outOfRange.append(mnemonic);
      } else if (status == kStatusEnq) {
        unknownCommand.append(mnemonic);
      } else {
        noResponse.append(mnemonic);
      }
    }
  }
  return all;
}

bool Device::WriteSettings(const QString& commands, QStringList& outOfRange, QStringList& unknownCommand,
                           QStringList& noResponse, ProgressReporter* given) {
  // What a failure leaves in LastError is this write's, never an older one's.
  SetLastError(QString());
  const QString problem = CheckWriteText(commands);
  if (!problem.isEmpty()) {
    SetLastError(problem);
    return false;
  }
  std::unique_ptr<ProgressReporter> fallback;
  if (given == nullptr) fallback = std::make_unique<RecordingProgressReporter>(4);
  ProgressReporter& progress = given != nullptr ? *given : *fallback;
  DeviceLink& link = Link();
  const DeviceTiming timing = Timing();

  link.WaitAndPurgeInput(timing.longPurgeMs);
  SendAndForget(QByteArrayLiteral("mnubep0!"));
  bool result = true;

  QString text = commands;
  QString lineCommands;
  QString terminalCommand;
  int baud = 0;
  int dataBits = 0;
  int stopBits = 0;
  QChar parity;
  const bool lineSettings = RemoveCommCommands(text, lineCommands, terminalCommand, baud, parity, dataBits, stopBits);

  // The settings, ten entries a message.
  QList<WriteExchange> exchanges;
  const qsizetype n = text.size();
  progress.SetRange(0, static_cast<int>(n / 10 + n));
  QString batch;
  int separators = 0;
  bool cancelled = false;
  for (qsizetype i = 0; i < n; ++i) {
    progress.SetPos(static_cast<int>(i));
    batch.append(text.at(i));
    if (text.at(i) == u';') ++separators;
    if (separators < kBatchSize && i + 1 < n) continue;
    if (!batch.isEmpty()) {
      if (progress.IsCancelled()) {
        // Never sent, so never written.
        noResponse.append(MnemonicsOf(text.mid(i + 1 - batch.size())));
        cancelled = true;
        break;
      }
      if (batch.endsWith(u';')) batch.back() = u'.';
      result = WriteCommand(batch, exchanges) && result;
    }
    batch.clear();
    separators = 0;
  }

  // The data formatter's entries of the current table, one message each.
  QStringList formatter;
  if (!cancelled) {
    // An entry that cannot be sent as it stands is refused here, as the device would refuse its value.
    QStringList refused;
    const bool formed = FormPrefixSuffixCommands(formatter, &refused);
    if (!FormDataFormatterCommands(formatter, &refused) || !formed) outOfRange.append(refused);
    progress.SetRange(0, static_cast<int>(formatter.size()) + 1);
    for (qsizetype i = 0; i < formatter.size(); ++i) {
      progress.SetPos(static_cast<int>(i));
      if (progress.IsCancelled()) {
        for (qsizetype k = i; k < formatter.size(); ++k) noResponse.append(MnemonicsOf(formatter.at(k)));
        cancelled = true;
        break;
      }
      result = WriteCommand(formatter[i], exchanges) && result;
    }
  }

  progress.SetRange(0, 10);
  progress.SetPos(1);
  // The line settings last: the device changes its rate or framing, so the program reconnects.
  if (lineSettings) {
    QList<WriteExchange> unsorted;
    if (!lineCommands.isEmpty()) {
      lineCommands.chop(1);
      result = WriteCommand(lineCommands, unsorted) && result;
    }
    progress.SetPos(2);
    link.CloseReaderSession();
    progress.SetPos(3);
    link.CloseDevice();
    progress.SetPos(4);
    link.Pause(timing.reconnectPauseMs);
    // A part the line commands did not set is "0": the port keeps its current value.
    QString framing = QString::number(dataBits) + (parity.isNull() ? QChar(u'0') : parity) + QString::number(stopBits);
    if (!AutoDetect(DefaultCommPort(), baud, framing, nullptr)) {
      SetLastError(QStringLiteral("The line settings were sent, but the device did not answer on %1 afterwards (%2).")
                       .arg(DefaultCommPort(),
                            baud > 0 ? QStringLiteral("%1 baud").arg(baud) : QStringLiteral("every rate tried")));
      result = false;
    }
    progress.SetPos(5);
  }
  link.WaitAndPurgeInput(timing.longPurgeMs);
  progress.SetPos(6);
  if (!terminalCommand.isEmpty()) {
    QList<WriteExchange> unsorted;
    result = WriteCommand(terminalCommand, unsorted) && result;
  }
  progress.SetPos(7);
  if (!GetResponseError(exchanges, outOfRange, unknownCommand, noResponse)) result = false;
  SendAndForget(QByteArrayLiteral("mnubep1!"));
  progress.SetPos(9);
  if (cancelled) {
    SetLastError(QStringLiteral("Writing was cancelled; the settings not sent are listed as without response."));
    result = false;
  }
  return result;
}
