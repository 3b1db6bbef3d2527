/*
 * Logs an exception nobody handled, tells the user where the log is and ends the program. Report()
 * serves code that caught the exception: it closes the windows and leaves the event loop.
 * OnTerminate() serves std::terminate and aborts the process. Both move the message to the
 * user-interface thread and share one flag, so it appears once.
 */
#include "shell/unhandled_exception.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <QApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "services/application_settings.h"
#include "services/message_format.h"
#include "shell/crash_log.h"
#include "shell/message_boxes.h"

namespace unhandled_exception {
namespace {

std::atomic<bool> g_ending{false};
// Read and set in one step with exchange(), so when several threads fail together only the first
// shows the message; the others still write their log.
std::atomic<bool> g_messageShown{false};
int g_waitForUserMs = 60000;

// The demangler allocates its result with malloc, hence std::free; a name it cannot read is
// returned unchanged.
QString Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return QString::fromLatin1(status == 0 && demangled ? demangled.get() : name);
}

QString StackText() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // The strings lie inside the one block returned, so only the block is freed.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  QString text;
  if (!symbols) return text;
  for (int i = 0; i < count; ++i) text += QStringLiteral("   at ") + QString::fromLocal8Bit(symbols.get()[i]) + u'\n';
  return text;
}

bool OnUserInterfaceThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

QString ExitMessage(const QString& logPath) {
  return FormatMessageText(CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_EXCEPTION_EXIT_MSG")),
                           {logPath, QStringLiteral("\n\n")});
}

// On the user-interface thread: the message, then every window closes and the loop ends (also when the loop has
// not started yet: the quit waits for it).
void TellUserAndEnd(const QString& logPath) {
  if (!g_messageShown.exchange(true)) {
    MessageBoxes::ShowTitled(nullptr, ExitMessage(logPath), QMessageBox::Ok);
  }
  QApplication::closeAllWindows();
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

[[noreturn]] void OnTerminate() {
  QString text = QStringLiteral("std::terminate");
  // There is no current exception when std::terminate was called directly; the text is then that
  // name and the stack.
  if (std::current_exception()) {
    text = DescribeCurrent();
  } else {
    text += u'\n' + StackText();
  }
  const QString path = crash_log::Log(text);
  g_ending = true;
  if (OnUserInterfaceThread()) {
    if (!g_messageShown.exchange(true)) MessageBoxes::ShowTitled(nullptr, ExitMessage(path), QMessageBox::Ok);
  } else if (QCoreApplication::instance() != nullptr && !g_messageShown.exchange(true)) {
    // The process cannot go on past this handler; give the user-interface thread a while to show the message.
    auto acknowledged = std::make_shared<QSemaphore>();
    // The semaphore is shared with the queued call, which may still be running when the wait below
    // gives up.
    QMetaObject::invokeMethod(
        qApp,
        [path, acknowledged] {
          MessageBoxes::ShowTitled(nullptr, ExitMessage(path), QMessageBox::Ok);
          acknowledged->release();
        },
        Qt::QueuedConnection);
    // Waits until the message is acknowledged or the time is up, 60000 ms unless
    // InstallTerminateHandler() set another.
    acknowledged->tryAcquire(1, g_waitForUserMs);
  }
  std::abort();
}

}  // namespace

// Rethrows the current exception to learn its type, so call it only while one is being handled; a
// bare throw without one ends in std::terminate. A thrown int, which is no std::exception, is
// described as "int".
QString DescribeCurrent() {
  QString text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = Demangle(typeid(e).name()) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    text = type != nullptr ? Demangle(type->name()) : QStringLiteral("unknown exception");
  }
  return text + u'\n' + StackText();
}

// From another thread this returns at once and the ending is queued; without an application object
// the text is only logged.
void Report(const QString& text) {
  const QString path = crash_log::Log(text);
  g_ending = true;
  if (OnUserInterfaceThread()) {
    TellUserAndEnd(path);
  } else if (QCoreApplication::instance() != nullptr) {
    QMetaObject::invokeMethod(
        qApp, [path] { TellUserAndEnd(path); }, Qt::QueuedConnection);
  }
}

bool IsEnding() {
  return g_ending.load();
}

void InstallTerminateHandler(int waitForUserMs) {
  g_waitForUserMs = waitForUserMs;
  std::set_terminate(OnTerminate);
}

// An exception leaving a thread's function would end in std::terminate; caught here, it goes to
// Report() and the program can close its windows.
void GuardThreadBody(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    Report(DescribeCurrent());
  }
}

// The terminate handler and its waiting time stay as they were set.
void ResetForTesting() {
  g_ending = false;
  g_messageShown = false;
}

}  // namespace unhandled_exception
