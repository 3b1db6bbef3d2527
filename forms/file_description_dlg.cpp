#include "forms/file_description_dlg.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

FileDescriptionDlg::FileDescriptionDlg(QWidget* parent)
    // A fixed dialog with a title only: no close, minimise or maximise box, no task-bar button of its own.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("File Description"));
  setFixedSize(344, 165);

  auto* label = new QLabel(QStringLiteral("Description for this Device Configuration File:"), this);
  label->setObjectName(QStringLiteral("descriptionLabel"));
  // At least its designed width, and as wide as its text needs in the font in use, up to the dialog's edge.
  const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
  label->setGeometry(8, 8, std::clamp(textWidth, 232, 328), 16);

  m_pTxtBxFileDesc = new QPlainTextEdit(this);
  m_pTxtBxFileDesc->setObjectName(QStringLiteral("m_pTxtBxFileDesc"));
  m_pTxtBxFileDesc->setGeometry(8, 24, 328, 104);
  m_pTxtBxFileDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_pTxtBxFileDesc->setTabChangesFocus(true);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setGeometry(72, 136, 72, 24);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setGeometry(200, 136, 72, 24);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(m_pTxtBxFileDesc, ok);
  setTabOrder(ok, cancel);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}
