// What happens to an exception that nobody handled: it is written to the crash log, the user is told where the log
// is, and the program ends.
#pragma once

#include <QString>

#include <functional>

namespace unhandled_exception {

// The exception being handled (call inside a catch block, or from the terminate handler): its type and message,
// then the stack of the calling thread.
[[nodiscard]] QString DescribeCurrent();

// Logs `text`, shows CMN_EXCEPTION_EXIT_MSG with the log's path and ends the application: every window closes and
// the event loop ends. On the user-interface thread the message is shown before this returns; on another thread
// the user-interface thread is asked to show it and this returns at once. Only the first report shows a message;
// later ones are logged.
void Report(const QString& text);

// True once a report has asked the application to end; the main window then closes without its prompts.
[[nodiscard]] bool IsEnding();

// Installs the std::terminate handler: it logs the exception, shows the message (waiting for the user-interface
// thread at most `waitForUserMs` when it fails on another thread) and aborts.
void InstallTerminateHandler(int waitForUserMs = 60000);

// Runs a thread body; an exception that escapes it is reported as above instead of terminating the process.
void GuardThreadBody(const std::function<void()>& body);

// For tests: forget that a report was made.
void ResetForTesting();

}  // namespace unhandled_exception
