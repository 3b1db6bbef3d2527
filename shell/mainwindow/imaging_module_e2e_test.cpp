// The Imaging module in the main window against the simulated imagers: the capture buttons through the gate, images
// arriving through the callback object in the view and in the processed-image window, the save dialog's formats,
// preview, images received in the Scan Data module with and without a new window each, and shipping an image into the
// frame buffer chosen, and the command window's bar code in an image window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <memory>

#include "devicelink/handler/device_handler.h"
#include "imaging/dib_doc.h"
#include "imaging/picture_files.h"
#include "model/device.h"
#include "platform/zxing_test_decoder.h"
#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/imvara_application.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/scan_data_module.h"
#include "shell/message_boxes.h"
#include "terminal/command_center.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/imager_responder.h"
#include "tests/devsim/personalities.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

class ImagingModuleTest : public module_test::ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    defaultAnswer = QMessageBox::No;
    SetImageFilePromptResponder([this](bool, const QStringList& filters, int* index) {
      m_filters = filters;
      if (m_files.empty()) return QString();
      const auto [name, chosen] = m_files.front();
      m_files.pop_front();
      if (index != nullptr) *index = chosen;  // the settings-file prompts take no filter index
      return name;
    });
  }
  void TearDown() override {
    SetImageFilePromptResponder({});
    ModuleTest::TearDown();
  }

  template <typename Personality>
  frmApplicationWindow& StartWith(bool connect = true) {
    m_imager = PlugIn<Personality>()->Imager();
    Prefer(connect);
    Start();
    window->resize(1200, 800);
    return *window;
  }
  CImagingModule& Module() { return window->Modules().Imaging(); }
  QString Received() {
    const devsim::Bytes bytes = sim->Log().Received();
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }
  ChildForm* ActiveImageWindow() const {
    QMdiSubWindow* active = window->DocumentArea()->activeSubWindow();
    return active != nullptr ? qobject_cast<ChildForm*>(active->widget()) : nullptr;
  }
  int ImageWindows() const {
    int n = 0;
    for (QMdiSubWindow* w : window->DocumentArea()->subWindowList()) n += qobject_cast<ChildForm*>(w->widget()) ? 1 : 0;
    return n;
  }

  // Opens a menu of the menu bar and clicks the item at position (and in its sub-menu the item at subItem), as a
  // person does; a disabled item does nothing. Menus left open are closed.
  void Activate(int menu, int position, int subItem = -1, const QString& grab = QString()) {
    // The view's own message boxes are answered with OK, their texts kept with the others.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.append(box->text());
        box->accept();
      }
    });
    answer.start(20);
    QMenuBar* bar = window->menuBar();
    QMenu* opened = window->Menus().Menu(menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(opened->menuAction()).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened->isVisible(); }, 30000));
    QAction* item = window->Menus().Item(menu, position);
    QTest::mouseClick(opened, Qt::LeftButton, {}, opened->actionGeometry(item).center());
    if (subItem >= 0 && item->menu() != nullptr) {
      QMenu* sub = item->menu();
      if (QTest::qWaitFor([&] { return sub->isVisible(); }, 30000)) {
        if (!grab.isEmpty()) {
          // The open menu and its sub-menu in one picture, as they stand on the screen.
          QImage picture(opened->width() + sub->width(),
                         std::max(opened->height(), sub->y() - opened->y() + sub->height()), QImage::Format_RGB32);
          picture.fill(Qt::white);
          QPainter painter(&picture);
          painter.drawPixmap(0, 0, opened->grab());
          painter.drawPixmap(sub->x() - opened->x(), sub->y() - opened->y(), sub->grab());
          painter.end();
          widgettest::SaveToPng(picture, grab);
        }
        QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(sub->actions().value(subItem)).center());
      }
    }
    QApplication::processEvents();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  // Clicks a toolbar button.
  void Click(int button) {
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QWidget* widget = toolbar->widgetForAction(window->Menus().Button(button));
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
    QApplication::processEvents();
  }
  int Count(const QString& text) { return static_cast<int>(Received().count(text)); }

  QStringList m_filters;
  std::deque<std::pair<QString, int>> m_files;
  devsim::ImagerResponder* m_imager = nullptr;
};

