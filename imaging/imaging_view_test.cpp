// The Imaging view without a device: pictures from files, the crop rectangle under the mouse, zoom, flip, the
// settings controls with their files and the store, the test cycle, saving and printing. Every state is grabbed.
#include "imaging/imaging_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/imaging_window_test_support.h"
#include "imaging/picture_files.h"
#include "tests/qtsupport/widget_test_support.h"

using namespace imagingtest;

namespace {

// Runs the view inside a fresh ImagingWindow for each test and drives it mostly through its real
// widgets, then checks label texts, the crop, the settings model and the bytes of saved files.
// SetUp loads the view before the frame is shown; tests that need a picture first call
// OpenGreyPicture, and the mouse positions assume its 640 x 480 size. Dialogs do not wait for a
// user: file names are queued in fileAnswers, and messages, prints and previews are recorded for
// the test to read. Picture and settings files are written to the sandbox.
class ImagingView : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window = std::make_unique<ImagingWindow>();
    View().frmImagingView_Load();
    m_window->Frame().show();
  }
  void TearDown() override { m_window.reset(); }
  TestView& View() { return m_window->View(); }
  const CImageSettings& C() const { return m_window->Controls(); }
  // Writes a 640 x 480 grey BMP and shows it as File > Open does.
  QString OpenGreyPicture(const QString& name) {
    const QString path = m_sandbox.Path(name);
    EXPECT_TRUE(GreyPicture(640, 480)->WriteFile(path));
    CImageProcessing processing;
    View().ShowImage(path, processing.OpenImage(path, 1), processing.TemporaryBitmapFile());
    return path;
  }
  // Converts picture pixels to a position in the picture box at the current zoom: shown at 1280 x
  // 960, (120, 100) becomes (240, 200). Fractions are cut off.
  QPoint OnScreen(double pictureX, double pictureY) {
    const QSize shown = View().DisplayedSize();
    return {static_cast<int>(pictureX * shown.width() / 640.0), static_cast<int>(pictureY * shown.height() / 480.0)};
  }

  // Declared before the window so that it is destroyed after it: members go in reverse order, and
  // disposing the window still writes settings.
  SettingsSandbox m_sandbox;
  std::unique_ptr<ImagingWindow> m_window;
};

TEST_F(ImagingView, LoadsBlankWithTheFullFrameAndShowsAPictureFile) {
  EXPECT_TRUE(View().IsBlankImageOpen());
  // The text counts from 0, so 640 columns end at 639; with one byte per pixel the size is 640 *
  // 480 = 307200.
  EXPECT_EQ(C().m_pLblCropRectDisplay->text(), "(0,0),(639,479)");
  EXPECT_EQ(C().m_pLblUncompressed->text(), "Uncompressed Image:307200 Bytes");
  EXPECT_EQ(C().m_pCmbImageProfile->currentIndex(), 1);  // the store's default profile: Low Light
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_blank");

  const QString path = OpenGreyPicture("grey.bmp");
  EXPECT_FALSE(View().IsBlankImageOpen());
  EXPECT_TRUE(View().IsImageSaved());
  EXPECT_TRUE(View().Is8bitGrayScale());
  EXPECT_EQ(View().windowTitle(), path);
  EXPECT_EQ(C().m_pLblImgPath->text(), path);
  EXPECT_EQ(View().DisplayedSize(), QSize(640, 480));
  EXPECT_TRUE(C().m_pLblCompressed->text().startsWith("Compressed Image:"));
  // Holds only when an estimate was made: without one the ratio label ends after its heading,
  // while the compressed label would still pass the check above.
  EXPECT_TRUE(C().m_pLblRatio->text().endsWith(":1"));

  // A file that cannot be read shows the blank picture.
  View().ShowImage(m_sandbox.Path("missing.bmp"), CImageProcessing::IMAGE_OPEN_FAIL);
  EXPECT_TRUE(View().IsBlankImageOpen());
  EXPECT_EQ(View().windowTitle(), "Imaging - Baseline");
}

