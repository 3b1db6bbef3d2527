/*
 * Adds a panel of read-only fields to a Qt file dialog and keeps it in step with the file the user
 * points at. Attach builds the panel and connects the dialog's signals to OnNameChanged, which
 * drops repeated names and passes new ones to Fill. Fill empties the fields, checks the extension
 * and reads the description through GetFileDesc or SetDataToCtrls, depending on the mode set at
 * construction. The widgets belong to the dialog and are held by QPointer, so they turn null when
 * it is destroyed and are tested before use.
 */
#include "terminal/open_firmware_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "model/dcf/configuration_file.h"
#include "services/application_settings.h"
#include "terminal/firmware_information_extractor.h"

namespace {

QFont FieldFont() {
  QFont font(QStringLiteral("Times New Roman"));
  // A size in pixels, not points, keeps the text height independent of the screen's font
  // resolution.
  font.setPixelSize(15);
  font.setWeight(QFont::Normal);
  return font;
}

QLineEdit* ReadOnlyBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setReadOnly(true);
  box->setFont(FieldFont());
  return box;
}

QLabel* FieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(FieldFont());
  return label;
}

}  // namespace

COpenFirmWareFileDialog::COpenFirmWareFileDialog(bool fromConfigure) : m_bIsFromConfigure(fromConfigure) {}

QString COpenFirmWareFileDialog::Extension() const {
  return m_bIsFromConfigure ? QStringLiteral(".dcf") : QStringLiteral(".bin");
}