TEST_F(ImagingModuleTest, CapturesArriveInTheViewAndTheProcessedWindowAndAreSaved) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.Connection().IsDeviceConnected());
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  ASSERT_TRUE(c.m_pBtnCaptureImage->isEnabled());
  EXPECT_TRUE(Module().ActionDock()->isVisible());
  EXPECT_TRUE(Module().SettingsDock()->isVisible());

  c.m_pBtnCaptureImage->click();
  frmImagingView* view = Module().View();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->DibDoc() != nullptr; }, 30000));
  EXPECT_TRUE(Received().contains(QStringLiteral("IMGSHP0L0T1279R799B8F.")));
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Imaging - Baseline"));
  EXPECT_EQ(view->DibDoc()->GetDib()->GetDimensions(), QSize(640, 400));  // the imager's subsample 2
  EXPECT_EQ(Module().CurrentImageMode(), 1);
  Grab("imaging_module_baseline");

  // The device image saved from File > Save As: the device's formats are offered.
  m_files = {{sandbox.Path(QStringLiteral("base")), 5}};
  window.Menus().Item(MENU_FILE, file_item::SAVE_AS)->trigger();
  EXPECT_EQ(m_filters.size(), 7);
  EXPECT_TRUE(QFile::exists(sandbox.Path(QStringLiteral("base.tif"))));
  EXPECT_TRUE(view->IsImageSaved());

  c.m_pBtnCaptureProcess->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Module().ProcessedWindow() && Module().ProcessedWindow()->DibDoc(); }, 30000));
  ChildForm* processed = Module().ProcessedWindow();
  EXPECT_EQ(processed->windowTitle(), QStringLiteral("Imaging - Processed"));
  EXPECT_TRUE(processed->m_bIsOpenFromImaging);
  EXPECT_TRUE(Received().contains(QStringLiteral("IMGSHP1L1T1279R799B6F.")));
  Grab("imaging_module_processed");

  window.DocumentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(processed->parentWidget()));
  m_files = {{sandbox.Path(QStringLiteral("proc")), 3}};
  window.Menus().Item(MENU_FILE, file_item::SAVE)->trigger();
  EXPECT_TRUE(QFile::exists(sandbox.Path(QStringLiteral("proc.bmp"))));
  EXPECT_TRUE(processed->m_bIsImageSaved);
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
}

TEST_F(ImagingModuleTest, PreviewAndSnapshotThroughTheButtons) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  frmImagingView* view = Module().View();
  c.m_pBtnPreviewMode->click();
  EXPECT_TRUE(Module().IsPreviewModeActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->FramesShown() >= 5; }, 30000));
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Imaging - Preview"));
  Grab("imaging_module_preview");
  c.m_pBtnPreviewMode->click();
  EXPECT_FALSE(Module().IsPreviewModeActive());
  // Straight after preview, with its last picture still on the line, the gate still lets the snapshot through.
  EXPECT_EQ(CDeviceHandler::GetInstance()->IsPreviewModeEnabled(), 0);

  // The snapshot fires on the trigger's event, which the callback object hands back to the device session.
  c.m_pBtnSnapShot->click();
  EXPECT_EQ(c.m_pBtnSnapShot->text(), QStringLiteral("Cancel Snapshot"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_imager->TriggerMode() == 5; }, 30000));
  const std::uint64_t before = view->FramesShown();
  ASSERT_TRUE(m_imager->PullTrigger(*sim));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->FramesShown() > before; }, 30000));
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Imaging - Snapshot"));
  EXPECT_EQ(c.m_pBtnSnapShot->text(), QStringLiteral("Snapshot"));
}