TEST_F(ImagingView, CropLinesFollowTheMouseAtEveryZoom) {
  OpenGreyPicture("grey.bmp");
  QWidget* box = View().PictureBox();
  // The right line dragged beyond the picture stops at its edge.
  QTest::mousePress(box, Qt::LeftButton, {}, OnScreen(640, 200));
  QTest::mouseMove(box, OnScreen(700, 200));
  QTest::mouseRelease(box, Qt::LeftButton, {}, OnScreen(700, 200));
  EXPECT_EQ(View().Crop().Right(), 640);
  EXPECT_EQ(View().DisplayedSize(), QSize(640, 480));  // a drag on a line does not zoom

  // Zoomed in, the lines are where the picture's pixels are: pressing on the drawn left line drags it.
  View().ImageZoomIn();
  ASSERT_EQ(View().DisplayedSize(), QSize(1280, 960));
  // At this zoom picture column 1 lies at screen x 2, still close enough to take hold of the left
  // line.
  QTest::mousePress(box, Qt::LeftButton, {}, OnScreen(1, 100));
  QTest::mouseMove(box, OnScreen(120, 100));
  QTest::mouseRelease(box, Qt::LeftButton, {}, OnScreen(120, 100));
  EXPECT_EQ(View().Crop().Left(), 120);
  QTest::mousePress(box, Qt::LeftButton, {}, OnScreen(300, 480));
  QTest::mouseMove(box, OnScreen(300, 400));
  QTest::mouseRelease(box, Qt::LeftButton, {}, OnScreen(300, 400));
  EXPECT_EQ(View().Crop().Bottom(), 400);
  EXPECT_EQ(C().m_pLblCropRectDisplay->text(), "(119,0),(639,399)");
  // Both end columns belong to the crop: 640 - 120 + 1 = 521 wide, 400 high, 208400 bytes.
  EXPECT_EQ(C().m_pLblUncompressed->text(), QString("Uncompressed Image:%1 Bytes").arg(521 * 400));
  QCoreApplication::processEvents();
  View().PicturePanel()->ensureVisible(1280, 800, 60, 60);
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_zoomed_crop");

  // A click away from the lines zooms: left in, right out.
  QTest::mouseClick(box, Qt::RightButton, {}, OnScreen(300, 200));
  // This zoom step takes 100 from the width, and the height keeps the 4:3 shape: 1180 * 3 / 4 =
  // 885.
  EXPECT_EQ(View().DisplayedSize(), QSize(1180, 885));
  while (View().DisplayedSize().width() > 640) View().ImageZoomOut();
  QTest::mouseClick(box, Qt::RightButton, {}, OnScreen(300, 200));
  EXPECT_EQ(View().DisplayedSize(), QSize(320, 240));
  View().ImageZoomOut();  // half the picture's size is as small as it gets
  EXPECT_EQ(View().DisplayedSize(), QSize(320, 240));
  QCoreApplication::processEvents();
  widgettest::GrabToPng(m_window->Frame(), "imaging_view_zoomed_out");

  // Flip mirrors the lines.
  C().m_pChkFlipImage->setChecked(true);
  // Left and right swap around 641: 641 - 640 = 1 and 641 - 120 = 521. Rows are mirrored as well,
  // 481 - 400 = 81, so the flip turns the picture by half a circle.
  EXPECT_EQ(View().Crop().Left(), 1);
  EXPECT_EQ(View().Crop().Right(), 521);
  EXPECT_EQ(View().Crop().Top(), 81);
}

TEST_F(ImagingView, ControlsShowTheirValuesAndProfilesFollowTheSliders) {
  C().m_pCmbImageProfile->setCurrentIndex(0);
  EXPECT_FALSE(C().m_pTbrExposure->isEnabled());
  EXPECT_FALSE(C().m_pTbrGain->isEnabled());
  C().m_pCmbImageProfile->setCurrentIndex(4);
  EXPECT_TRUE(C().m_pTbrExposure->isEnabled());
  C().m_pCmbImageProfile->setCurrentIndex(1);
  EXPECT_EQ(C().m_pTbrExposure->value(), 100);
  EXPECT_EQ(C().m_pLblExposureSec->text(), "1 sec");
  // The exposure slider counts in steps of 10 msecs: 100 reads 1 sec and 37 reads 370 msecs.
  C().m_pTbrExposure->setValue(37);
  EXPECT_EQ(C().m_pLblExposureSec->text(), "370 msecs");
  C().m_pTbrGain->setValue(2);
  EXPECT_EQ(C().m_pLblGain->text(), "4x");
  // The slider moves went into the selected profile: combo index 1 is kept in entry 0, as index 3
  // is in entry 2 in the settings file test.
  EXPECT_EQ(View().Settings().Profiles()[0], (CAPTURE_SETTINGS{2886, 4}));
  C().m_pTbrGamma->setValue(1);
  // Each gamma step is 2.5 %, so 3 reads 7.5 % and 7 reads 17.5 % in the tests below.
  EXPECT_EQ(C().m_pLblGammPer->text(), "2.5%");
  C().m_pBtnIncreament->click();
  EXPECT_EQ(C().m_pTbrImgQuality->value(), 55);
  EXPECT_EQ(C().m_pLblQualityPer->text(), "55%");

  // Play follows the four enables.
  EXPECT_FALSE(C().m_pBtnPlay->isEnabled());
  C().m_pChkDocFilter->setChecked(true);
  EXPECT_TRUE(C().m_pBtnPlay->isEnabled());
  C().m_pChkDocFilter->setChecked(false);
  EXPECT_FALSE(C().m_pBtnPlay->isEnabled());
  auto* tabs = C().m_pImageSettings->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    widgettest::GrabToPng(*C().m_pImageSettings, QString("imaging_settings_panel_%1").arg(i));
  }
}

