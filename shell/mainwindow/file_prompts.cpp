/*
 * Asks the user for a file to open or save, or lets an installed responder answer in place of the
 * dialog. AskForFile sets up a Qt file dialog from the prompt, runs it modally and returns the
 * path with the chosen filter, or nothing when it is cancelled. The responder is shared by the
 * whole process and stays until it is replaced.
 */
#include "shell/mainwindow/file_prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

#include "terminal/firmware_file_chooser.h"
#include "terminal/open_firmware_file_dialog.h"

namespace {

FilePromptResponder& Responder() {
  static FilePromptResponder responder;
  return responder;
}

// "*.txt" of "Text Files (*.TXT) (*.txt)": the first pattern's extension, "" for "*.*".
QString FirstExtension(const QString& nameFilter) {
  // The last pair of parentheses counts, as earlier ones may belong to the description.
  const qsizetype open = nameFilter.lastIndexOf(u'(');
  const qsizetype close = nameFilter.lastIndexOf(u')');
  if (open < 0 || close <= open) return {};
  const QString pattern = nameFilter.mid(open + 1, close - open - 1).split(u';').value(0).trimmed();
  if (!pattern.startsWith(QLatin1String("*.")) || pattern.mid(2).contains(u'*')) return {};
  return pattern.mid(2);
}

}  // namespace

// An empty responder brings the dialog back.
void SetFilePromptResponder(FilePromptResponder responder) {
  Responder() = std::move(responder);
}

std::optional<FileChoice> AskForFile(QWidget* owner, const FilePrompt& prompt) {
  // The responder's answer is returned unchanged; no extension is added to it.
  if (Responder()) return Responder()(prompt);
  QFileDialog dialog(owner, prompt.title, prompt.folder.isEmpty() ? QDir::homePath() : prompt.folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(prompt.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(prompt.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = FirmwareFileChooser::NameFilters(prompt.filter);
  dialog.setNameFilters(filters);
  // Filter indexes count from 1; one out of range leaves the dialog's default filter.
  if (prompt.filterIndex >= 1 && prompt.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters.at(prompt.filterIndex - 1));
  }
  if (!prompt.proposedName.isEmpty()) dialog.selectFile(prompt.proposedName);
  // Declared after the dialog, so it is destroyed before the dialog it is attached to.
  std::unique_ptr<COpenFirmWareFileDialog> extender;
  if (prompt.open && prompt.describeConfigurations) {
    extender = std::make_unique<COpenFirmWareFileDialog>(true);
    extender->Attach(&dialog);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  FileChoice choice;
  choice.path = dialog.selectedFiles().first();
  // Back to counting from 1; 0 means the selected filter isn't in the list.
  choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  // Saving "report" under a "*.txt" filter gives "report.txt", while "report.log" keeps its name.
  if (!prompt.open && QFileInfo(choice.path).suffix().isEmpty()) {
    const QString extension = FirstExtension(dialog.selectedNameFilter());
    if (!extension.isEmpty()) choice.path += u'.' + extension;
  }
  return choice;
}
