/*
 * Lets the user pick a firmware file in Qt's own dialog and hands that chooser, a retry question
 * and a message box to FirmwarePrompts. ChooseFile turns the filter string into name filters,
 * attaches the extender and leaves the modal part to the virtual Run.
 */
#include "terminal/firmware_file_chooser.h"

#include <QFileDialog>
#include <QMessageBox>

#include "model/firmware_prompts.h"
#include "services/application_settings.h"
#include "terminal/open_firmware_file_dialog.h"

QStringList FirmwareFileChooser::NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  // Parts are taken in pairs, so a last description without patterns is dropped: "A|*.a|B" gives
  // one filter, and an empty string gives none.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
    const QString shown = u'(' + patterns + u')';
    // "Hex|*.hex;*.bin" becomes "Hex (*.hex *.bin)", because Qt separates patterns with spaces.
    filters << (description.trimmed().endsWith(shown, Qt::CaseInsensitive) ? description : description + u' ' + shown);
  }
  return filters;
}

std::optional<QString> FirmwareFileChooser::ChooseFile(const QString& startFolder, const QString& filter,
                                                       int filterIndex) {
  QFileDialog dialog(m_parent, QString(), startFolder);
  // A native dialog would not show widgets added to the QFileDialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList filters = NameFilters(filter);
  dialog.setNameFilters(filters);
  // filterIndex counts from 1; 0 or an index past the end keeps the dialog's own initial filter.
  if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters.at(filterIndex - 1));
  if (m_extender) m_extender->Attach(&dialog);
  const std::optional<QString> chosen = Run(dialog);
  if (m_extender) m_extender->ClearNames();
  return chosen;
}

std::optional<QString> FirmwareFileChooser::Run(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void InstallFirmwarePrompts(QWidget* parent) {
  FirmwarePrompts prompts;
  prompts.fileChooser = std::make_shared<FirmwareFileChooser>(std::make_shared<COpenFirmWareFileDialog>(false), parent);
  // The stored callbacks can outlive the widget; QPointer then turns null and the boxes open
  // without a parent.
  QPointer<QWidget> owner(parent);
  prompts.askRetry = [owner](const QString& text, const QString& title) {
    return QMessageBox::warning(owner, title, text, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry) ==
           QMessageBox::Retry;
  };
  prompts.showMessage = [owner](const QString& text) {
    QMessageBox::information(owner, CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")), text);
  };
  FirmwarePrompts::Install(std::move(prompts));
}
