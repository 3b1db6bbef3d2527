// The application object: it catches every exception that escapes an event handler of the user-interface thread,
// watches for the Escape key and serves the device link's waits.
#pragma once

#include <QApplication>
#include <QObject>

// Sets the device link's abort flag on every Escape key press and lets the key go on to its window, which may have
// its own use for it.
class EscapeKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class ImvaraApplication : public QApplication {
 public:
  ImvaraApplication(int& argc, char** argv);
  ~ImvaraApplication() override;

  // An exception thrown by a handler goes to the crash log and ends the program (unhandled_exception::Report).
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  EscapeKeyFilter m_escapeFilter;
};

// Installs the Escape filter on the application and, for the calling (user-interface) thread, the pump hook that
// the device link runs while a caller waits for its worker. Removed again by RemoveDeviceLinkHooks.
void InstallDeviceLinkHooks(QCoreApplication* app, QObject* escapeFilter);
void RemoveDeviceLinkHooks(QCoreApplication* app, QObject* escapeFilter);

// Shows a settings file that cannot be used (said once by the settings store, from any thread) in a message box on
// the user-interface thread, where the user sees that this run's changes will not be kept. Removed again by
// RemoveSettingsProblemReporter.
void InstallSettingsProblemReporter();
void RemoveSettingsProblemReporter();
