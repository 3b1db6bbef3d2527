/*
 * Gives the formatter windows one route for warnings, help and the OK/Cancel row.
 * ShowFormatterMessageKey looks up a text and passes it to ShowFormatterMessage, which hands it to
 * the installed hook or else shows a modal warning. The hook is one value for the whole process,
 * so installing another replaces it.
 */
#include "forms/formatter/formatter_support.h"

#include <QBoxLayout>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include "services/application_settings.h"
#include "services/help_viewer.h"

namespace {

// Created on first use and returned by reference, so that SetFormatterMessageHook can assign to
// it.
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

// The button must already be in its final window, because window() is evaluated during this call.
void ConnectFormatterHelp(QPushButton* button) {
  // F1 anywhere in the window opens the same page as its Help button.
  help::SetTopic(button->window(), QString::fromLatin1(kFormatterHelpTopic));
  QObject::connect(button, &QPushButton::clicked, button,
                   [button] { HelpViewer::ShowTopic(QString::fromLatin1(kFormatterHelpTopic), button); });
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
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // Pressing OK closes nothing until the caller connects it.
  return ok;
}
