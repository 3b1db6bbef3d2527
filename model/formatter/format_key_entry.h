// One data-format entry of the data formatter: for a terminal, a symbology, a code length and a slot (primary or
// one of three alternates), the sequence of edit commands that rebuilds the scanned data, in display form
// ("{F1}[ CR]").
#pragma once

#include <QByteArray>
#include <QString>

class FormatKeyEntry {
 public:
  static constexpr int kMaxDataBytes = 200;
  static constexpr const char* kAllSymbologies = "All Symbologies";

  FormatKeyEntry();

  void SetTermID(const QString& terminal) { m_pStrTermID = terminal; }
  [[nodiscard]] const QString& GetTermID() const { return m_pStrTermID; }
  void SetSymbology(const QString& symbology) { m_pStrSymbology = symbology; }
  [[nodiscard]] const QString& GetSymbology() const { return m_pStrSymbology; }
  // Four digits; "9999" means any length.
  void SetCodeLength(const QString& length) { m_pStrCodeLength = length; }
  [[nodiscard]] const QString& GetCodeLength() const { return m_pStrCodeLength; }
  void SetData(const QString& data, const QString& left, const QString& right);
  [[nodiscard]] const QString& GetData() const { return m_pStrData; }
  [[nodiscard]] const QString& GetLeft() const { return m_pStrLeft; }
  [[nodiscard]] const QString& GetRight() const { return m_pStrRight; }
  // Slot 0 (primary) to 3 (third alternate); also sets the slot's text. Another number changes only the number.
  void SetPrimary(int slot);
  [[nodiscard]] int GetPrimary() const { return m_cPrimary; }
  // "Pri", "A1", "A2" or "A3".
  [[nodiscard]] const QString& GetPrimaryText() const { return m_pStrPrimary; }
  // As PreSufEntry::GetDataToWrite.
  [[nodiscard]] int GetDataToWrite(QByteArray& out) const;

  bool operator==(const FormatKeyEntry&) const = default;

  // Serialised fields, in declaration order.
  QString m_pStrTermID;
  QString m_pStrSymbology;
  QString m_pStrCodeLength;
  QString m_pStrPrimary;
  QString m_pStrData;
  QString m_pStrLeft;
  QString m_pStrRight;
  qint8 m_cPrimary = 0;
};
