/*
 * User-interface helpers for the formatter dialogs: warnings given as text or by string key, a
 * button for the local help page, and a row with OK and Cancel. Both message functions end in
 * ShowFormatterMessage, which gives the text to an installed hook instead of opening a box.
 */
#include "model/formatter/formatter_support.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "model/vantor_device_data_file.h"
#include "services/application_settings.h"

namespace {

// Made on the first call, so it is ready whatever the order in which static objects are
// initialised.
FormatterMessageHook& Hook() {
  static FormatterMessageHook hook;
  return hook;
}

}  // namespace

void ShowFormatterMessage(QWidget* parent, const QString& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  QMessageBox::warning(parent, CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")), text);
}

void ShowFormatterMessageKey(QWidget* parent, const char* key) {
  ShowFormatterMessage(parent, CApplicationSettings::GetStringLiteral(QString::fromLatin1(key)));
}

void SetFormatterMessageHook(FormatterMessageHook hook) {
  Hook() = std::move(hook);
}

QString FormatterHelpPage() {
  const QString home = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome"), QString());
  // An empty result stands for "no help page"; ConnectFormatterHelp then disables its button.
  if (home.isEmpty()) return {};
  const QString page =
      VantorDeviceDataFile::ResolvePathNoCase(home, QStringLiteral("help/configure_data_formatter_wizard.htm"));
  return QFileInfo(page).isFile() ? page : QString();
}

void ConnectFormatterHelp(QPushButton* button) {
  // Looked up once, here: a page installed later does not enable a button already connected.
  const QString page = FormatterHelpPage();
  button->setEnabled(!page.isEmpty());
  QObject::connect(button, &QPushButton::clicked, button,
                   [page] { QDesktopServices::openUrl(QUrl::fromLocalFile(page)); });
}

QPushButton* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QWidget* leading) {
  auto* row = new QHBoxLayout;
  if (leading) row->addWidget(leading);
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  // Only Cancel is connected here. OK is returned unconnected, so the caller decides when the
  // dialog may accept.
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return ok;
}
