// The Imaging module on its own, against a stand-in main window and a scripted device: the capture buttons and the
// image-settings items of the device follow it, the module's panels come and go with the module, and the imaging
// state the callback object reads.
#include "shell/mainwindow/imaging_module.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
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
    bench.window.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.window.frame));
  }
  std::unique_ptr<CImagingModule> Make() {
    return std::make_unique<CImagingModule>(bench.window, bench.connection, bench.commands, bench.printing,
                                            &bench.link);
  }
  QAction* FromDevice(int holder) const { return bench.window.menus.SubMenu(MENU_FILE, holder)->actions().value(1); }
  QString Picture(const QString& name) {
    const QString path = sandbox.Path(name);
    QImage picture(64, 48, QImage::Format_Grayscale8);
    picture.fill(90);
    EXPECT_TRUE(picture.save(path, "BMP"));
    return path;
  }
  // The image window's entry in the Window menu, by its caption.
  QAction* WindowEntry(const QString& caption) const {
    for (QAction* entry : bench.window.menus.Menu(MENU_WINDOW)->actions()) {
      if (entry->text() == caption) return entry;
    }
    return nullptr;
  }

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
    const std::unique_ptr<CImagingModule> imaging = Make();
    EXPECT_EQ(imaging->ImageDelayMs(), c.waitMs);
    EXPECT_EQ(imaging->CurrentImageMode(), 1);
    EXPECT_FALSE(imaging->IsPreviewModeActive());
  }
}

TEST_F(ImagingModuleTest, AnImageWindowLeftForAnotherLosesItsWindowMenuCheckOnlyInTheScanDataModule) {
  // The image windows ask the window which module it shows as they lose the activation.
  struct Case {
    int line;
    int module;
    bool leftStaysChecked;
  };
  const Case cases[] = {
      {__LINE__, SCAN_VIEW, false},
      {__LINE__, IMAGING_VIEW, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bench.window.module = c.module;
    const std::unique_ptr<CImagingModule> imaging = Make();
    ChildForm* left = imaging->OpenImageWindow(Picture(QStringLiteral("left.bmp")), ChildForm::BITMAP);
    ChildForm* taken = imaging->OpenImageWindow(Picture(QStringLiteral("taken.bmp")), ChildForm::BITMAP);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(taken, nullptr);
    QMdiArea& area = *bench.window.area;
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(left->parentWidget()));
    ASSERT_NE(WindowEntry(QStringLiteral("left.bmp")), nullptr);
    EXPECT_TRUE(WindowEntry(QStringLiteral("left.bmp"))->isChecked());
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(taken->parentWidget()));
    ASSERT_NE(WindowEntry(QStringLiteral("taken.bmp")), nullptr);
    EXPECT_TRUE(WindowEntry(QStringLiteral("taken.bmp"))->isChecked());
    EXPECT_EQ(WindowEntry(QStringLiteral("left.bmp"))->isChecked(), c.leftStaysChecked);

    // The windows go while the module that made them is there.
    area.closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
  }
}

}  // namespace