TEST_F(ImagingModuleTest, ImageSettingsAndZoomWorkFromTheOpenMenusAndTheToolbar) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  frmImagingView* view = Module().View();

  // Zoom from the toolbar and from View, each step seen on the picture.
  QSize shown = view->DisplayedSize();
  const auto zoomed = [&](bool in) {
    const QSize before = shown;
    shown = view->DisplayedSize();
    return in ? shown.width() > before.width() : shown.width() < before.width();
  };
  Click(TB_ZOOM_IN);
  EXPECT_TRUE(zoomed(true));
  Click(TB_ZOOM_OUT);
  EXPECT_TRUE(zoomed(false));
  Activate(MENU_VIEW, view_item::ZOOM_IN);
  EXPECT_TRUE(zoomed(true));
  Activate(MENU_VIEW, view_item::ZOOM_OUT);
  EXPECT_TRUE(zoomed(false));

  // File > Write Settings > Save Settings To INI File, and File > Read Settings > Load Settings from INI.
  c.m_pTbrGamma->setValue(6);  // 15 %
  const QString ini = sandbox.Path(QStringLiteral("imaging.ini"));
  m_files = {{ini, 1}};
  Activate(MENU_FILE, file_item::WRITE_SETTINGS, 0);
  QFile written(ini);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("GammaCorrection=15\r\n"));
  c.m_pTbrGamma->setValue(0);
  m_files = {{ini, 1}};
  Activate(MENU_FILE, file_item::READ_SETTINGS, 0);
  EXPECT_EQ(c.m_pTbrGamma->value(), 6);

  // File > Write Settings > Write New Settings to Device, and File > Read Settings > Read Settings from Device.
  c.m_pCmbImageProfile->setCurrentIndex(2);
  sim->Log().Clear();
  Activate(MENU_FILE, file_item::WRITE_SETTINGS, 1, QStringLiteral("imaging_module_file_write_settings_menu"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received().contains(QStringLiteral("BEPEXE1.")); }, 30000))
      << Received().toStdString() << qPrintable(boxes.join(u'|'));
  EXPECT_TRUE(Received().contains(QStringLiteral("IMGGAM15"))) << Received().toStdString();
  EXPECT_TRUE(Received().contains(QStringLiteral("SNPSTY0"))) << Received().toStdString();
  c.m_pTbrGamma->setValue(0);
  sim->Log().Clear();
  Activate(MENU_FILE, file_item::READ_SETTINGS, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received().contains(QStringLiteral("BEPEXE1.")); }, 30000));
  EXPECT_EQ(c.m_pTbrGamma->value(), 6);
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
}

