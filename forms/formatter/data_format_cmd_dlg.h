// The command dialog ("Data Formatter Command"): the parameters of one data-format command, checked as they are
// typed, with the control-character picker for character parameters.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class DataFormatCmdDlg : public QDialog {
  Q_OBJECT

 public:
  explicit DataFormatCmdDlg(QWidget* parent = nullptr);

  // Inputs, set before Load().
  QString m_pStrTitle;
  QString m_pStrDescription;
  QString m_pStrBox1;  // caption of box 1; empty: no such parameter
  QString m_pStrBox2;
  int m_nLengthData1 = 0;
  int m_nLengthData2 = 0;
  bool m_bNumeric1 = false;
  bool m_bNumeric2 = false;
  QString m_strCode;  // the command's code, to check the composed command as the device will read it

  // Results.
  QString m_pStrData1;
  QString m_pStrData2;
  int m_pFocus = 0;  // the box that had the focus last

  // Shows the inputs: hides the boxes without a caption and gives the first box the focus.
  void Load();
  // A box with a caption must hold a value, and the composed command must read back as typed.
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BoxChanged(int box, const QString& text);
  void Focused(int box);

  QLabel* m_title = nullptr;
  QLabel* m_description = nullptr;
  QLabel* m_caption[2] = {};
  QLineEdit* m_box[2] = {};
  QPushButton* m_control = nullptr;
  bool m_bChecking = false;
};
