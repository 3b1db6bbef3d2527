/*
 * Stores an entry's display text with its two bracket marks and leaves the conversion to bytes to
 * the shared codec.
 */
#include "model/formatter/format_key_entry.h"

#include "model/formatter/data_format_codec.h"

FormatKeyEntry::FormatKeyEntry() : m_pStrSymbology(QString::fromLatin1(kAllSymbologies)) {}

void FormatKeyEntry::SetData(const QString& data, const QString& left, const QString& right) {
  m_pStrData = data;
  m_pStrLeft = left;
  m_pStrRight = right;
}

void FormatKeyEntry::SetPrimary(int slot) {
  static const char* const kSlotTexts[] = {"Pri", "A1", "A2", "A3"};
  m_cPrimary = static_cast<qint8>(slot);
  if (slot >= 0 && slot <= 3) m_pStrPrimary = QString::fromLatin1(kSlotTexts[slot]);
}

// More than 200 bytes are refused with -1 and an empty `out`, not cut.
int FormatKeyEntry::GetDataToWrite(QByteArray& out) const {
  return DisplayDataToBytes(m_pStrData, m_pStrLeft, m_pStrRight, kMaxDataBytes, out);
}