TEST_F(ImagingModuleTest, ImageSettingsWrittenToTheImagerAreReadBackAsTheyWere) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  // Both ends of every slider the write takes from, the switches on and off.
  const struct {
    const char* name;
    int gain, exposure, quality, gamma, edge, filter;
    bool leds, flip;
  } cases[] = {
      {"lowest", 0, 0, 0, 0, 0, 0, false, false},
      {"highest", 2, 100, 100, 40, 20, 20, true, true},
      {"between", 1, 37, 55, 12, 7, 11, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.m_pCmbImageProfile->setCurrentIndex(4);  // Manual Settings: the exposure and gain sliders take input
    c.m_pTbrGain->setValue(k.gain);
    c.m_pTbrExposure->setValue(k.exposure);
    c.m_pTbrImgQuality->setValue(k.quality);
    c.m_pTbrGamma->setValue(k.gamma);
    c.m_pTbrEdgeSharp->setValue(k.edge);
    c.m_pTbrDocumentFilter->setValue(k.filter);
    c.m_pChkLedDuringCapture->setChecked(k.leds);
    c.m_pChkFlipImage->setChecked(k.flip);
    sim->Log().Clear();
    boxes.clear();
    Activate(MENU_FILE, file_item::WRITE_SETTINGS, 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !boxes.isEmpty() || Received().contains(QStringLiteral("BEPEXE1.")); }, 30000));
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|')) << Received().toStdString();
    EXPECT_TRUE(Received().contains(QStringLiteral("SNPGAN%1").arg(k.gain))) << Received().toStdString();

    // Everything moved away, then read back from the imager.
    c.m_pTbrGain->setValue(k.gain == 1 ? 2 : 1);
    c.m_pTbrExposure->setValue(50);
    c.m_pTbrImgQuality->setValue(50);
    c.m_pTbrGamma->setValue(20);
    c.m_pTbrEdgeSharp->setValue(10);
    c.m_pTbrDocumentFilter->setValue(10);
    c.m_pChkLedDuringCapture->setChecked(!k.leds);
    c.m_pChkFlipImage->setChecked(!k.flip);
    sim->Log().Clear();
    Activate(MENU_FILE, file_item::READ_SETTINGS, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received().contains(QStringLiteral("BEPEXE1.")); }, 30000));
    EXPECT_EQ(c.m_pTbrGain->value(), k.gain);
    EXPECT_EQ(c.m_pTbrExposure->value(), k.exposure);
    EXPECT_EQ(c.m_pTbrImgQuality->value(), k.quality);
    EXPECT_EQ(c.m_pTbrGamma->value(), k.gamma);
    EXPECT_EQ(c.m_pTbrEdgeSharp->value(), k.edge);
    EXPECT_EQ(c.m_pTbrDocumentFilter->value(), k.filter);
    EXPECT_EQ(c.m_pChkLedDuringCapture->isChecked(), k.leds);
    EXPECT_EQ(c.m_pChkFlipImage->isChecked(), k.flip);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
  }
}

TEST_F(ImagingModuleTest, ACropLineUnderThePointerIsTakenAndOnlyAClickBesideTheLinesZooms) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  frmImagingView* view = Module().View();
  c.m_pBtnCaptureImage->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->DibDoc() != nullptr; }, 30000));
  ASSERT_EQ(view->DisplayedSize(), QSize(1280, 800));  // the sensor's size: one picture pixel per screen pixel
  ASSERT_EQ(c.m_pLblCropRectDisplay->text(), QStringLiteral("(0,0),(1279,799)"));
  QWidget* box = view->PictureBox();
  const int y = 300;

  // A snapshot whose trigger fired but whose picture never came: the view waits for it, and the lines stay put.
  // A click on a line still does not zoom.
  c.m_pBtnSnapShot->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_imager->TriggerMode() == 5; }, 30000));
  sim->Log().Clear();
  sim->Faults().Arm(devsim::Fault::Silence().Skip(2));
  ASSERT_TRUE(m_imager->PullTrigger(*sim));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received().contains(QStringLiteral("IMGSNP1L1P,SHP")); }, 30000));
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(view->Crop().Left() + 3, y));
  EXPECT_EQ(view->DisplayedSize(), QSize(1280, 800));

  // Cancelled, the lines take the mouse again: pressed 3 pixels beside the drawn left line and dragged, it moves.
  c.m_pBtnSnapShot->click();
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(view->Crop().Left() + 3, y));
  QTest::mouseMove(box, QPoint(120, y));
  QTest::mouseMove(box, QPoint(200, y));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(200, y));
  EXPECT_EQ(c.m_pLblCropRectDisplay->text(), QStringLiteral("(199,0),(1279,799)"));
  EXPECT_EQ(view->DisplayedSize(), QSize(1280, 800));
  // The bottom line, likewise.
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(600, view->Crop().Bottom()));
  QTest::mouseMove(box, QPoint(600, 700));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(600, 700));
  EXPECT_EQ(c.m_pLblCropRectDisplay->text(), QStringLiteral("(199,0),(1279,699)"));
  view->PicturePanel()->ensureVisible(200, 700, 100, 60);
  Grab("imaging_module_crop_dragged");

  // A click away from every line zooms: twice the picture's size.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(600, y));
  EXPECT_EQ(view->DisplayedSize(), QSize(2560, 1600));
}