void COpenFirmWareFileDialog::Attach(QFileDialog* dialog) {
  // A second call for the same dialog would add a second panel and double the connections. The
  // handle turns null when its dialog is destroyed, so a new dialog that happens to get the same
  // address is still laid out.
  if (!dialog || dialog == m_lastDialogHandle) return;
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  auto* panel = new QWidget(dialog);
  panel->setObjectName(QStringLiteral("firmwareInformation"));
  auto* fields = new QGridLayout(panel);
  fields->setContentsMargins(0, 8, 0, 0);
  m_lbFileDescription = FieldLabel(QStringLiteral("File Description:"), panel);
  fields->addWidget(m_lbFileDescription, 0, 0);
  if (m_bIsFromConfigure) {
    m_tbConfigDescription = new QPlainTextEdit(panel);
    m_tbConfigDescription->setObjectName(QStringLiteral("m_tbFileDescrition"));
    m_tbConfigDescription->setReadOnly(true);
    m_tbConfigDescription->setFixedHeight(70);
    fields->addWidget(m_tbConfigDescription, 1, 0, 1, 3);
  } else {
    m_tbFileDescrition = ReadOnlyBox(panel, "m_tbFileDescrition");
    fields->addWidget(m_tbFileDescrition, 0, 1, 1, 2);
    m_lbProduct = FieldLabel(QStringLiteral("Product:"), panel);
    m_lbRevision = FieldLabel(QStringLiteral("Revision:"), panel);
    m_lbDate = FieldLabel(QStringLiteral("Date:"), panel);
    m_tbProduct = ReadOnlyBox(panel, "m_tbProduct");
    m_tbRevision = ReadOnlyBox(panel, "m_tbRevision");
    m_tbdate = ReadOnlyBox(panel, "m_tbdate");
    fields->addWidget(m_lbProduct, 1, 0);
    fields->addWidget(m_lbRevision, 1, 1);
    fields->addWidget(m_lbDate, 1, 2);
    fields->addWidget(m_tbProduct, 2, 0);
    fields->addWidget(m_tbRevision, 2, 1);
    fields->addWidget(m_tbdate, 2, 2);
  }
  if (grid) {
    // Rows count from 0, so rowCount() is the first free row: in a grid of 4 rows the panel goes
    // into row 4, across all columns.
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (dialog->layout()) {
    dialog->layout()->addWidget(panel);
  }

  connect(dialog, &QFileDialog::currentChanged, this, &COpenFirmWareFileDialog::OnNameChanged);
  // "fileNameEdit" is the name box inside Qt's own dialog. When it is not found, only highlighted
  // files are followed.
  if (auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    // A name typed into the name box counts like a highlighted one.
    connect(nameBox, &QLineEdit::textChanged, this, [this, dialog](const QString& text) {
      // The directory completes a bare name: "app.bin" in /home/fw becomes "/home/fw/app.bin",
      // while an absolute path stays as typed. Emptying the box keeps the last description.
      if (!text.isEmpty()) OnNameChanged(QDir(dialog->directory()).filePath(text));
    });
  }
  m_lastDialogHandle = dialog;
  // Forces the next name to be filled in even if it equals the last one, because the new panel
  // starts empty. It must be set before the call below.
  m_flag = true;
  const QStringList chosen = dialog->selectedFiles();
  // A choice made before the signals were connected raises none, so it is handled here; a
  // preselected folder is not.
  if (!chosen.isEmpty() && QFileInfo(chosen.first()).isFile()) OnNameChanged(chosen.first());
}

void COpenFirmWareFileDialog::Fill(const QString& path) {
  ClearFields(m_bIsFromConfigure);
  // The fields are already cleared, so any other file shows no stale data. The match is
  // case-sensitive: "fw.bin" is read, "fw.BIN" is not.
  if (!path.endsWith(Extension(), Qt::CaseSensitive)) return;
  if (m_bIsFromConfigure) {
    if (m_tbConfigDescription) m_tbConfigDescription->setPlainText(GetFileDesc(path));
  } else {
    SetDataToCtrls(path);
  }
}

void COpenFirmWareFileDialog::OnNameChanged(const QString& path) {
  if (path.isEmpty()) return;
  // In firmware mode blanks around the name are dropped, so "fw.bin " still passes the extension
  // test in Fill; in configuration mode the path is used as it is.
  const QString name = m_bIsFromConfigure ? path : path.trimmed();
  if (m_flag) {
    m_flag = false;
    m_pfilename = name;
    m_cfilename = name;
    Fill(name);
    return;
  }
  m_cfilename = name;
  // The list and the name box can both report one file. The second report equals m_pfilename and
  // ends here, without reading the file or showing its error again.
  if (m_cfilename != m_pfilename) {
    Fill(m_cfilename);
    m_pfilename = m_cfilename;
  }
}

QString COpenFirmWareFileDialog::GetFileDesc(const QString& file) {
  const dcf::DescriptionPreview preview = dcf::PreviewDescription(file);
  switch (preview.status) {
    case dcf::DescriptionPreview::Status::Read:
      return preview.description;
    case dcf::DescriptionPreview::Status::CannotOpen:
      ShowMessage(preview.error, true);
      return QString();
    case dcf::DescriptionPreview::Status::NotAConfiguration:
      ShowMessage(CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_UNABLE_TO_GET_DESC")), false);
      return QString();
  }
  return QString();
}

void COpenFirmWareFileDialog::SetDataToCtrls(const QString& file) {
  const QString companion = CFirmWareInformationExtractor::CompanionFile(file);
  // Only the description box is written in this case; the other three stay as ClearFields left
  // them in Fill.
  if (!QFileInfo(companion).isFile()) {
    // The message for a missing companion has no text: the box stays empty.
    if (m_tbFileDescrition)
      m_tbFileDescrition->setText(CApplicationSettings::GetStringLiteral(QStringLiteral("DWN_DOC_UNAVAL")));
    return;
  }
  const CFirmWareInformationExtractor info(companion);
  // A line the companion lacks comes back without a value and shows as an empty box.
  if (m_tbFileDescrition) m_tbFileDescrition->setText(info.GetDescription().value_or(QString()));
  if (m_tbProduct) m_tbProduct->setText(info.GetProduct().value_or(QString()));
  if (m_tbRevision) m_tbRevision->setText(info.GetRevision().value_or(QString()));
  if (m_tbdate) m_tbdate->setText(info.GetDate().value_or(QString()));
}

void COpenFirmWareFileDialog::ClearFields(bool fromConfigure) {
  if (fromConfigure) {
    if (m_tbConfigDescription) m_tbConfigDescription->clear();
    return;
  }
  for (QLineEdit* box : {m_tbFileDescrition.data(), m_tbProduct.data(), m_tbRevision.data(), m_tbdate.data()})
    if (box) box->clear();
}

void COpenFirmWareFileDialog::ClearNames() {
  // With both names empty, the next name counts as new even if it is the file shown last.
  m_cfilename.clear();
  m_pfilename.clear();
}

void COpenFirmWareFileDialog::ShowMessage(const QString& text, bool error) {
  // The file dialog as parent keeps the message in front of it; once that dialog is gone, the
  // parent is null and the box stands alone.
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")), text, QMessageBox::Ok,
                  m_lastDialogHandle);
  box.exec();
}
