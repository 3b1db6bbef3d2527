// The Imaging view end to end: captures, snapshots, preview, the configuration items and saving, through the
// device-handler facade against the simulated older and newer imagers. Received images are decoded on the worker
// thread and handed to the view on the user-interface thread, as the callback object does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include <memory>

#include "devicelink/handler/device_handler.h"
#include "devicelink/image/timage.h"
#include "imaging/child_form.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/imaging_window_test_support.h"
#include "tests/devsim/imager_responder.h"
#include "tests/e2e/facade_e2e_support.h"
#include "tests/e2e/imaging_view_feeder.h"
#include "tests/qtsupport/widget_test_support.h"

using namespace facade_e2e;
using namespace imagingtest;

namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = 8000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

std::vector<std::uint8_t> PictureBytes(const CDib& dib) {
  return GreyBytes(dib.AsImage());
}

// An image window whose message boxes are recorded instead of shown.
class ShippingForm : public ChildForm {
 public:
  explicit ShippingForm(const QString& path) : ChildForm(path, ChildForm::BITMAP) {}
  QStringList messages;
  QStringList titles;

 protected:
  void ShowMessage(const QString& text, const QString& title) override {
    messages << text;
    titles << title;
  }
};

class ImagingViewE2E : public ::testing::Test {
 protected:
  void Open(std::shared_ptr<devsim::MenuDevice> personality) {
    m_device = std::make_unique<Device>(std::move(personality));
    ASSERT_EQ(ConnectToImager(*m_device, m_feeder), "");
    h = CDeviceHandler::GetInstance();
    int w = 0, hgt = 0;
    h->GetImageSensorSize(&w, &hgt);
    m_window = std::make_unique<ImagingWindow>();
    View().frmImagingView_Load();
    View().SetCropRectangle(w, hgt);
    m_feeder.Attach(&View());
    m_window->Frame().show();
    m_device->sim.Log().Clear();
  }
  void TearDown() override {
    m_feeder.Attach(nullptr);
    m_window.reset();
    DisconnectFromImager();
  }
  TestView& View() { return m_window->View(); }
  const CImageSettings& C() const { return m_window->Controls(); }
  devsim::ImagerResponder& Imager() { return *m_device->personality->Imager(); }
  std::string Received(const std::string& tail) { return m_device->Received(tail); }
  bool WaitForImages(int count) {
    return PumpUntil([&] { return m_feeder.Images() >= count; }) &&
           PumpUntil([&] { return View().FramesShown() >= static_cast<std::uint64_t>(count); }, 3000);
  }

  SettingsSandbox m_sandbox;
  ViewFeeder m_feeder;
  std::unique_ptr<Device> m_device;
  std::unique_ptr<ImagingWindow> m_window;
  CDeviceHandler* h = nullptr;
};

