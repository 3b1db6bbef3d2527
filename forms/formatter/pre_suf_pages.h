// The prefix/suffix wizard's pages (symbology, prefix or suffix, data) and the one-page data dialog that edits an
// existing prefix or suffix.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "forms/formatter/data_formatter_property_sheet.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class PreSufSymbologyDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  PreSufSymbologyDlg(const QStringList& symbologies, QWidget* parent = nullptr);
  QString m_pStrSymbology = QStringLiteral("All Symbologies");

 private:
  QComboBox* m_list = nullptr;
};

class PreSufSelectDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  explicit PreSufSelectDlg(QWidget* parent = nullptr);
  int m_nSelectionType = 0;  // 0 prefix, 1 suffix

 private:
  QRadioButton* m_prefix = nullptr;
  QRadioButton* m_suffix = nullptr;
};

class PreSufSelectDataDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  PreSufSelectDataDlg(const QString& codeIdText, const QString& data, QWidget* parent = nullptr);
  void Activate() override;
  // Refuses data that cannot be sent to the device.
  bool Leave() override;

  QString m_pStrData;
  QString m_pStrLeftData = QStringLiteral("[");
  QString m_pStrRightData = QStringLiteral("]");

 private:
  QLineEdit* m_box = nullptr;
  QString m_strCodeId;
};

// "Prefix/Suffix Data": edits the data of one prefix or suffix.
class PreSufDataSheetDlg : public QDialog {
  Q_OBJECT

 public:
  PreSufDataSheetDlg(const QString& codeIdText, const QString& data, QWidget* parent = nullptr);
  [[nodiscard]] const QString& Data() const { return m_strData; }
  [[nodiscard]] const QString& Left() const { return m_strLeft; }
  [[nodiscard]] const QString& Right() const { return m_strRight; }
  // Refuses data that cannot be sent to the device.
  void accept() override;

 private:
  QLineEdit* m_box = nullptr;
  QString m_strCodeId;
  QString m_strData;
  QString m_strLeft = QStringLiteral("[");
  QString m_strRight = QStringLiteral("]");
};

// Whether prefix or suffix data in display form can be sent to the device; tells the user when not.
bool CheckPrefixSuffixData(QWidget* parent, const QString& data, const QString& left, const QString& right);
