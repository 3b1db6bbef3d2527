// The data-format wizard's pages: terminal, symbology, code length, primary or alternate slot, and the command
// sequence. Each page is preset from the entry being edited and keeps its result for the window to read on Finish.
#pragma once

#include <QString>
#include <QStringList>

#include "forms/formatter/data_formatter_property_sheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class TermIdSelectionDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  static const QString kAnyTerminal;  // "Any Terminal"
  TermIdSelectionDlg(const QStringList& terminals, const QString& terminal, QWidget* parent = nullptr);
  void Activate() override;
  QString m_pStrTermID;

 private:
  QStringList m_terminals;
  QCheckBox* m_any = nullptr;
  QComboBox* m_list = nullptr;
};

class FormatSymbologySelectionDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  FormatSymbologySelectionDlg(const QStringList& symbologies, const QString& symbology, QWidget* parent = nullptr);
  void Activate() override;
  QString m_pStrSymbology = QStringLiteral("All Symbologies");

 private:
  QStringList m_symbologies;
  QComboBox* m_list = nullptr;
};

class CodeLengthSelectionDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  static const QString m_pStrANY_LENGTH_CODE;  // "9999"
  CodeLengthSelectionDlg(const QString& length, QWidget* parent = nullptr);
  void Activate() override;
  // Takes only a length the device's four-digit field holds.
  bool Leave() override;
  QString m_pStrCodeLength;

 private:
  QLineEdit* m_box = nullptr;
  QCheckBox* m_any = nullptr;
};

class PrimAltSelectionDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  PrimAltSelectionDlg(const QString& slot, QWidget* parent = nullptr);
  void Activate() override;
  int m_nAlternateSelection = 0;  // 0 primary, 1 to 3 alternate
  QString m_pStrAlternateSelection = QStringLiteral("Pri");

 private:
  QRadioButton* m_buttons[4] = {};
};

class DataSelectionDlg : public DataFormatterPropertySheet {
  Q_OBJECT

 public:
  DataSelectionDlg(const QString& data, QWidget* parent = nullptr);
  void Activate() override;
  // Takes only a sequence that can be written to the device as typed.
  bool Leave() override;
  QString m_pStrData;

 private:
  QPlainTextEdit* m_box = nullptr;
};
