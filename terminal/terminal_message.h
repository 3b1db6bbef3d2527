// Message boxes of the terminal windows. Tests install a responder that records each message and answers it, so
// no test waits on a modal box.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace terminal {

struct Message {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

using MessageResponder = std::function<QMessageBox::StandardButton(const Message&)>;

// Shows a modal message box titled CMN_MSG_TITLE (or `title` when given) and returns the button pressed.
QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text,
                                        QMessageBox::Icon icon = QMessageBox::NoIcon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const QString& title = QString());

// Replaces the box by the responder (tests); an empty responder brings the box back.
void SetMessageResponder(MessageResponder responder);

}  // namespace terminal
