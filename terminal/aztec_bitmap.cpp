/*
 * Hands a message to the Aztec encoder as one filled record and turns the outcome into text for
 * the user. Write shows nothing itself: a caller checks the status it returns and passes a result
 * other than Written to FailureText, with the message's length.
 */
#include "terminal/aztec_bitmap.h"

#include <QFile>

#include <cstring>

#include "services/application_settings.h"
#include "services/message_format.h"

namespace aztec_bitmap {

aztec::Result Write(const QByteArray& message, int moduleSize, const QString& path, int symbolSize) {
  AztecInput_t record;
  std::memset(&record, 0, sizeof record);
  // The record points into message's own buffer, so message must stay alive and unchanged until
  // EncodeFile returns.
  record.pMessage = message.constData();
  record.nMessageLength = static_cast<int32_t>(message.size());
  record.nModuleSize = moduleSize;
  record.nErrorCorrection = 0;
  record.nSymbolSize = symbolSize;
  record.nQuietZone = 1;
  record.nReserved24 = 1;
  const QByteArray file = QFile::encodeName(path);
  return aztec::EncodeFile(record, file.constData());
}

QString FailureText(const aztec::Result& result, qsizetype messageLength) {
  const auto text = [](const char* key) { return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key)); };
  switch (result.status) {
    case aztec::Status::Written:
      return {};
    case aztec::Status::TooLongForCorrection:
      return FormatMessageText(text("CONF_BARCODE_TOO_LONG_ECC"), {messageLength});
    case aztec::Status::TooLong:
      // The length goes into the text: 5000 letters and a full stop are reported as 5001
      // characters.
      return FormatMessageText(text("CONF_BARCODE_TOO_LONG"), {messageLength});
    case aztec::Status::InvalidInput:
      return FormatMessageText(
          text("CONF_BARCODE_ENCODE_FAIL"),
          {QStringLiteral("nothing to encode, or more than %1 characters").arg(aztec::kMaxMessageLength)});
    case aztec::Status::EncoderFailed:
    case aztec::Status::WriteFailed:
      return FormatMessageText(text("CONF_BARCODE_ENCODE_FAIL"), {QString::fromLocal8Bit(result.detail.c_str())});
  }
  // Reached only by a status that no case above names.
  return {};
}

}  // namespace aztec_bitmap
