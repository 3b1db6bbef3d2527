// The program's run of its main window: a window that cannot be made ends the program at once, logged and told, and
// a window that can runs until it closes.
#include "shell/mainwindow/application_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/imvara_application.h"
#include "shell/mainwindow/application_window.h"
#include "shell/message_boxes.h"
#include "shell/unhandled_exception.h"

namespace {

ConnectionOptions QuietOptions() {
  ConnectionOptions options;
  options.reconnectPauseMs = 0;
  options.firmwareReconnectPauseMs = 0;
  options.purgeMs = 2;
  options.listenForPorts = false;
  return options;
}

class ApplicationStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceLinkHooks(qApp, &m_escapeFilter);
    unhandled_exception::ResetForTesting();
    MessageBoxes::SetResponder([this](const MessageBoxes::Box& box) {
      boxes.append(box.text);
      return QMessageBox::Ok;
    });
    // No device is looked for at start.
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\AutoDetectDevice"), 0);
  }
  void TearDown() override {
    QApplication::processEvents();  // what a report queued for an event loop that never ran
    MessageBoxes::SetResponder({});
    unhandled_exception::ResetForTesting();
    RemoveDeviceLinkHooks(qApp, &m_escapeFilter);
  }

  QString LogFolder() const { return sandbox.StatePath(QStringLiteral("logs/")); }
  QStringList Logs() const { return QDir(LogFolder()).entryList(QDir::Files); }

  SettingsSandbox sandbox;
  QStringList boxes;

 private:
  EscapeKeyFilter m_escapeFilter;
};

bool AnyMainWindowLeft() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(),
                     [](QWidget* widget) { return dynamic_cast<frmApplicationWindow*>(widget) != nullptr; });
}

TEST_F(ApplicationStartTest, AWindowThatCannotBeMadeIsLoggedAndToldAndEndsTheProgramAtOnce) {
  const struct {
    const char* what;
    ApplicationWindowFactory create;
    const char* logged;
  } cases[] = {
      {"an exception", []() -> std::unique_ptr<frmApplicationWindow> { throw std::runtime_error("no data set"); },
       "std::runtime_error: no data set"},
      {"a failure after the window was begun",
       []() -> std::unique_ptr<frmApplicationWindow> {
         auto window = std::make_unique<frmApplicationWindow>(QuietOptions());
         throw std::bad_alloc();
       },
       "std::bad_alloc"},
      {"no window", [] { return std::unique_ptr<frmApplicationWindow>(); }, "The main window was not created."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unhandled_exception::ResetForTesting();
    boxes.clear();
    QDir(LogFolder()).removeRecursively();
    // Set before the run: it fires only if an event loop runs.
    bool loopRan = false;
    QTimer::singleShot(0, qApp, [&loopRan] { loopRan = true; });
    bool loaded = false;

    const int code = RunApplicationWindow(c.create, [&loaded](frmApplicationWindow&) { loaded = true; });

    EXPECT_EQ(code, 1);
    EXPECT_FALSE(loopRan);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(AnyMainWindowLeft());
    EXPECT_TRUE(unhandled_exception::IsEnding());
    const QStringList logs = Logs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(SettingsSandbox::ReadFile(LogFolder() + logs[0]).contains(c.logged));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(LogFolder()) && boxes[0].contains(logs[0])) << qPrintable(boxes[0]);
    QApplication::processEvents();
  }
}

TEST_F(ApplicationStartTest, AWindowThatIsMadeIsShownLoadedAndRunsUntilItCloses) {
  // A loop that does not end with its window ends here, with a code of its own.
  QTimer stuck;
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
  stuck.start(30000);
  bool loaded = false;
  const int code = RunApplicationWindow([] { return std::make_unique<frmApplicationWindow>(QuietOptions()); },
                                        [&loaded](frmApplicationWindow& window) {
                                          loaded = true;
                                          EXPECT_TRUE(window.isVisible());
                                          window.SetUnsavedConfiguration(false);
                                          window.close();
                                        });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(AnyMainWindowLeft());
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
  EXPECT_TRUE(Logs().isEmpty());
}

// A first start reads every default it needs without replacing the per-user file for each; closing the window saves
// the layout of every window with one replacement of the file.
TEST_F(ApplicationStartTest, AFirstStartWritesTheUserSettingsOnceWhenTheWindowCloses) {
  ASSERT_TRUE(QFile::remove(sandbox.UserPath()));
  QByteArray system = SettingsSandbox::ReadFile(sandbox.SystemPath());
  ASSERT_TRUE(system.contains("AutoDetectDevice=1"));
  system.replace("AutoDetectDevice=1", "AutoDetectDevice=0");  // no device is looked for
  ASSERT_TRUE(SettingsSandbox::WriteFile(sandbox.SystemPath(), system));
  const int before = CApplicationSettings::SettingsFileWrites();
  int writesWhenLoaded = -1;
  const int code = RunApplicationWindow([] { return std::make_unique<frmApplicationWindow>(QuietOptions()); },
                                        [&](frmApplicationWindow& window) {
                                          writesWhenLoaded = CApplicationSettings::SettingsFileWrites() - before;
                                          window.SetUnsavedConfiguration(false);
                                          window.close();
                                        });
  EXPECT_EQ(code, 0);
  // At most the layout the window has taken on (its panels' real widths) is saved while it loads, once.
  EXPECT_LE(writesWhenLoaded, 1);
  EXPECT_EQ(CApplicationSettings::SettingsFileWrites() - before - writesWhenLoaded, 1);
  const QByteArray user = SettingsSandbox::ReadFile(sandbox.UserPath());
  for (const char* key : {"TreeWidth=", "SelectedNode=", "AutoDetectDevice=0"}) {
    EXPECT_TRUE(user.contains(key)) << key << " in " << user.toStdString();
  }
}

}  // namespace