TEST_F(ImagingModuleTest, CancelSnapshotCancelsWhenNoPictureFollowsTheTrigger) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  frmImagingView* view = Module().View();
  sim->Log().Clear();
  c.m_pBtnSnapShot->click();
  ASSERT_EQ(c.m_pBtnSnapShot->text(), QStringLiteral("Cancel Snapshot"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_imager->TriggerMode() == 5; }, 30000));
  // The trigger fires the snapshot, but the picture never comes (the imager's answers after the two that put the
  // trigger back are lost).
  sim->Faults().Arm(devsim::Fault::Silence().Skip(2));
  ASSERT_TRUE(m_imager->PullTrigger(*sim));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received().contains(QStringLiteral("IMGSNP1L1P,SHP")); }, 30000));
  EXPECT_EQ(c.m_pBtnSnapShot->text(), QStringLiteral("Cancel Snapshot"));

  c.m_pBtnSnapShot->click();
  EXPECT_EQ(c.m_pBtnSnapShot->text(), QStringLiteral("Snapshot"));
  EXPECT_FALSE(view->IsSnapShot());
  EXPECT_EQ(Count(QStringLiteral("TRGMOD5;TSTAOF!")), 1);  // not armed again
  EXPECT_NE(m_imager->TriggerMode(), 5);
  // The next click arms a new snapshot.
  c.m_pBtnSnapShot->click();
  EXPECT_EQ(c.m_pBtnSnapShot->text(), QStringLiteral("Cancel Snapshot"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return m_imager->TriggerMode() == 5; }, 30000));
}

TEST_F(ImagingModuleTest, WithoutAnImagerTheCaptureButtonsTurnOff) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>(false);  // a portless session
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Imaging")));
  const CImageSettings& c = Module().Controls();
  EXPECT_FALSE(c.m_pBtnSnapShot->isEnabled());
  Module().Snapshot();
  EXPECT_FALSE(c.m_pBtnCaptureImage->isEnabled());
  EXPECT_FALSE(window.Menus().SubMenu(MENU_FILE, file_item::READ_SETTINGS)->actions().value(1)->isEnabled());
  EXPECT_FALSE(window.Menus().SubMenu(MENU_FILE, file_item::WRITE_SETTINGS)->actions().value(1)->isEnabled());
  EXPECT_TRUE(window.Menus().SubMenu(MENU_FILE, file_item::READ_SETTINGS)->actions().value(0)->isEnabled());
  // The settings files need no device: saved from the open menu.
  const QString ini = sandbox.Path(QStringLiteral("offline.ini"));
  m_files = {{ini, 1}};
  Activate(MENU_FILE, file_item::WRITE_SETTINGS, 0);
  EXPECT_TRUE(QFile::exists(ini));

  // An image file opened from File > Open; the same file again is refused.
  const QString path = sandbox.Path(QStringLiteral("open.bmp"));
  QImage picture(64, 48, QImage::Format_Grayscale8);
  picture.fill(90);
  ASSERT_TRUE(picture.save(path, "BMP"));
  m_files = {{path, 2}, {path, 2}};
  window.Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
  EXPECT_EQ(Module().View()->OpenFileName(), path);
  window.Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
  EXPECT_EQ(boxes.value(0), QStringLiteral("File already open."));
}

