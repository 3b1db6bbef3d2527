/*
 * Flashes one firmware file in a single blocking call. WriteMemory compares the file's identity
 * with the device, converts the file, has GetWriteCommands probe the boot loader and settle a
 * rate, reopens the port at that rate and passes the records to sendRecords. The order matters:
 * the probe in IsStillConnected stores the boot-protocol revision in the device, and that revision
 * decides which commands GetWriteCommands returns. The waits are process-wide state behind a mutex
 * and are handed out as copies.
 */
#include "model/boot_loader_flasher.h"

#include <memory>
#include <mutex>

#include "model/boot_loader_port.h"
#include "model/device.h"
#include "model/firmware_prompts.h"
#include "model/intel.h"
#include "model/progress_reporter.h"
#include "services/message_format.h"

namespace {

std::mutex& timingMutex() {
  static std::mutex m;
  return m;
}
BootLoaderTiming& timing() {
  static BootLoaderTiming t;
  return t;
}

QString Text(const char* key) {
  return Device::GetStringLiteral(QString::fromLatin1(key));
}

// Puts a command between SYN and CR, so "C" goes out as the three bytes 16 43 0D.
QByteArray Framed(const QByteArray& body) {
  return BootLoaderFlasher::kSyn + body + BootLoaderFlasher::kCr;
}

// Why a HEX file was refused, for the result text.
QString IntelReason(const Intel& intel) {
  // Too large is no fault of the file's contents: it is not called corrupt.
  if (intel.GetFailure() == Intel::Failure::TooLarge)
    return FormatMessageText(Text("CONF_HEX_TOO_LARGE"), {Intel::kMaxFileMiB});
  QString reason = Text("CONF_SELECTED__FILE_CORRUPT");
  // Two failures add a second line with detail; the others, such as a wrong checksum, keep the
  // general sentence alone.
  switch (intel.GetFailure()) {
    case Intel::Failure::NotHexDigit:
      reason += QStringLiteral("\r\n") + FormatMessageText(Text("CONF_HEX_NOT_HEX_DIGIT"), {intel.GetFailureLine()});
      break;
    case Intel::Failure::NoEndRecord:
      reason += QStringLiteral("\r\n") + Text("CONF_HEX_NO_END_RECORD");
      break;
    default:
      break;
  }
  return reason;
}

}  // namespace

void BootLoaderFlasher::SetTiming(const BootLoaderTiming& value) {
  const std::lock_guard lock(timingMutex());
  timing() = value;
}

BootLoaderTiming BootLoaderFlasher::Timing() {
  const std::lock_guard lock(timingMutex());
  return timing();
}

bool BootLoaderFlasher::IsStillConnected() {
  const int baud = m_port.BaudRate();
  // At 600 baud and below the wait grows as the rate falls: 300 baud waits 600 ms, 600 baud 300
  // ms. A rate of 0, reported when there is no line, takes the configured wait.
  const int readMs = baud > 0 && baud <= 600 ? 900 - baud : Timing().probeAnswerMs;
  bool ok = false;
  const int eor = m_device.m_strEORCharacter.toInt(&ok, 16);
  // The end-of-record character is stored as hex text, so "0D" becomes byte 13. Text that does not
  // parse, or lies outside 00 to FF, falls back to CR.
  m_port.Write(QByteArray(1, static_cast<char>(ok && eor >= 0 && eor <= 0xFF ? eor : kCr)));
  // Drops whatever that byte provoked, so that the four bytes read below belong to the probe.
  m_port.WaitAndPurgeInput(Timing().probePurgeMs);
  m_port.Write(Framed("C"));
  const QByteArray answer = m_port.Read(4, readMs);
  // A short answer returns before the revision is stored, so the device keeps the value it had.
  if (answer.size() < 4) return false;
  // The high byte comes first: FE FF gives 254 * 256 + 255 = 0xFEFF, the older boot loader. The
  // casts to unsigned char keep bytes above 7F from turning negative. The revision is kept even if
  // the first two bytes are not ACK and NAK.
  m_device.m_nSynSpecRev =
      static_cast<quint32>(static_cast<unsigned char>(answer[2])) * 256 + static_cast<unsigned char>(answer[3]);

  bool result = false;
  if (answer[0] == kAck && answer[1] == kNak) {
    const auto partNumber = m_port.QueryMenu("rev_kd.");
    const auto productName = m_port.QueryMenu("p_name.");
    if (partNumber && productName) {
      DeviceName answered(QString::fromLatin1(*partNumber));
      answered.SetProdID(QString::fromLatin1(*productName).trimmed());
      result = m_device.IsRevisionCompatible(answered) &&
               DeviceName::IsProdIDMatch(answered.GetProdIDString(), m_device.GetDeviceName().GetProdIDString()) !=
                   PRODUCT_ID_MISMATCH;
    }
  }
  m_port.WaitAndPurgeInput(Timing().probePurgeMs);
  if (result) m_port.DetermineDeviceType();
  return result;
}

