// The control-character picker: the codes 0 to 31 with their names and descriptions; each double click appends one
// to the selection, which the caller takes in the expanded display form ("[ CR]") with its delimiters.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

class ControlCharSelectionDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int MAX_CHARS = 32;

  // editableDelimiters: whether the delimiter boxes may be edited (the program never lets them).
  explicit ControlCharSelectionDlg(bool editableDelimiters = false, QWidget* parent = nullptr);

  // The selection in display form, and its delimiters.
  [[nodiscard]] const QString& ExpandedAscii() const { return m_pStrExpandedAscii; }
  [[nodiscard]] const QString& Left() const { return m_pStrLeft; }
  [[nodiscard]] const QString& Right() const { return m_pStrRight; }

  // The list row of code `code` (0 to 31).
  [[nodiscard]] static QString RowText(int code);

 private:
  void onDoubleClicked(QListWidgetItem* item);
  void Append(int code);

  QListWidget* m_list = nullptr;
  QLineEdit* m_selected = nullptr;
  QLineEdit* m_leftBox = nullptr;
  QLineEdit* m_rightBox = nullptr;
  QByteArray m_chData;  // at most MAX_CHARS codes
  QString m_pStrExpandedAscii;
  QString m_pStrLeft = QStringLiteral("[");
  QString m_pStrRight = QStringLiteral("]");
};
