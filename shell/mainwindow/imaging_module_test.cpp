// The Imaging module on its own, against a stand-in main window and a scripted device: the capture buttons and the
// image-settings items of the device follow it, the module's panels come and go with the module, and the imaging
// state the callback object reads.
#include "shell/mainwindow/imaging_module.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/mainwindow/fake_module_window.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

class ImagingModuleTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The frame must be on screen before any test runs: isVisible() on a dock is true only when
    // its parents are visible too, so the panel checks would fail under a hidden window.
    bench.window.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.window.frame));
  }
  std::unique_ptr<CImagingModule> Make() {
    return std::make_unique<CImagingModule>(bench.window, bench.connection, bench.commands, bench.printing,
                                            &bench.link);
  }
  // Position 1 is the second entry of the submenu, the one that works with the device; entry 0
  // works with an INI file. The holder position must name an item that has a submenu, as the
  // pointer is used unchecked.
  QAction* FromDevice(int holder) const { return bench.window.menus.SubMenu(MENU_FILE, holder)->actions().value(1); }

  // Declared before the bench so that it is constructed first and destroyed last, covering the
  // bench's whole life.
  SettingsSandbox sandbox;
  ModuleBench bench;
};

TEST_F(ImagingModuleTest, CaptureButtonsAndTheDevicesImageSettingsFollowTheDeviceWhenTheModuleIsShown) {
  const std::unique_ptr<CImagingModule> imaging = Make();
  const CImageSettings& controls = imaging->Controls();
  struct Case {
    int line;
    bool connected;
    bool imager;
    bool enabled;
  };
  // One module object goes through the rows in order. The last row repeats the first, to show that
  // the controls come back after two rows that switched them off.
  const Case cases[] = {
      {__LINE__, true, true, true},
      {__LINE__, true, false, false},
      {__LINE__, false, true, false},
      {__LINE__, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bench.link.connected = c.connected;
    bench.link.imager = c.imager;
    bench.window.module = IMAGING_VIEW;
    imaging->OnModuleChanged(IMAGING_VIEW);
    for (QPushButton* button : {controls.m_pBtnCaptureImage, controls.m_pBtnCaptureProcess, controls.m_pBtnSnapShot,
                                controls.m_pBtnPreviewMode}) {
      EXPECT_EQ(button->isEnabled(), c.enabled) << button->text().toStdString();
    }
    EXPECT_EQ(FromDevice(file_item::READ_SETTINGS)->isEnabled(), c.enabled);
    EXPECT_EQ(FromDevice(file_item::WRITE_SETTINGS)->isEnabled(), c.enabled);
    EXPECT_TRUE(imaging->ActionDock()->isVisible());

    // Leaving the module ends each round, so the visibility check of the next row has to see the
    // dock shown again.
    bench.window.module = SCAN_VIEW;
    imaging->OnModuleChanged(SCAN_VIEW);
    EXPECT_FALSE(imaging->ActionDock()->isVisible());
    EXPECT_FALSE(imaging->SettingsDock()->isVisible());
  }
}

TEST_F(ImagingModuleTest, TheWaitBeforeAReceivedImageIsDecodedComesFromTheSettings) {
  struct Case {
    int line;
    const char* active;
    const char* delay;
    int waitMs;
  };
  // The delay counts only when the active flag is "1"; a negative number or text that is not a
  // number gives 0 instead of an error.
  const Case cases[] = {
      {__LINE__, "1", "250", 250},
      {__LINE__, "0", "250", 0},
      {__LINE__, "1", "-40", 0},
      {__LINE__, "1", "soon", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CApplicationSettings::WriteSetting(QStringLiteral("Imaging\\ImageDelayActive"), QString::fromLatin1(c.active));
    CApplicationSettings::WriteSetting(QStringLiteral("Imaging\\ImageDelaymsecs"), QString::fromLatin1(c.delay));
    // Built after the two writes and anew for each row, so a value read during construction is the
    // row's own.
    const std::unique_ptr<CImagingModule> imaging = Make();
    EXPECT_EQ(imaging->ImageDelayMs(), c.waitMs);
    EXPECT_EQ(imaging->CurrentImageMode(), 1);
    EXPECT_FALSE(imaging->IsPreviewModeActive());
  }
}

}  // namespace
