/*
 * Lets the user pick one data-format command and composes its text. The constructor fills the list
 * from the command table; OK and a double click both lead to Choose, which hands the command's
 * limits to a parameter dialog and waits for that dialog's finished signal. The result is left in
 * m_pStrTotalData, which stays empty when the parameters are cancelled, so callers test that
 * string rather than the dialog result.
 */
#include "forms/formatter/format_command_dlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/formatter/data_format_cmd_dlg.h"
#include "forms/formatter/formatter_support.h"
#include "services/application_settings.h"

FormatCommandDlg::FormatCommandDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Format Commands"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* text =
      new QLabel(CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_FORMAT_COMMAND_SELECT_COM")), this);
  text->setWordWrap(true);
  layout->addWidget(text);
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("commandList"));
  QStringList titles;
  m_commands.GetAllTitleStrings(titles);
  m_list->addItems(titles);
  // The size hints are measured from the rows, so the titles must be in the list by now.
  m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 24);
  m_list->setMinimumHeight(m_list->sizeHintForRow(0) * 12);
  layout->addWidget(m_list, 1);
  QPushButton* ok = AddOkCancelRow(this, layout);
  connect(ok, &QPushButton::clicked, this, [this] { Choose(false); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Choose(true); });
}

void FormatCommandDlg::Choose(bool doubleClicked) {
  QListWidgetItem* item = m_list->currentItem();
  // A list can have a current item that is not selected, so both are checked.
  if (!item || !item->isSelected()) {
    ShowFormatterMessageKey(this, "CONF_FORMAT_COMMAND_SELECT_COM_ABOVE_LIST");
    return;
  }
  // Titles start with the two-character code, as in "F2 - ", and that code is the key for the
  // lookups below.
  const QString code = item->text().left(2);
  auto* command = new DataFormatCmdDlg(this);
  command->setAttribute(Qt::WA_DeleteOnClose);
  command->m_pStrTitle = m_commands.GetTitleString(code);
  command->m_pStrDescription = m_commands.GetDescriptionString(code);
  command->m_pStrBox1 = m_commands.GetBox1String(code);
  command->m_pStrBox2 = m_commands.GetBox2String(code);
  command->m_nLengthData1 = m_commands.GetLengthData1(code);
  command->m_nLengthData2 = m_commands.GetLengthData2(code);
  command->m_bNumeric1 = m_commands.GetNumeric1(code);
  command->m_bNumeric2 = m_commands.GetNumeric2(code);
  command->m_strCode = code;
  // One command per use: whatever the command dialog ends with, the list closes after it.
  connect(command, &QDialog::finished, this, [this, command, code, doubleClicked](int result) {
    if (result == QDialog::Accepted) {
      m_pStrTotalData = u'{' + code + u'}' + command->m_pStrData1 + command->m_pStrData2;
    }
    // After a double click the list is accepted even when the parameters were cancelled; after OK
    // it is rejected.
    if (result == QDialog::Accepted || doubleClicked) {
      accept();
    } else {
      reject();
    }
  });
  command->Load();
  command->open();
}
