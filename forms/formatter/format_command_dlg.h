// The command list ("Format Commands"): the titles of every data-format command; choosing one opens the command
// dialog for its parameters, and the composed command ("{F2}05A") is the result.
#pragma once

#include <QDialog>
#include <QString>

#include "model/formatter/format_commands.h"

class QListWidget;

class FormatCommandDlg : public QDialog {
  Q_OBJECT

 public:
  explicit FormatCommandDlg(QWidget* parent = nullptr);

  // The command composed; empty when none.
  QString m_pStrTotalData;

 private:
  // OK and a double click: the selected command's dialog, or the message when nothing is selected.
  void Choose(bool doubleClicked);

  FormatCommands m_commands;
  QListWidget* m_list = nullptr;
};
