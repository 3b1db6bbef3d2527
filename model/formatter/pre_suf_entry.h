// One prefix or suffix of the data formatter: the characters a scanner adds before or after the data of one
// symbology, kept in the expanded display form ("[ CR]") between the delimiters "[" and "]".
#pragma once

#include <QByteArray>
#include <QString>

class PreSufEntry {
 public:
  // The most bytes one entry may hold on the device.
  static constexpr int kMaxDataBytes = 200;

  void SetData(const QString& data, const QString& left, const QString& right);
  [[nodiscard]] const QString& GetData() const { return m_pStrData; }
  [[nodiscard]] const QString& GetLeft() const { return m_pStrLeft; }
  [[nodiscard]] const QString& GetRight() const { return m_pStrRight; }
  void SetSymbology(const QString& symbology) { m_pStrSymbology = symbology; }
  [[nodiscard]] const QString& GetSymbology() const { return m_pStrSymbology; }
  void SetIsAPrefix(bool prefix) { m_bIsAPrefix = prefix; }
  [[nodiscard]] bool IsAPrefix() const { return m_bIsAPrefix; }
  // Every field back to its initial value.
  void Clear() { *this = PreSufEntry(); }

  // The bytes to send: the data with its control-character names turned into bytes. Returns the byte count, or -1
  // (and `out` empty) when the data holds a character that is no byte or more than kMaxDataBytes bytes.
  [[nodiscard]] int GetDataToWrite(QByteArray& out) const;

  bool operator==(const PreSufEntry&) const = default;

  // Serialised fields, in declaration order.
  bool m_bIsAPrefix = false;  // false: a suffix
  QString m_pStrSymbology;
  QString m_pStrData;
  QString m_pStrLeft;
  QString m_pStrRight;
};
