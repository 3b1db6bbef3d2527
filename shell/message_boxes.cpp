/*
 * Shows modal message boxes, or hands them to an installed responder as a Box and returns its
 * answer. ShowTitled() adds the title and goes through Show(), so the responder is looked up in
 * one place.
 */
#include "shell/message_boxes.h"

#include "services/application_settings.h"

namespace {

// Created on first use, so it is ready whatever the order of static initialization, and empty
// until SetResponder() fills it.
MessageBoxes::Responder& TheResponder() {
  static MessageBoxes::Responder responder;
  return responder;
}

}  // namespace

QMessageBox::StandardButton MessageBoxes::Show(QWidget* owner, const QString& text, const QString& title,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
  if (const Responder& responder = TheResponder()) return responder(Box{text, title, buttons, icon});
  QMessageBox box(icon, title, text, buttons, owner);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton MessageBoxes::ShowTitled(QWidget* owner, const QString& text,
                                                     QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
  return Show(owner, text, CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")), buttons, icon);
}

void MessageBoxes::SetResponder(Responder responder) {
  TheResponder() = std::move(responder);
}
