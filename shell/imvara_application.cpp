/*
 * Ties the Qt application to the device code: Escape sets its abort flag, its pump hook processes
 * pending events, and exceptions thrown in event handlers are reported instead of leaving notify.
 * Settings problems become message boxes. Install and remove functions come in pairs, and the
 * application object calls the hook pair itself.
 */
#include "shell/imvara_application.h"

#include <QKeyEvent>

#include "devicelink/winutil/win_util.h"
#include "services/application_settings.h"
#include "shell/message_boxes.h"
#include "shell/unhandled_exception.h"

bool EscapeKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) SetAbortFlag();
  // The base class lets the event through, so Escape still reaches the widget it was meant for.
  return QObject::eventFilter(watched, event);
}

ImvaraApplication::ImvaraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallDeviceLinkHooks(this, &m_escapeFilter);
}

ImvaraApplication::~ImvaraApplication() {
  // Must run while m_escapeFilter still exists; members are destroyed after this body.
  RemoveDeviceLinkHooks(this, &m_escapeFilter);
}

bool ImvaraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    unhandled_exception::Report(unhandled_exception::DescribeCurrent());
    return false;
  }
}

void InstallDeviceLinkHooks(QCoreApplication* app, QObject* escapeFilter) {
  app->installEventFilter(escapeFilter);
  SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void RemoveDeviceLinkHooks(QCoreApplication* app, QObject* escapeFilter) {
  SetPumpHook({});
  app->removeEventFilter(escapeFilter);
}

void InstallSettingsProblemReporter() {
  CApplicationSettings::SetProblemReporter([](const QString& text) {
    // Called with the store locked, perhaps on the device's worker thread: the box waits for the event loop.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to show the box, so the text is dropped.
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [text] { MessageBoxes::ShowTitled(nullptr, text, QMessageBox::Ok, QMessageBox::Warning); },
        Qt::QueuedConnection);
  });
}

void RemoveSettingsProblemReporter() {
  CApplicationSettings::SetProblemReporter({});
}
