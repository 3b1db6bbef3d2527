/*
 * Keeps an entry's display text and delimiters together, since GetDataToWrite needs all three to
 * turn it into bytes.
 */
#include "model/formatter/pre_suf_entry.h"

#include "model/formatter/data_format_codec.h"

void PreSufEntry::SetData(const QString& data, const QString& left, const QString& right) {
  m_pStrData = data;
  m_pStrLeft = left;
  m_pStrRight = right;
}

int PreSufEntry::GetDataToWrite(QByteArray& out) const {
  return DisplayDataToBytes(m_pStrData, m_pStrLeft, m_pStrRight, kMaxDataBytes, out);
}