bool BootLoaderFlasher::GetWriteCommands(QByteArray& enterCommand, QString& portSetting, QByteArray& resetCommand) {
  const QString port = m_port.PortName();
  const QList<int> rates = port.isEmpty() ? QList<int>() : m_port.AvailableBaudRates(port);
  // Only the revision the probe reports matters here, not whether the identity still matches.
  IsStillConnected();
  // Tested only after the probe, so the device's revision is refreshed even when no rate can be
  // chosen.
  if (rates.isEmpty() || port.isEmpty()) return false;

  // For port "/dev/ttyUSB0" and rate 57600 this gives "/dev/ttyUSB0:57600,N,8,1", the form that
  // Reopen takes.
  const auto setting = [&](int rate) { return port + u':' + QString::number(rate) + QStringLiteral(",N,8,1"); };
  if (m_device.m_nSynSpecRev == kOlderBootLoader) {
    enterCommand = Framed("A");
    portSetting = setting(kOlderRate);
    resetCommand.clear();
    return true;
  }
  resetCommand = Framed("I");
  // Rates are tried in the order the port lists them and the first one acknowledged wins. Silence
  // or another byte moves on to the next.
  for (const int rate : rates) {
    const QByteArray digits = QByteArray::number(rate);
    m_port.Write(Framed("G" + digits));
    const QByteArray answer = m_port.Read(1, Timing().rateAnswerMs);
    if (answer.size() == 1 && answer[0] == kAck) {
      // Unlike the rate query, the enter command carries no SYN: the query is SYN "G57600" CR, the
      // command "E57600" CR.
      enterCommand = "E" + digits + kCr;
      portSetting = setting(rate);
      return true;
    }
  }
  return false;
}

bool BootLoaderFlasher::fail(const QString& file, const QString& reason, QString& resultText,
                             ProgressReporter* progress) {
  // Replaces the success text that WriteMemory sets at its start. The constant false lets a caller
  // report and leave in one return statement.
  resultText = Text("CONF_FLASH_FAILS") + file + Text("CONF_DEVICE_WRITE_MEM_RESULT2") + reason;
  if (progress) progress->Close();
  return false;
}

