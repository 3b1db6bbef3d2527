/*
 * Lays out a centred title, message and hint on a plain background. The title is fixed at
 * construction, while SetMessage replaces the other two together; the getters read the labels
 * themselves, so no second copy of the texts has to be kept in step.
 */
#include "shell/mainwindow/module_empty_view.h"

#include <QLabel>
#include <QVBoxLayout>

ModuleEmptyView::ModuleEmptyView(const QString& title, QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  // The automatic fill paints with the Window role, so that role takes the Base colour.
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  setPalette(pal);

  m_title = new QLabel(title, this);
  QFont titleFont = m_title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
  titleFont.setBold(true);
  m_title->setFont(titleFont);
  m_title->setAlignment(Qt::AlignHCenter);

  m_message = new QLabel(this);
  m_message->setWordWrap(true);
  m_message->setAlignment(Qt::AlignHCenter);
  m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

  m_hint = new QLabel(this);
  m_hint->setWordWrap(true);
  m_hint->setAlignment(Qt::AlignHCenter);
  QPalette hintPalette = m_hint->palette();
  hintPalette.setColor(QPalette::WindowText, hintPalette.color(QPalette::PlaceholderText));
  m_hint->setPalette(hintPalette);

  auto* layout = new QVBoxLayout(this);
  // Spare height is split 2 to 3, which puts the text a little above the middle: of 500 spare
  // pixels, 200 go above and 300 below.
  layout->addStretch(2);
  layout->addWidget(m_title);
  layout->addSpacing(12);
  layout->addWidget(m_message);
  layout->addSpacing(6);
  layout->addWidget(m_hint);
  layout->addStretch(3);
  layout->setContentsMargins(40, 20, 40, 20);
}

// Leaving out the hint clears and hides an earlier one, so it cannot linger beside a new message.
void ModuleEmptyView::SetMessage(const QString& message, const QString& hint) {
  m_message->setText(message);
  m_hint->setText(hint);
  m_hint->setVisible(!hint.isEmpty());
}

QString ModuleEmptyView::Title() const {
  return m_title->text();
}

QString ModuleEmptyView::Message() const {
  return m_message->text();
}

QString ModuleEmptyView::Hint() const {
  return m_hint->text();
}