TEST_F(ImagingModuleTest, ScanDataImagesOpenInImageWindowsAndShipIntoTheFrameBufferChosen) {
  CApplicationSettings::WriteSetting(QStringLiteral("ScanData\\ShipImage"), QStringLiteral("1"));
  CApplicationSettings::WriteSetting(QStringLiteral("ScanData\\ShipImageProperties"), QStringLiteral("1"));
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\NewWindow"), 1);
  frmApplicationWindow& window = StartWith<devsim::NewerImager>();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  const auto send = [&] {
    sim->Push(devsim::TaggedFrame("IMGSHP", "0L63R0T47B5F", devsim::ScenePicture(0, 0, 64, 48, 1)));
  };
  send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWindows() == 1 && !Module().ScanImageWindow(); }, 30000));
  send();  // the next image in a window of its own
  ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWindows() == 2; }, 30000));

  // Shipping the active image into frame buffer 1.
  ChildForm* shown = nullptr;
  for (QMdiSubWindow* w : window.DocumentArea()->subWindowList()) {
    if (auto* form = qobject_cast<ChildForm*>(w->widget()); form != nullptr && form->DibDoc() != nullptr) shown = form;
  }
  ASSERT_NE(shown, nullptr);
  window.DocumentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(shown->parentWidget()));
  EXPECT_TRUE(window.Menus().Item(MENU_DEVICE, device_item::SHIP_IMAGE)->isEnabled());
  QMenu* buffers = window.Menus().SubMenu(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES);
  EXPECT_TRUE(buffers->actions().value(0)->isChecked());
  buffers->actions().value(1)->trigger();
  EXPECT_FALSE(buffers->actions().value(0)->isChecked());
  EXPECT_EQ(Module().FrameBuffer(), 1);
  boxes.clear();
  window.Menus().Item(MENU_DEVICE, device_item::SHIP_IMAGE)->trigger();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Ship Image successful!")});
  ASSERT_TRUE(sim->WaitUntil([&] { return !m_imager->ShippedImages().empty(); }, std::chrono::seconds(8)));
  EXPECT_EQ(m_imager->ShippedImages().front().buffer, 1);
  EXPECT_EQ(m_imager->ShippedImages().front().pixels, devsim::ScenePicture(0, 0, 64, 48, 1));
  Grab("imaging_module_scan_images");
}

TEST_F(ImagingModuleTest, TheCommandWindowsBarCodeOpensInAnImageWindowThatTakesItsFileAlong) {
  frmApplicationWindow& window = StartWith<devsim::NewerImager>(false);
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  // The Scan Data module's own command window, shown on the menu when it is not shown yet.
  if (window.Modules().ScanData().CommandWindow() == nullptr) {
    window.Menus().Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->trigger();
  }
  CommandCenter* commandWindow = window.Modules().ScanData().CommandWindow();
  ASSERT_NE(commandWindow, nullptr);
  CommandCenter& center = *commandWindow;
  QPushButton* build = center.ButtonAt(CommandCenter::BuildBarCodeButton);
  ASSERT_TRUE(build->isEnabled());
  center.m_cmbComm->lineEdit()->setText(QStringLiteral("232bad5"));
  build->click();

  ChildForm* shown = ActiveImageWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(ImageWindows(), 1);
  const QString file = shown->m_strFilePath;
  EXPECT_TRUE(file.endsWith(QLatin1String("tmp"))) << file.toStdString();
  const QImage picture = shown->get_CurrentImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.convertToFormat(QImage::Format_Grayscale8),
            QImage(file).convertToFormat(QImage::Format_Grayscale8));
  const auto decoded = zxing_test::Decode(picture);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->format, "Aztec");
  EXPECT_EQ(decoded->bytes, "232bad5.");
  Grab("imaging_module_command_bar_code");

  // A second bar code gets a window of its own; each window removes its picture file when it closes.
  center.m_cmbComm->lineEdit()->setText(QStringLiteral("MNUBEP0!"));
  build->click();
  ASSERT_EQ(ImageWindows(), 2);
  ChildForm* second = ActiveImageWindow();
  ASSERT_NE(second, shown);
  EXPECT_EQ(zxing_test::Decode(second->get_CurrentImage()).value_or(zxing_test::Decoded{}).bytes, "MNUBEP0!");
  const QString secondFile = second->m_strFilePath;
  shown->parentWidget()->close();
  QApplication::processEvents();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(QFile::exists(secondFile));
  EXPECT_EQ(ImageWindows(), 1);
}

}  // namespace
