// Every message box of the main window and its helpers goes through here, so that one place decides how a box
// looks and tests can answer boxes without a user.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

class MessageBoxes {
 public:
  MessageBoxes() = delete;

  // One box as it was asked for.
  struct Box {
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
  };

  // Shows a modal box owned by `owner` (none: application-modal) and returns the button pressed. With a responder
  // installed the responder answers instead and nothing is shown.
  static QMessageBox::StandardButton Show(QWidget* owner, const QString& text, const QString& title,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                          QMessageBox::Icon icon = QMessageBox::NoIcon);
  // The same with the product's message title (CMN_MSG_TITLE).
  static QMessageBox::StandardButton ShowTitled(QWidget* owner, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::Icon icon = QMessageBox::NoIcon);

  using Responder = std::function<QMessageBox::StandardButton(const Box&)>;
  // Installs (or, with an empty function, removes) the responder. User-interface thread only.
  static void SetResponder(Responder responder);
};
