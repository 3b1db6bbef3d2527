/*
 * Converts Intel HEX text to binary records in one pass, checking each record as its bytes are
 * appended. The file overload loads the contents and hands them to the byte overload. Refusals go
 * through fail, which drops what was converted so far, so the caller gets the whole result or
 * none.
 */
#include "model/intel.h"

#include <QFile>

int Intel::TranslateHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Intel::fail(Failure failure, int line) {
  m_failure = failure;
  m_failureLine = line;
  m_pCompressedIntel.clear();
  return false;
}

bool Intel::Compress(const std::function<void(int, int)>& progress) {
  QFile file(m_strFile);
  if (!file.open(QIODevice::ReadOnly)) return fail(Failure::CannotRead, 0);
  if (file.size() > kMaxFileSize) return fail(Failure::TooLarge, 0);
  const QByteArray contents = file.readAll();
  // readAll returns what it got even when reading broke off, so only the error state tells a short
  // read.
  if (file.error() != QFileDevice::NoError) return fail(Failure::CannotRead, 0);
  return Compress(contents, progress);
}

bool Intel::Compress(QByteArrayView contents, const std::function<void(int, int)>& progress) {
  m_failure = Failure::None;
  m_failureLine = 0;
  m_pCompressedIntel.clear();
  if (contents.size() > kMaxFileSize) return fail(Failure::TooLarge, 0);
  // Every record takes at least 11 characters and converts to at most half of them plus its ':'.
  m_pCompressedIntel.reserve(contents.size() / 2 + contents.size() / 11 + 1);

  const int maximum = static_cast<int>(contents.size() / 100);
  int shown = 0;
  if (progress) progress(0, maximum);

  const char* data = contents.data();
  const qsizetype size = contents.size();
  qsizetype pos = 0;
  int line = 1;
  bool endRecord = false;
  // Lines end in LF, CR LF or CR alone.
  auto countLine = [&](qsizetype at) {
    // CR LF counts once, at its LF.
    if (data[at] == '\n' || (data[at] == '\r' && (at + 1 >= size || data[at + 1] != '\n'))) ++line;
  };
  // On false the failure is already recorded, so callers just return; pos moves only past a
  // complete pair of digits.
  auto readByte = [&](quint8& out) -> bool {
    if (size - pos < 2) return fail(Failure::CutOff, line);
    const int high = TranslateHexDigit(data[pos]);
    const int low = TranslateHexDigit(data[pos + 1]);
    if (high < 0 || low < 0) return fail(Failure::NotHexDigit, line);
    out = static_cast<quint8>(high * 16 + low);
    pos += 2;
    return true;
  };

  while (pos < size) {
    if (data[pos] != ':') {
      countLine(pos);
      ++pos;
      continue;
    }
    ++pos;
    quint8 count = 0;
    if (!readByte(count)) return false;
    m_pCompressedIntel.append(':');
    m_pCompressedIntel.append(static_cast<char>(count));
    unsigned sum = count;
    quint8 type = 0;
    // After the count come two address bytes, the type (i == 2), the data and the checksum: a
    // count of 4 means 8 more bytes.
    for (int i = 0; i < count + 4; ++i) {
      quint8 b = 0;
      if (!readByte(b)) return false;
      if (i == 2) type = b;
      sum += b;
      m_pCompressedIntel.append(static_cast<char>(b));
    }
    // For :0400000001020304F2 the bytes add up to 0x100, whose low byte is 0.
    if ((sum & 0xFF) != 0) return fail(Failure::BadChecksum, line);
    // Reading goes on, so records after this one are checked and kept too.
    if (type == kEndOfFileRecord) endRecord = true;
    if (progress && pos / 100 != shown) {
      shown = static_cast<int>(pos / 100);
      progress(shown, maximum);
    }
  }
  if (!endRecord) return fail(Failure::NoEndRecord, 0);
  m_pCompressedIntel.squeeze();
  return true;
}