TEST_F(ImagingView, SettingsFileRoundTripAndRestoreDefaults) {
  C().m_pCmbImageProfile->setCurrentIndex(3);
  C().m_pTbrExposure->setValue(20);
  C().m_pTbrGamma->setValue(3);
  C().m_pChkGammCorrection->setChecked(true);
  C().m_pTbrCycleSpeed->setValue(5);
  C().m_pChkLedDuringCapture->setChecked(true);
  const QString ini = m_sandbox.Path("settings.ini");
  View().fileAnswers.push_back({ini, 1});
  View().WriteSettingsToINI();
  ASSERT_TRUE(QFileInfo::exists(ini));
  EXPECT_EQ(View().lastFilters, QStringList{"Windows INI (*.INI)"});

  // Going back to the defaults in between changes the controls, so profile 3 and gamma 3
  // afterwards can only have come from the file.
  View().btnRestoreDefault_Click();
  EXPECT_EQ(C().m_pCmbImageProfile->currentIndex(), 0);
  EXPECT_EQ(C().m_pTbrGamma->value(), 0);
  EXPECT_FALSE(C().m_pChkLedDuringCapture->isChecked());
  EXPECT_EQ(C().m_pLblGammPer->text(), "0%");
  EXPECT_EQ(C().m_pLblCropRectDisplay->text(), "(0,0),(639,479)");

  View().fileAnswers.push_back({ini, 1});
  View().LoadSettingsFromINIFile();
  EXPECT_EQ(C().m_pCmbImageProfile->currentIndex(), 3);
  EXPECT_EQ(C().m_pTbrExposure->value(), 20);
  EXPECT_EQ(C().m_pTbrGamma->value(), 3);
  EXPECT_EQ(C().m_pLblGammPer->text(), "7.5%");
  EXPECT_TRUE(C().m_pChkGammCorrection->isChecked());
  EXPECT_EQ(C().m_pTbrCycleSpeed->value(), 5);
  EXPECT_EQ(C().m_pLblCycleSpeed->text(), "2.5 secs");
  EXPECT_TRUE(C().m_pChkLedDuringCapture->isChecked());
  EXPECT_EQ(View().Settings().Profiles()[2], (CAPTURE_SETTINGS{1560, 1}));
}

TEST_F(ImagingView, TheStoreKeepsTheSettingsBetweenRuns) {
  C().m_pTbrGamma->setValue(7);
  C().m_pTbrEdgeSharp->setValue(3);
  C().m_pOptBlackWhite->setChecked(true);
  const QString path = OpenGreyPicture("last.bmp");
  m_window.reset();  // disposal writes the store

  // A second window over the same sandbox acts as the next run; the first must be gone by now,
  // since its disposal does the writing.
  ImagingWindow again;
  again.View().frmImagingView_Load();
  EXPECT_EQ(again.Controls().m_pTbrGamma->value(), 7);
  EXPECT_EQ(again.Controls().m_pLblGammPer->text(), "17.5%");
  EXPECT_EQ(again.Controls().m_pTbrEdgeSharp->value(), 3);
  EXPECT_TRUE(again.Controls().m_pOptBlackWhite->isChecked());
  EXPECT_EQ(again.View().OpenFileName(), path);  // the last picture is shown again
}