TEST_F(ImagingViewE2E, BaselineCaptureShowsTheWholeSensorAndSavesInEveryFormat) {
  Open(std::make_shared<devsim::OlderImager>());
  View().btnCaptureImage_Click(639, 479);
  ASSERT_TRUE(WaitForImages(1));
  EXPECT_NE(Received("B8F.").find(kMenu + "IMGSNP1B7800E." + kMenu + "IMGSHP0L0T639R479B8F."), std::string::npos);
  ASSERT_NE(View().DibDoc(), nullptr);
  // The imager's own subsample (2) applies: the command names none.
  const devsim::Bytes scene = devsim::ScenePicture(0, 0, 320, 240, 2);
  EXPECT_EQ(PictureBytes(*View().DibDoc()->GetDib()), std::vector<std::uint8_t>(scene.begin(), scene.end()));
  EXPECT_TRUE(View().IsTakenFromDevice());
  EXPECT_FALSE(View().IsImageSaved());
  EXPECT_EQ(View().DisplayedSize(), QSize(640, 480));  // at the sensor's scale, under the crop lines
  EXPECT_TRUE(C().m_pLblCompressed->text().endsWith(" Bytes"));
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_baseline");

  // Saved as the device sent it, in each format, and read back.
  struct Row {
    const char* name;
    int code;
  } rows[] = {{"b.tif", 1}, {"c.tif", 2}, {"g.tif", 3}, {"k.kim", 0}, {"j.jpg", 6}, {"m.bmp", 8}};
  for (const Row& r : rows) {
    const QString path = m_sandbox.Path(r.name);
    ASSERT_TRUE(View().SaveImageToDisk(path, r.code)) << r.name;
    EXPECT_TRUE(View().IsImageSaved());
    EXPECT_EQ(View().windowTitle(), path);
  }
  for (const char* name : {"k.kim", "m.bmp"}) {
    CImageProcessing processing;
    const QString path = m_sandbox.Path(name);
    const int status = processing.OpenImage(path, 3);
    TestView reopened{CImageSettings{}};
    reopened.ShowImage(path, status, processing.TemporaryBitmapFile());
    ASSERT_FALSE(reopened.IsBlankImageOpen()) << name;
    EXPECT_EQ(GreyBytes(reopened.get_CurrentImage()).size(), scene.size()) << name;
  }
  // The grey TIFF holds the picture exactly; the JPEG file has its size.
  QFile tiff(m_sandbox.Path("g.tif"));
  ASSERT_TRUE(tiff.open(QIODevice::ReadOnly));
  const QByteArray tiffBytes = tiff.readAll();
  TIMAGE back;
  back.m_nWidth = 320;
  back.m_nHeight = 240;
  back.m_nFormat = TIMAGE_FORMAT_TIFF_GREY;
  back.m_pImageData->Copy(tiffBytes.constData(), static_cast<unsigned>(tiffBytes.size()));
  ASSERT_TRUE(back.UnformatImage());
  EXPECT_EQ(std::string(back.m_pImageData->buffer, back.m_pImageData->size), std::string(scene.begin(), scene.end()));
  EXPECT_EQ(QImage(m_sandbox.Path("j.jpg")).size(), QSize(320, 240));
}

TEST_F(ImagingViewE2E, CropLinesAndZoomStayOverTheDevicePicturesPixels) {
  Open(std::make_shared<devsim::OlderImager>());
  View().btnCaptureImage_Click(639, 479);
  ASSERT_TRUE(WaitForImages(1));
  ASSERT_EQ(View().DisplayedSize(), QSize(640, 480));
  // The left and bottom lines dragged with the mouse over the picture; the labels follow.
  QWidget* box = View().PictureBox();
  const auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QTest::mouseMove(box, to);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to);
  };
  drag({View().Crop().Left(), 200}, {161, 200});
  drag({300, View().Crop().Bottom()}, {300, 361});
  ASSERT_EQ(View().Crop().Left(), 161);
  ASSERT_EQ(View().Crop().Bottom(), 361);
  EXPECT_EQ(C().m_pLblCropRectDisplay->text(), "(160,0),(639,360)");
  EXPECT_EQ(View().DisplayedSize(), QSize(640, 480));  // dragging a line does not zoom

  View().ImageZoomIn();
  ASSERT_EQ(View().DisplayedSize(), QSize(1280, 960));
  QCoreApplication::processEvents();
  const QImage painted = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Every fourth painted pixel is one pixel of the shown picture (the imager sent every second sensor pixel, zoomed
  // twice), which is the scene as received after the view's own processing.
  const QImage shown = View().get_CurrentImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(320, 240));
  for (const QPoint p : {QPoint(5, 5), QPoint(401, 97), QPoint(1201, 901), QPoint(643, 713)}) {
    EXPECT_EQ(painted.pixel(p), shown.pixel(p.x() / 4, p.y() / 4)) << p.x() << "," << p.y();
    EXPECT_NEAR(qRed(painted.pixel(p)), devsim::ScenePixel(p.x() / 4 * 2, p.y() / 4 * 2), 12) << p.x() << "," << p.y();
  }
  const auto redNear = [&](int x, int y, bool vertical) {
    for (int d = -1; d <= 1; ++d) {
      const QRgb c = painted.pixel(vertical ? x + d : x, vertical ? y : y + d);
      if (c == qRgb(255, 0, 0)) return true;
    }
    return false;
  };
  EXPECT_TRUE(redNear(161 * 2, 500, true));
  EXPECT_TRUE(redNear(700, 361 * 2, false));
  EXPECT_FALSE(redNear(500, 500, true));
  View().PicturePanel()->ensureVisible(322, 722, 200, 150);
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_device_crop_zoomed");
}

