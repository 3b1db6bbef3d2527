// The dialog in which the user edits the description stored in a configuration file.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class FileDescriptionDlg : public QDialog {
  Q_OBJECT

 public:
  explicit FileDescriptionDlg(QWidget* parent = nullptr);

  // The multi-line description box; the caller fills it before showing the dialog and reads it after OK.
  [[nodiscard]] QPlainTextEdit* FileDescTxtBox() const { return m_pTxtBxFileDesc; }

 private:
  QPlainTextEdit* m_pTxtBxFileDesc = nullptr;
};