TEST_F(ImagingView, TestCycleShowsEachCombinationOfTheEnabledFilters) {
  OpenGreyPicture("grey.bmp");
  View().SetCycleStepUnit(std::chrono::milliseconds(1));
  C().m_pTbrGamma->setValue(4);
  C().m_pTbrDocumentFilter->setValue(2);
  C().m_pChkGammCorrection->setChecked(true);
  C().m_pChkDocFilter->setChecked(true);
  C().m_pChkEdgeSharp->setChecked(true);  // enabled at 0 %: not a test
  // The labels as each step leaves them, however fast the steps come.
  QStringList seen;
  // Context of the connection: declared after seen, it is destroyed first, which disconnects the
  // lambda before the list it writes to goes away.
  QObject watch;
  QObject::connect(&View(), &frmImagingView::TestStepShown, &watch, [&] {
    seen << C().m_pLblHistogramTest->text() + C().m_pLblGammaTest->text() + C().m_pLblDocTest->text() +
                C().m_pLblEdgeTest->text();
  });

  C().m_pBtnPlay->click();
  EXPECT_TRUE(View().IsTestCycleRunning());
  EXPECT_FALSE(C().m_pBtnPlay->isEnabled());
  EXPECT_FALSE(C().m_pChkGammCorrection->isEnabled());
  // Two tests give 2 * 2 = 4 combinations; waiting for a fifth step shows the cycle starting over.
  // More may have arrived by then, so only the first five are compared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 5; }, 60000));
  // None, gamma, document filter, both, none again.
  EXPECT_EQ(seen.mid(0, 5), (QStringList{"    ", " X  ", "  X ", " XX ", "    "}));

  C().m_pBtnPause->click();
  EXPECT_TRUE(C().m_pBtnPlay->isEnabled());
  C().m_pBtnStop->click();
  EXPECT_FALSE(View().IsTestCycleRunning());
  EXPECT_TRUE(C().m_pChkGammCorrection->isEnabled());
  EXPECT_EQ(C().m_pLblGammaTest->text(), " ");

  // Nothing enabled: the user is told.
  C().m_pChkGammCorrection->setChecked(false);
  C().m_pChkDocFilter->setChecked(false);
  // Edge sharpening is still checked, but at 0 % it adds no test, so CollectTests gives 0. The
  // handler is called directly, whatever state the button is in.
  View().m_pBtnPlay_Click();
  EXPECT_EQ(View().messages.value(0), "No Tests Specified Or They Are Disabled.");
  EXPECT_FALSE(View().IsTestCycleRunning());
}

TEST_F(ImagingView, SavesThePictureInItsFormatsAndRefusesOthers) {
  OpenGreyPicture("grey.bmp");
  const std::vector<std::uint8_t> picture = GreyBytes(GreyPicture(640, 480)->AsImage());
  // The view shows the picture through the JPEG quality preview; the files hold the picture itself, with the
  // processing chosen (a flip here) but without that preview.
  ASSERT_NE(GreyBytes(View().get_CurrentImage()), picture);
  const auto savedBytes = [&](const QString& path) {
    CImageProcessing processing;
    // A KIM file is first turned into a temporary bitmap, which is read and then removed; other
    // files are read directly. A failed read gives an empty list, so the comparison fails instead
    // of crashing.
    const bool kim = processing.OpenImage(path, 1) == CImageProcessing::IMAGE_OPEN_KIM;
    const std::unique_ptr<CDib> read = ReadPictureFile(kim ? processing.TemporaryBitmapFile() : path);
    if (kim) QFile::remove(processing.TemporaryBitmapFile());
    return read ? GreyBytes(read->AsImage()) : std::vector<std::uint8_t>{};
  };
  for (const auto& [name, code] : {std::pair{"copy.bmp", 8}, std::pair{"copy.kim", 0}}) {
    const QString path = m_sandbox.Path(name);
    ASSERT_TRUE(View().SaveImageInBMPAndJPEG(path, code)) << name;
    EXPECT_EQ(savedBytes(path), picture) << name;
  }
  C().m_pChkFlipImage->setChecked(true);
  const QString flipped = m_sandbox.Path("flipped.bmp");
  ASSERT_TRUE(View().SaveImageInBMPAndJPEG(flipped, 8));
  // Turned by half a circle, the last pixel comes first, so the whole byte sequence is reversed.
  EXPECT_EQ(savedBytes(flipped), std::vector<std::uint8_t>(picture.rbegin(), picture.rend()));
  C().m_pChkFlipImage->setChecked(false);
  const QString jpeg = m_sandbox.Path("copy.jpg");
  ASSERT_TRUE(View().SaveImageInBMPAndJPEG(jpeg, 6));
  // JPEG loses detail, so only the size is compared, not the bytes.
  EXPECT_EQ(QImage(jpeg).size(), QSize(640, 480));

  // A picture from a file cannot become a TIFF: refused, said, nothing written.
  const QString tiff = m_sandbox.Path("copy.tif");
  EXPECT_FALSE(View().SaveImageInBMPAndJPEG(tiff, 1));
  EXPECT_FALSE(QFileInfo::exists(tiff));
  EXPECT_EQ(View().messages.value(0), "The file format is not supported");

  EXPECT_TRUE(View().PrintImage());
  View().mnuImgPrintPreview_Click();
  EXPECT_EQ(View().prints, 1);
  EXPECT_EQ(View().previews, 1);
}

TEST_F(ImagingView, ClosesOnlyWithTheMainWindow) {
  // close returns whether the widget accepted it; the view refuses until it is told that the main
  // window is closing.
  EXPECT_FALSE(View().close());
  View().SetMainFormClosing(true);
  EXPECT_TRUE(View().close());
}

}  // namespace