TEST_F(ImagingViewE2E, SnapshotOnTheOlderImagerShowsTheCropWindowAsSent) {
  Open(std::make_shared<devsim::OlderImager>());
  View().btnSnapShot_Click();
  EXPECT_TRUE(View().IsSnapShot());
  EXPECT_EQ(C().m_pBtnSnapShot->text(), "Cancel Snapshot");
  ASSERT_TRUE(PumpUntil([&] { return Imager().CaptureArmed(); }));
  ASSERT_TRUE(Imager().PullTrigger(m_device->sim));
  ASSERT_TRUE(WaitForImages(1));
  EXPECT_FALSE(View().IsSnapShot());
  EXPECT_EQ(C().m_pBtnSnapShot->text(), "Snapshot");
  // Lines 1..640 x 1..480 are the window from (1, 1) up to the sensor's edge, shown without local processing.
  const devsim::Bytes scene = devsim::ScenePicture(1, 1, 639, 479, 1);
  EXPECT_EQ(GreyBytes(View().get_CurrentImage()), std::vector<std::uint8_t>(scene.begin(), scene.end()));
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_snapshot");

  // Armed again and pressed again: cancelled.
  View().btnSnapShot_Click();
  ASSERT_TRUE(PumpUntil([&] { return Imager().CaptureArmed(); }));
  View().btnSnapShot_Click();
  EXPECT_EQ(C().m_pBtnSnapShot->text(), "Snapshot");
  EXPECT_TRUE(PumpUntil([&] { return !Imager().CaptureArmed(); }));
}

TEST_F(ImagingViewE2E, ProcessedCaptureSendsTheProcessingTheControlsChose) {
  Open(std::make_shared<devsim::NewerImager>());
  C().m_pCmbImageProfile->setCurrentIndex(0);  // Auto Exposure: no exposure or gain in the snap command
  C().m_pTbrGamma->setValue(4);                // 10 %
  C().m_pTbrEdgeSharp->setValue(10);           // 50 %
  C().m_pTbrDocumentFilter->setValue(20);      // 100 %
  C().m_pChkFlipImage->setChecked(true);
  C().m_pChkHistogram->setChecked(true);
  for (QCheckBox* box : {C().m_pChkHistogramst, C().m_pChkGammCorrection, C().m_pChkDocFilter, C().m_pChkEdgeSharp}) {
    box->setChecked(true);
  }
  View().btnCaptureProcess_Click(1279, 799);
  ASSERT_TRUE(WaitForImages(1));
  const std::string sent = kMenu + "IMGSNP1B." + kMenu + "IMGSHP1L1T1279R799B12E180Y100K1H255U6F.";
  EXPECT_EQ(Received("6F."), sent);
  EXPECT_EQ(View().SaveSettings().nImgRight, 1279);
  EXPECT_EQ(View().get_CurrentImage().size(), QSize(639, 399));  // the window at the imager's subsample 2
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_processed");
}

TEST_F(ImagingViewE2E, PreviewStreamsFramesAndStopsCleanly) {
  Open(std::make_shared<devsim::NewerImager>());
  View().btnPreviewMode_Click();
  ASSERT_TRUE(View().IsPreviewModeOn());
  EXPECT_EQ(C().m_pBtnPreviewMode->text(), "Cancel Preview Mode");
  ASSERT_TRUE(PumpUntil([&] { return m_feeder.Images() >= 15; }, 20000));
  // Zoom does nothing while frames stream in.
  // Frames come at the imager's subsample 3 and are shown at the sensor's scale.
  const QSize shown = View().DisplayedSize();
  EXPECT_EQ(shown, QSize(1278, 798));
  View().ImageZoomIn();
  EXPECT_EQ(View().DisplayedSize(), shown);
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_preview");

  View().btnPreviewMode_Click();
  EXPECT_FALSE(View().IsPreviewModeOn());
  EXPECT_EQ(C().m_pBtnPreviewMode->text(), "Preview Mode");
  EXPECT_EQ(h->IsPreviewModeEnabled(), 0);
  // At most the frame already on its way still comes; then the line stays quiet.
  PumpUntil([] { return false; }, 300);
  const int after = m_feeder.Images();
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(m_feeder.Images(), after);
  EXPECT_GE(View().FramesShown(), 1u);
  EXPECT_LE(View().FramesShown(), View().FramesReceived());
  // A command still gets its answer after preview.
  char reply[64] = {};
  int length = 0;
  EXPECT_EQ(h->QueryMenu("IMGMXX", reply, &length, sizeof reply, 0), 1);
}

