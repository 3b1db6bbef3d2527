// The Scan Data module on its own, against a stand-in main window: the live window shown as View > Scan Data Window
// and the settings ask (and announced, so that the window shows its own view in its place), and the module's windows
// stowed while another module is shown.
#include "shell/mainwindow/scan_data_module.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSignalSpy>

#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/mainwindow/fake_module_window.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "terminal/command_center.h"
#include "terminal/scan_data_form.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// The doubled backslash puts one backslash into the path. Tests write these before ShowModule(),
// which goes by them.
const QString kLiveVisible = QStringLiteral("LayoutSettings\\ScanData\\ScanDataWindowVisible");
const QString kCommandVisible = QStringLiteral("LayoutSettings\\ScanData\\CommandWindowVisible");

class ScanDataModuleTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A child's isVisible() is true only while its parents are shown, and a menu click needs a
    // menu bar that is laid out, so the frame has to be on screen before the test body runs.
    bench.window.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.window.frame));
  }
  // Runs before the members are destroyed, so scanData can still be asked; the null check covers a
  // module without a command window.
  void TearDown() override {
    // The command window is a window of its own beside the frame.
    if (CommandCenter* center = scanData.CommandWindow()) center->close();
  }

  // True means that the click triggered the item, not that the window changed; the test checks the
  // outcome itself.
  bool ChooseScanDataWindow() {
    return user_actions::ActivateMenuItem(*bench.window.frame.menuBar(), *bench.window.menus.Menu(MENU_VIEW),
                                          *LiveItem());
  }
  QAction* LiveItem() const { return bench.window.menus.Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW); }
  static QString Setting(const QString& path) { return CApplicationSettings::ReadSetting(path, ""); }

  // Built in this order and destroyed in reverse: the settings sandbox outlives the rest, both
  // modules are given parts of bench, and scanData is given imaging as well.
  SettingsSandbox sandbox;
  ModuleBench bench;
  CImagingModule imaging{bench.window, bench.connection, bench.commands, bench.printing, &bench.link};
  ScanDataModule scanData{bench.window, bench.commands, imaging, bench.printing, &bench.link};
};

TEST_F(ScanDataModuleTest, ViewScanDataWindowShowsAndHidesTheLiveWindowAnnouncesItAndKeepsItInTheSettings) {
  CApplicationSettings::WriteSetting(kLiveVisible, 1);
  CApplicationSettings::WriteSetting(kCommandVisible, 0);
  // Connected before ShowModule() so that the announcement made while the window first appears is
  // caught.
  QSignalSpy announced(&scanData, &ScanDataModule::LiveWindowShown);
  scanData.ShowModule();
  ASSERT_NE(scanData.LiveWindow(), nullptr);
  QMdiSubWindow* frame = scanData.LiveFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(bench.window.area->activeSubWindow(), frame);
  EXPECT_TRUE(LiveItem()->isChecked());
  ASSERT_EQ(announced.count(), 1);
  // Taking the signal empties the spy, so the count of 1 in each step below covers that step
  // alone.
  EXPECT_TRUE(announced.takeFirst().at(0).toBool());

  struct Step {
    int line;
    bool shown;
  };
  // The window starts shown, so three choices hide, show and hide it again, leaving 0, 1 and 0 in
  // the settings. The run ends hidden, which the checks after the loop need.
  for (const Step step : {Step{__LINE__, false}, Step{__LINE__, true}, Step{__LINE__, false}}) {
    SCOPED_TRACE(step.line);
    ASSERT_TRUE(ChooseScanDataWindow());
    EXPECT_EQ(frame->isVisible(), step.shown);
    EXPECT_EQ(LiveItem()->isChecked(), step.shown);
    EXPECT_EQ(scanData.IsLiveWindowWanted(), step.shown);
    EXPECT_EQ(Setting(kLiveVisible), step.shown ? "1" : "0");
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.takeFirst().at(0).toBool(), step.shown);
  }

  // The next time the module is shown, the setting decides.
  scanData.HideModule();
  scanData.ShowModule();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(LiveItem()->isChecked());
}

TEST_F(ScanDataModuleTest, ClosingTheLiveWindowHidesItWithItsTextAndAnnouncesIt) {
  CApplicationSettings::WriteSetting(kCommandVisible, 0);
  scanData.ShowModule();
  ASSERT_TRUE(scanData.AppendScanData(QStringLiteral("scanned")));
  // Made after ShowModule(), so that only the announcement caused by closing is counted.
  QSignalSpy announced(&scanData, &ScanDataModule::LiveWindowShown);
  scanData.LiveFrame()->close();
  QApplication::processEvents();
  ASSERT_EQ(announced.count(), 1);
  EXPECT_FALSE(announced.takeFirst().at(0).toBool());
  EXPECT_FALSE(LiveItem()->isChecked());
  EXPECT_FALSE(scanData.IsLiveWindowWanted());
  ASSERT_NE(scanData.LiveWindow(), nullptr) << "the window is kept, hidden";
  EXPECT_FALSE(scanData.LiveFrame()->isVisible());
}

TEST_F(ScanDataModuleTest, AnotherModuleStowsTheWindowsAndTheirReturnPutsThemBackAsTheyWere) {
  CApplicationSettings::WriteSetting(kLiveVisible, 1);
  CApplicationSettings::WriteSetting(kCommandVisible, 1);
  scanData.ShowModule();
  QMdiSubWindow* frame = scanData.LiveFrame();
  CommandCenter* center = scanData.CommandWindow();
  ASSERT_NE(center, nullptr);
  EXPECT_TRUE(center->isVisible());
  // A maximized sub-window takes its size from the area, so it is put into the normal state before
  // it gets a geometry of its own.
  frame->showNormal();
  const QRect place(20, 30, 400, 250);
  frame->setGeometry(place);

  // The current module is switched before HideModule(), and back before ShowModule(), so that each
  // call finds the new state.
  bench.window.module = IMAGING_VIEW;
  scanData.HideModule();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(center->isVisible());
  // Told again (a second node of another module), the windows stay stowed as they were first.
  scanData.HideModule();

  bench.window.module = SCAN_VIEW;
  scanData.ShowModule();
  // Had the second HideModule() recorded the windows as it found them, already hidden, neither
  // would come back here.
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->geometry(), place);
  EXPECT_TRUE(center->isVisible());
}

}  // namespace
