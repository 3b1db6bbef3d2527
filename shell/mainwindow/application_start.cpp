#include "shell/mainwindow/application_start.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include "services/application_settings.h"
#include "shell/mainwindow/application_window.h"
#include "shell/unhandled_exception.h"

namespace {

void ShowLikeLastTime(frmApplicationWindow& window) {
  const QStringList parts =
      CApplicationSettings::ReadSetting(QStringLiteral("LayoutSettings\\Common\\WindowGeometry"), "").split(u',');
  if (parts.size() == 5 && parts[4] == QLatin1String("0")) {
    const QRect normal(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    if (normal.width() >= 200 && normal.height() >= 150) {
      window.setGeometry(normal);
      window.show();
      return;
    }
  }
  // Without a window manager a request to maximize goes unheard: the window fills the screen itself first.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
}

}  // namespace

int RunApplicationWindow(const ApplicationWindowFactory& create,
                         const std::function<void(frmApplicationWindow&)>& afterLoad) {
  std::unique_ptr<frmApplicationWindow> window;
  try {
    window = create();
  } catch (...) {
    // Without its window the program cannot go on: the failure is logged and the user told.
    unhandled_exception::Report(unhandled_exception::DescribeCurrent());
    return 1;
  }
  if (!window) {
    unhandled_exception::Report(QStringLiteral("The main window was not created."));
    return 1;
  }
  ShowLikeLastTime(*window);
  QTimer::singleShot(0, window.get(), [&window, &afterLoad] {
    window->frmApplicationWindow_Load();
    if (afterLoad) afterLoad(*window);
  });
  const int result = QApplication::exec();
  window.reset();
  return result;
}
