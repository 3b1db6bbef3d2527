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
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <atomic>
#include <memory>
#include <mutex>

#include "devicelink/handler/device_handler.h"
#include "devicelink/image/timage.h"
#include "devicelink/session/device_session.h"
#include "devicelink/strings/bitstring.h"
#include "devicelink/winutil/win_util.h"
#include "imaging/child_form.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/imaging_window_test_support.h"
#include "shell/application_settings.h"
#include "tests/devsim/imager_responder.h"
#include "tests/e2e/facade_e2e_support.h"
#include "tests/qtsupport/widget_test_support.h"

using namespace facade_e2e;
using namespace imagingtest;

namespace {

// The callback object's imaging path: text with a trigger event fires the armed snapshot; an image is decoded on
// the worker and shown by the view on the user-interface thread.
class ViewFeeder : public XEventHandler {
 public:
  void Attach(frmImagingView* view) {
    std::lock_guard lock(m_mutex);
    m_view = view;
  }
  int UpdateProgress(int, int, int, int, int) override { return 1; }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int type, void* data, int size) override {
    if (type == 0) {
      if (std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)).find("TRGEVT") !=
          std::string::npos) {
        CDeviceHandler::m_pDeviceSession->OnTriggerEvent(1);
      }
      return 1;
    }
    if (type != 1) return 1;
    BITSTRING bits(0u, true);
    bits.Copy(static_cast<const char*>(data), static_cast<unsigned>(size));
    const QString file = CApplicationSettings::GetTemporaryFileName();
    CImageProcessing processing;
    std::shared_ptr<CDibDoc> document(processing.OpenImageFromDevice(&bits, file).release());
    ++m_images;
    std::lock_guard lock(m_mutex);
    if (m_view == nullptr || !document) return 1;
    QPointer<frmImagingView> view = m_view;
    QMetaObject::invokeMethod(
        m_view.data(),
        [view, document, file] {
          if (view) view->ShowBaselineImage(document, file);
          QFile::remove(file);
        },
        Qt::BlockingQueuedConnection);
    return 1;
  }
  [[nodiscard]] int Images() const { return m_images.load(); }

 private:
  std::mutex m_mutex;
  QPointer<frmImagingView> m_view;
  std::atomic<int> m_images{0};
};

bool PumpUntil(const std::function<bool()>& done, int ms = 8000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

std::vector<std::uint8_t> PictureBytes(const CDib& dib) {
  return GreyBytes(dib.AsImage());
}

class ImagingViewE2E : public ::testing::Test {
 protected:
  void Open(std::shared_ptr<devsim::MenuDevice> personality) {
    ClearAbortFlag();
    m_device = std::make_unique<Device>(std::move(personality));
    h = CDeviceHandler::GetInstance();
    ASSERT_EQ(h->InitializeDeviceSession(), 1);
    ASSERT_EQ(h->ReceivedDataHandler(&m_feeder), 1);
    ASSERT_EQ(h->ProgressUpdateHandler(&m_feeder), 1);
    ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
    ASSERT_EQ(h->SetResponseTimeout(1500), 1);
    ASSERT_EQ(h->SetByteTimeout(300), 1);
    ASSERT_EQ(h->CloseReaderSession(), 1);
    SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    int openResult = -1, baud = 0;
    ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, m_device->path.c_str(), m_device->Baud(), "8N1", &openResult,
                                                    true, false, &baud),
              1);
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
    if (h != nullptr && h->IsSessionOpen()) {
      h->PreviewMode(false, 0, 0, 0);
      h->CloseReaderSession();
    }
    SetPumpHook({});
    m_window.reset();
    CDeviceHandler::CloseInstance();
    ClearAbortFlag();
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
  EXPECT_NE(Received("BEPEXE1.").find("SNPSTY2"), std::string::npos);

  View().btnRestoreDefault_Click();
  ASSERT_EQ(C().m_pTbrGamma->value(), 0);
  ASSERT_TRUE(View().ReadSettingsFromDevice());
  EXPECT_EQ(C().m_pTbrGamma->value(), 8);
  EXPECT_EQ(C().m_pTbrEdgeSharp->value(), 4);
  EXPECT_EQ(C().m_pTbrImgQuality->value(), 70);
  EXPECT_EQ(C().m_pTbrGain->value(), 1);
  EXPECT_TRUE(C().m_pChkLedDuringCapture->isChecked());
  EXPECT_EQ(C().m_pCmbImageProfile->currentIndex(), 2);
  EXPECT_TRUE(C().m_pChkGammCorrection->isChecked());

  // Gain 1x is the device's 0, which it does not take: the user is told and the controls show what it kept.
  C().m_pTbrGain->setValue(0);
  C().m_pTbrGamma->setValue(2);
  EXPECT_FALSE(View().WriteSettingsToDevice());
  EXPECT_EQ(View().messages.value(0),
            "The device did not take the imaging settings. The controls show the settings it holds.");
  EXPECT_EQ(C().m_pTbrGain->value(), 1);
  EXPECT_EQ(C().m_pTbrGamma->value(), 8);
}

TEST_F(ImagingViewE2E, AnImageWindowShipsItsPictureIntoTheFrameBufferChosen) {
  Open(std::make_shared<devsim::NewerImager>());
  const QString path = m_sandbox.Path("ship.bmp");
  ASSERT_TRUE(GreyPicture(48, 32)->WriteFile(path));
  ChildForm form(path, ChildForm::BITMAP);
  ASSERT_TRUE(form.ChildForm_Load());
  ASSERT_TRUE(form.ShipImageToSerialPort(1));
  ASSERT_TRUE(m_device->sim.WaitUntil([&] { return !Imager().ShippedImages().empty(); }, 5000ms));
  const auto shipped = Imager().ShippedImages().front();
  EXPECT_EQ(shipped.buffer, 1);
  const std::vector<std::uint8_t> picture = GreyBytes(form.get_CurrentImage());
  EXPECT_EQ(shipped.pixels, devsim::Bytes(picture.begin(), picture.end()));
}

}  // namespace
