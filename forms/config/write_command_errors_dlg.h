// The dialog that lists the commands a device refused during a write.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The caller fills the three lists and shows the dialog modally. In each list the first two entries are a table
// heading and a separator line; the dialog lists the entries from the third on, each followed by its error.
class WriteCommandErrorsDlg : public QDialog {
  Q_OBJECT

 public:
  // Each line is the entry padded to this many characters, then the error text.
  static constexpr int kEntryColumnChars = 110;
  // Item data roles of a line beside its text: the entry and the error, drawn under their captions.
  static constexpr int kEntryRole = Qt::UserRole;
  static constexpr int kErrorRole = Qt::UserRole + 1;

  explicit WriteCommandErrorsDlg(QWidget* parent = nullptr);

  QStringList m_strarrayCommandList;     // commands the device does not know
  QStringList m_strarrayRangeList;       // commands whose value was out of range
  QStringList m_strarrayNoResponseList;  // commands that got no response

  // Refills the list from the three lists; done each time the dialog opens.
  void FillList();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QListWidget* m_LstBxCommandErrors = nullptr;
  QPushButton* m_BtnOk = nullptr;
};