bool BootLoaderFlasher::WriteMemory(const QString& file, QString& resultText, ProgressReporter* given) {
  resultText = Text("CONF_FLASHED_SUCCESS") + file;
  if (!m_port.IsAvailable()) return fail(file, Text("CONF_UNABLE_TO_OPEN_PORT"), resultText, nullptr);

  // `made` owns a reporter only when the caller gave none; a given one stays the caller's, though
  // it is closed here too.
  const std::unique_ptr<ProgressReporter> made = given ? nullptr : ProgressReporter::Create(4);
  ProgressReporter* const progress = given ? given : made.get();
  progress->SetTitle(Text("CONF_WRITING_2_DEVICE"));
  progress->SetStepText(0, Text("CONF_VERIFY_FIRM_INTEGRITY"));
  progress->SetStepText(1, Text("CONF_VERIFY_COMPAT_CONN_DEVICE"));
  progress->SetStepText(2, Text("CONF_WRITE_FIRMWARE_FILE"));
  progress->SetStepText(3, QString());
  progress->SetRange(0, 200);
  progress->SetStep(10);
  progress->Show();
  progress->HighlightItem(0);

  DeviceName fileIdentity;
  // The identity is taken from the file's name, so an incompatible file is refused before its
  // contents are converted.
  fileIdentity.SetName(file);
  if (!m_device.IsRevisionCompatible(fileIdentity))
    return fail(file, Text("CONF_SELECTED_FILE_IN_COMPTAT"), resultText, progress);

  progress->HighlightItem(1);
  Intel intel(file);
  const bool converted = intel.Compress([&](int value, int maximum) {
    // The maximum is known only once conversion runs, so the call with value 0 sets the bar's
    // range.
    if (value == 0) progress->SetRange(0, maximum);
    progress->SetPos(value);
  });
  if (!converted) return fail(file, IntelReason(intel), resultText, progress);

  QByteArray enter, reset;
  QString portSetting;
  if (!GetWriteCommands(enter, portSetting, reset))
    return fail(file, Text("CONF_WRITE_TO_DEVICE"), resultText, progress);

  m_port.Write(QByteArray(1, kCr));
  m_port.WaitAndPurgeInput(50);
  m_port.Write(enter);
  // The device must hear the enter command at the old rate before the port is reopened at the new
  // one; this wait gives it the time.
  m_port.WaitAndPurgeInput(Timing().enterPurgeMs);
  if (!m_port.Reopen(portSetting)) return fail(file, Text("CONF_UNABLE_TO_OPEN_PORT"), resultText, progress);

  progress->HighlightItem(2);
  // One step of the bar stands for 100 converted bytes, so 25000 bytes give a range of 250.
  // sendRecords divides by the same 100; change both together.
  progress->SetRange(0, static_cast<int>(intel.GetCompressedSize() / 100));
  if (!sendRecords(intel.GetCompressedData(), *progress))
    return fail(file, Text("CONF_COMMU_ERR"), resultText, progress);

  if (!reset.isEmpty()) m_port.Write(reset);
  progress->Close();
  return true;
}

bool BootLoaderFlasher::sendRecords(const QByteArray& records, ProgressReporter& progress) {
  const QString retryText = Text("CONF_FLASH_ERR_MSG") + Text("CONF_FLASH_COMMU_ERR_WARN") +
                            Text("CONF_FALSH_DEVICE_INOPER") + Text("CONF_FALSH_CHECK_SERIAL_CAB");
  const int answerMs = Timing().recordAnswerMs;
  qsizetype pos = records.indexOf(':');
  // The converter hands over whole records only: ':' n, address, type, n data bytes, checksum.
  while (pos >= 0 && records.size() - pos >= 6) {
    const int n = static_cast<unsigned char>(records[pos + 1]);
    // The six extra bytes are the colon, count, two address bytes, type and checksum, so n = 16
    // makes a record of 22 bytes. The minimum keeps the slice inside the buffer.
    const qsizetype length = std::min<qsizetype>(n + 6, records.size() - pos);
    const QByteArray record = records.mid(pos, length);
    const bool last = static_cast<quint8>(record[4]) == Intel::kEndOfFileRecord;
    // A record is sent up to three times before the user is asked. Agreeing resets the count and
    // allows three more sends; declining, or having no prompt installed, ends the flash with
    // false.
    for (int tries = 0;;) {
      m_port.Write(record);
      if (last) progress.SetPos(progress.Maximum());
      const QByteArray answer = m_port.Read(1, answerMs);
      if (answer.size() == 1 && (answer[0] == kAck || answer[0] == kAlsoAccepted)) break;
      if (++tries < kTriesPerRecord) continue;
      const FirmwarePrompts prompts = FirmwarePrompts::Current();
      if (!prompts.askRetry || !prompts.askRetry(retryText, QStringLiteral(" "))) return false;
      tries = 0;
    }
    pos += length;
    // The end record finishes the download, whatever bytes follow it.
    if (last) break;
    progress.SetPos(static_cast<int>(std::min<qsizetype>(pos / 100, progress.Maximum())));
  }
  return true;
}