TEST_F(ImagingViewE2E, ConfigurationItemsAreWrittenReadBackAndARefusalIsShown) {
  Open(std::make_shared<devsim::NewerImager>());
  C().m_pCmbImageProfile->setCurrentIndex(2);
  C().m_pTbrGain->setValue(1);
  C().m_pTbrExposure->setValue(10);
  C().m_pTbrGamma->setValue(8);
  C().m_pTbrEdgeSharp->setValue(4);
  C().m_pTbrImgQuality->setValue(70);
  C().m_pChkLedDuringCapture->setChecked(true);
  ASSERT_TRUE(View().WriteSettingsToDevice()) << View().messages.join("; ").toStdString();
  // The window reaches the sensor's last column and row, not beyond.
  EXPECT_NE(Received("BEPEXE1.").find("IMGWNR1279"), std::string::npos);
  // The capture style goes as 0 whatever profile is chosen.
  EXPECT_NE(Received("BEPEXE1.").find("SNPSTY0"), std::string::npos);
  EXPECT_EQ(Received("BEPEXE1.").find("SNPSTY2"), std::string::npos);

  View().btnRestoreDefault_Click();
  ASSERT_EQ(C().m_pTbrGamma->value(), 0);
  ASSERT_TRUE(View().ReadSettingsFromDevice());
  EXPECT_EQ(C().m_pTbrGamma->value(), 8);
  EXPECT_EQ(C().m_pTbrEdgeSharp->value(), 4);
  EXPECT_EQ(C().m_pTbrImgQuality->value(), 70);
  EXPECT_EQ(C().m_pTbrGain->value(), 1);
  EXPECT_TRUE(C().m_pChkLedDuringCapture->isChecked());
  EXPECT_EQ(C().m_pCmbImageProfile->currentIndex(), 0);  // the device's capture style 0
  EXPECT_TRUE(C().m_pChkGammCorrection->isChecked());

  // The device refuses the first item: the user is told, and the controls show what it holds. The second item was
  // never sent, so the gamma is the device's again.
  C().m_pTbrGain->setValue(0);
  C().m_pTbrGamma->setValue(2);
  m_device->sim.Faults().Arm(devsim::Fault::WrongStatus(0x15));
  EXPECT_FALSE(View().WriteSettingsToDevice());
  EXPECT_EQ(View().messages.value(0),
            "The device did not take the imaging settings. The controls show the settings it holds.");
  EXPECT_EQ(C().m_pTbrGamma->value(), 8);
}

TEST_F(ImagingViewE2E, AnImageWindowShipsItsPictureIntoTheFrameBufferChosenAndSaysHowItWent) {
  Open(std::make_shared<devsim::NewerImager>());
  const QString path = m_sandbox.Path("ship.bmp");
  ASSERT_TRUE(GreyPicture(48, 32)->WriteFile(path));
  ShippingForm form(path);
  ASSERT_TRUE(form.ChildForm_Load());

  // A device that refuses the image hears nothing more, and the user is told so, not that it went well.
  m_device->sim.Faults().Arm(devsim::Fault::WrongStatus(0x15));
  EXPECT_FALSE(form.ShipImageToSerialPort(1));
  EXPECT_EQ(form.messages, QStringList{"Device was not ready to receive an image."});
  EXPECT_TRUE(Imager().ShippedImages().empty());

  form.messages.clear();
  form.titles.clear();
  ASSERT_TRUE(form.ShipImageToSerialPort(1));
  EXPECT_EQ(form.messages, QStringList{"Ship Image successful!"});
  EXPECT_EQ(form.titles, QStringList{"Calvane"});
  ASSERT_TRUE(m_device->sim.WaitUntil([&] { return !Imager().ShippedImages().empty(); }, 5000ms));
  const auto shipped = Imager().ShippedImages().front();
  EXPECT_EQ(shipped.buffer, 1);
  const std::vector<std::uint8_t> picture = GreyBytes(form.get_CurrentImage());
  EXPECT_EQ(shipped.pixels, devsim::Bytes(picture.begin(), picture.end()));
}

}  // namespace
