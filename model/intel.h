// Converter of one Intel HEX file into the binary records the boot loader takes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Each record of the file becomes ':' followed by its bytes in binary (byte count n, address high, address low,
// record type, n data bytes, checksum): n + 6 bytes, records one after the other. Characters between records
// (line ends, blanks, anything before the next ':') are skipped. A file is refused whole when a record holds a
// character that is no hex digit (its line is named), a record's checksum is wrong, a record is cut off by the end
// of the file, or the file has no end-of-file record (type 01): nothing of such a file is ever sent.
class Intel {
 public:
  enum class Failure {
    None,
    CannotRead,   // the file could not be opened or read
    TooLarge,     // the file is larger than kMaxFileSize, more than any firmware
    NotHexDigit,  // a record holds a character that is no hex digit
    BadChecksum,  // a record's bytes do not sum to 0 modulo 256
    CutOff,       // the file ends inside a record
    NoEndRecord,  // no record of type 01
  };

  static constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;
  static constexpr int kMaxFileMiB = static_cast<int>(kMaxFileSize / (1024 * 1024));
  static constexpr quint8 kEndOfFileRecord = 0x01;

  explicit Intel(QString file) : m_strFile(std::move(file)) {}

  // Reads and converts the file. `progress` (when given) receives (position / 100, file size / 100) as the input is
  // read, the range first with position 0.
  bool Compress(const std::function<void(int value, int maximum)>& progress = {});
  // Converts bytes already read (the file's contents).
  bool Compress(QByteArrayView contents, const std::function<void(int value, int maximum)>& progress = {});

  [[nodiscard]] qint64 GetCompressedSize() const { return m_pCompressedIntel.size(); }
  [[nodiscard]] const QByteArray& GetCompressedData() const { return m_pCompressedIntel; }
  [[nodiscard]] const QString& GetFile() const { return m_strFile; }

  [[nodiscard]] Failure GetFailure() const { return m_failure; }
  // The line (from 1) of the failing record; 0 when the failure has none.
  [[nodiscard]] int GetFailureLine() const { return m_failureLine; }

  // 0 to 15 for a hex digit of either case; -1 for any other character.
  [[nodiscard]] static int TranslateHexDigit(char c);

 private:
  bool fail(Failure failure, int line);

  QString m_strFile;
  QByteArray m_pCompressedIntel;
  Failure m_failure = Failure::None;
  int m_failureLine = 0;
};
