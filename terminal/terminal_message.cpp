/*
 * Routes each message of the terminal windows to the installed responder, or to a modal box when
 * there is none. Both get the same Message, so a test sees the title, text, icon and buttons a
 * user would.
 */
#include "terminal/terminal_message.h"

#include <utility>

#include "services/application_settings.h"

namespace terminal {
namespace {

MessageResponder& Responder() {
  // Built on first use, so the order of static initialisation across files does not matter.
  static MessageResponder responder;
  return responder;
}

}  // namespace

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons, const QString& title) {
  Message message{title.isEmpty() ? CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")) : title,
                  text, icon, buttons};
  if (Responder()) return Responder()(message);
  QMessageBox box(message.icon, message.title, message.text, message.buttons, parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SetMessageResponder(MessageResponder responder) {
  Responder() = std::move(responder);
}

}  // namespace terminal
