// The program entry: the global flags, the splash screen, the handlers for exceptions that nobody handled, and the
// main window's event loop.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/config/form_configure_progress_bar.h"
#include "forms/form_choose_device.h"
#include "services/help_viewer.h"
#include "shell/about_dlg.h"
#include "shell/imvara_application.h"
#include "shell/mainwindow/application_start.h"
#include "shell/mainwindow/application_window.h"
#include "shell/unhandled_exception.h"

namespace {

const auto kProcessStart = std::chrono::steady_clock::now();

// Whether the X server of a local display (":0", ":99.0") takes connections; a remote display is taken on trust.
bool LocalXDisplayAnswers(const QByteArray& display) {
  if (!display.startsWith(':')) return true;
  const QByteArray number = display.mid(1).split('.').value(0);
  bool ok = false;
  number.toInt(&ok);
  if (!ok) return true;
  const QByteArray path = "/tmp/.X11-unix/X" + number;
  if (static_cast<std::size_t>(path.size()) + 2 > sizeof(sockaddr_un::sun_path)) return true;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  // The server also listens on the abstract name of the same path.
  sockaddr_un abstract = address;
  abstract.sun_path[0] = '\0';
  std::memcpy(abstract.sun_path + 1, path.constData(), static_cast<std::size_t>(path.size()));
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                       connect(fd, reinterpret_cast<sockaddr*>(&abstract), length) == 0;
  close(fd);
  return answers;
}

// Qt ends the process with a long complaint when it finds no display; say it in one line instead. "" when there is
// a display to use.
QString WhyNoDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return {};
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) return QStringLiteral("no graphical display (DISPLAY is not set)");
  if (!LocalXDisplayAnswers(display)) {
    return QStringLiteral("the display %1 does not answer").arg(QString::fromLocal8Bit(display));
  }
  return {};
}

int EnvironmentNumber(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value >= 0 ? value : fallback;
}

// Waits while the splash screen fades in, serving its timer.
void WaitShowingSplash(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (const QString why = WhyNoDisplay(); !why.isEmpty()) {
    std::fprintf(stderr, "imvara: %s; start it on a desktop, or under xvfb-run.\n", qPrintable(why));
    return 1;
  }
  ImvaraApplication app(argc, argv);
  unhandled_exception::InstallTerminateHandler();
  InstallSettingsProblemReporter();
  // Removed before `app` goes: a settings problem met later (a static's destructor writing) must not post to it.
  struct ReporterGuard {
    ReporterGuard() = default;
    ReporterGuard(const ReporterGuard&) = delete;
    ReporterGuard& operator=(const ReporterGuard&) = delete;
    ~ReporterGuard() { RemoveSettingsProblemReporter(); }
  } const reporterGuard;

  AboutDlg::ShowSplashScreen();
  WaitShowingSplash(EnvironmentNumber("IMVARA_SPLASH_MS", 2000));
  AboutDlg::CloseForm();

  FormConfigureProgressBar::InstallAsProgressReporter();
  FormChooseDevice::InstallAsDefaultChooser();
  const bool reportReady = !qEnvironmentVariableIsEmpty("IMVARA_REPORT_READY");
  return RunApplicationWindow(
      [] { return std::make_unique<frmApplicationWindow>(); },
      [reportReady](frmApplicationWindow& window) {
        if (!reportReady) return;
        // For the start-up benchmark: the time from process start to the window ready for
        // work, then the end.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart);
        std::printf("imvara ready after %lld ms: %s, %s\n", static_cast<long long>(ms.count()),
                    qPrintable(window.StatusPanelText(5)), qPrintable(window.StatusPanelText(6).trimmed()));
        // Where the help was found, so that a test of an installation can see it is the installation's own.
        std::printf("imvara help: %s\n", qPrintable(help::PageFile(help::ContentsPage())));
        std::fflush(stdout);
        window.SetUnsavedConfiguration(false);
        window.close();
      });
}
