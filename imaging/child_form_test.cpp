// The image document windows: zoom steps and their texts, the drag that builds an image-ship command, the colour
// readout, pasted windows, the close prompt, saving, bar-code files, activation, and the auxiliary window.
#include "imaging/child_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <deque>
#include <map>

#include "devicelink/image/timage.h"
#include "imaging/dib.h"
#include "imaging/form_image_aux.h"
#include "imaging/image_processing.h"
#include "imaging/image_tracker.h"
#include "imaging/image_window_host.h"
#include "imaging/imaging_window_test_support.h"
#include "imaging/kim.h"
#include "model/scripted_device_link.h"
#include "tests/qtsupport/widget_test_support.h"

using namespace imagingtest;

namespace {

// Stands in for the main window: each call from a form is kept in a plain field that a test reads
// afterwards. Status texts are kept by panel number, so a later text replaces an earlier one.
class FakeHost : public ImageWindowHost {
 public:
  FakeHost() {
    commandCenter.setObjectName("CommandCenter");
    // The box is a child of the command window, which owns and deletes it. The host interface
    // hands out only the window, so a form has to reach the box through it.
    box = new QComboBox(&commandCenter);
    box->setEditable(true);
  }
  void SetStatusText(int panel, const QString& text) override { status[panel] = text; }
  void EnableImageCommands(bool enable) override { commandsEnabled = enable; }
  void AddWindowEntry(ChildForm*, const QString& caption) override { entries << caption; }
  void CheckWindowEntry(ChildForm*, bool checked) override { entryChecked = checked; }
  void RemoveWindowEntry(const QString& caption) override { entries.removeOne(caption); }
  bool IsScanModuleActive() const override { return scanModule; }
  bool IsPreviewModeActive() const override { return false; }
  QWidget* VisibleCommandCenter() const override {
    // Null until a test calls show() on the command window. The cast is needed because the member
    // is const inside a const method.
    return commandCenter.isVisible() ? const_cast<QWidget*>(&commandCenter) : nullptr;
  }
  void ShowMessage(QWidget*, const QString& text, const QString&) override { messages << text; }

  std::map<int, QString> status;
  QStringList messages;
  bool commandsEnabled = false;
  bool entryChecked = false;
  bool scanModule = true;
  QStringList entries;
  QWidget commandCenter;
  QComboBox* box = nullptr;
};

// Replaces the dialogs with queued answers, so closing and saving run without a user, and collects
// messages in a list.
class TestChildForm : public ChildForm {
 public:
  using ChildForm::ChildForm;
  std::deque<Answer> answers;
  std::deque<std::pair<QString, int>> files;
  QStringList messages;

 protected:
  Answer AskSaveBeforeClose() override {
    // With no answer queued the result is Cancel, so an unexpected question makes close() return
    // false instead of blocking the test.
    const Answer a = answers.empty() ? Answer::Cancel : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  QString AskSaveFileName(const QStringList&, int* filterIndex) override {
    // An empty queue acts as a cancelled dialog: no name, and filterIndex stays untouched.
    if (files.empty()) return {};
    // The pair is copied, not referenced, because pop_front destroys the queued one before the
    // name is returned.
    const auto [name, index] = files.front();
    files.pop_front();
    *filterIndex = index;
    return name;
  }
  void ShowMessage(const QString& text, const QString&) override { messages << text; }
};

// Each test gets a fresh fixture, and so its own sandbox and host. Forms on a test's stack are
// destroyed before the host they point to.
class ImageWindows : public ::testing::Test {
 protected:
  QString GreyFile(const QString& name, int w = 640, int h = 480) {
    const QString path = m_sandbox.Path(name);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a path.
    EXPECT_TRUE(GreyPicture(w, h)->WriteFile(path));
    return path;
  }
  // Positions are those of the picture widget, so in a zoomed window they are painted pixels, not
  // image pixels.
  void Drag(ChildForm& form, QPoint from, QPoint to) {
    QTest::mousePress(form.Picture(), Qt::LeftButton, {}, from);
    QTest::mouseMove(form.Picture(), to);
    QTest::mouseRelease(form.Picture(), Qt::LeftButton, {}, to);
  }
  SettingsSandbox m_sandbox;
  FakeHost m_host;
};

TEST_F(ImageWindows, ZoomStepsAndTheirText) {
  TestChildForm form(GreyFile("z.bmp"), ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(form.ChildForm_Load());
  EXPECT_EQ(form.windowTitle(), "z.bmp");
  EXPECT_EQ(m_host.entries, QStringList{"z.bmp"});
  form.UpdateZoomWindow(CChildFormZoom::ZOOMIN);
  // A step adds 50 to both sides. The percentage follows the width and is cut, not rounded: 690 /
  // 640 is 107.8%, shown as 107, while the height alone would give 110.
  EXPECT_EQ(form.ZoomSize(), QSize(690, 530));
  EXPECT_EQ(m_host.status[4], "Zoom:107%");
  form.UpdateZoomWindow(CChildFormZoom::ZOOMOUT);
  form.UpdateZoomWindow(CChildFormZoom::ZOOMOUT);
  // Two steps out undo the step in and go one further: 690, 640, 590. 590 / 640 gives 92%.
  EXPECT_EQ(form.ZoomSize(), QSize(590, 430));
  EXPECT_EQ(form.ZoomPercent(), 92);

  // A click without movement zooms: left in, right out.
  QTest::mouseClick(form.Picture(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(form.ZoomSize(), QSize(640, 480));
  QTest::mouseClick(form.Picture(), Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_EQ(form.ZoomSize(), QSize(590, 430));
  // Press and release at the same point must not count as a drag, so no command is built.
  EXPECT_TRUE(form.LastCommand().isEmpty());

  // A small picture doubles instead of growing by 50: 60 x 40 becomes 120 x 80, not 110 x 90.
  TestChildForm small(GreyFile("s.bmp", 60, 40), ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(small.ChildForm_Load());
  small.UpdateZoomWindow(CChildFormZoom::ZOOMIN);
  EXPECT_EQ(small.ZoomSize(), QSize(120, 80));
}

// The window reaches the device through the link it was given: its picture is shipped there, and closing it ends a
// capture still running on an open session.
TEST_F(ImageWindows, ShipsAndEndsCapturesThroughItsLink) {
  ScriptedDeviceLink link;
  // The scripted reply repeats the command with the ACK byte 0x06 before the closing dot.
  link.answers[QByteArrayLiteral("imgput2N.")] = QByteArrayLiteral("imgput2N\x06.");
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    // The log is emptied so that each pass compares only its own calls. The other flags are the
    // same in both passes, so a difference comes from sessionOpen alone.
    link.log.clear();
    link.sessionOpen = open;
    link.snapshotArmed = true;
    link.previewOn = true;
    // Created with new because WA_DeleteOnClose makes Qt delete the window after close(); a form
    // on the stack would be destroyed twice.
    auto* form = new TestChildForm(GreyFile("ship.bmp", 40, 30), ChildForm::BITMAP, &m_host, nullptr, &link);
    form->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(form->ChildForm_Load());
    EXPECT_TRUE(form->ShipImageToSerialPort(2));
    EXPECT_TRUE(form->close());
    // The payload length is read back from the link, so the test fixes the calls and their order,
    // not the size of the encoded picture.
    const QStringList shipped{"menu:imgput2N.", "stream:36|" + QString::number(link.streamData.size())};
    // With a closed session nothing may follow the shipping, although snapshot and preview are
    // still flagged as running. With an open one the snapshot is cancelled before the preview is
    // turned off.
    const QStringList ended = open ? QStringList{"cancel-snapshot", "preview:0"} : QStringList();
    EXPECT_EQ(link.log, shipped + ended);
  }
}

TEST_F(ImageWindows, ADragBuildsTheImageShipCommandInImagePixels) {
  // Must come before the drag: with a hidden command window the host returns null and the box
  // would stay empty.
  m_host.commandCenter.show();
  TestChildForm form(GreyFile("d.bmp"), ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(form.ChildForm_Load());
  form.show();
  // At 100% painted and image pixels agree, so the drag's corners appear unchanged as L, T, R and
  // B.
  Drag(form, {10, 20}, {110, 220});
  EXPECT_EQ(m_host.box->currentText(), "IMGSHP10L20T110R220B1S");
  EXPECT_EQ(m_host.status[2], "( 110,220 )");
  EXPECT_EQ(m_host.status[3], form.ColorText({110, 220}));

  // Zoomed to 1040 x 880, painted (130, 110)-(520, 440) is the picture's (80, 60)-(320, 240).
  for (int i = 0; i < 8; ++i) form.UpdateZoomWindow(CChildFormZoom::ZOOMIN);
  // Eight steps of 50 add 400 to each side. The axes then scale differently, 1.625 across and
  // about 1.83 down, so each needs its own factor.
  ASSERT_EQ(form.ZoomSize(), QSize(1040, 880));
  Drag(form, {130, 110}, {520, 440});
  EXPECT_EQ(m_host.box->currentText(), "IMGSHP80L60T320R240B1S");
  widgettest::GrabToPng(form, "image_window_zoomed");

  // A window of the Imaging module, or a hidden command window, leaves the command box alone.
  form.m_bIsOpenFromImaging = true;
  // Converted back and cut to whole pixels: 1 * 640 / 1040 gives 0, 65 gives 40, and 55 * 480 /
  // 880 gives 30. The form still records the command; only the box is left alone.
  Drag(form, {1, 1}, {65, 55});
  EXPECT_EQ(form.LastCommand(), "IMGSHP0L0T40R30B1S");
  EXPECT_EQ(m_host.box->currentText(), "IMGSHP80L60T320R240B1S");
  // Cleared before the command window is hidden, so that the last drag tests the hidden window
  // alone.
  form.m_bIsOpenFromImaging = false;
  m_host.commandCenter.hide();
  Drag(form, {1, 1}, {65, 55});
  EXPECT_EQ(m_host.box->currentText(), "IMGSHP80L60T320R240B1S");
}

TEST_F(ImageWindows, ColourReadout) {
  TestChildForm form(GreyFile("c.bmp", 8, 8), ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(form.ChildForm_Load());
  EXPECT_EQ(form.ColorText({2, 1}), "Color [A=255, R=11, G=11, B=11]");
  // A point outside the picture reads as white instead of failing.
  EXPECT_EQ(form.ColorText({-1, 3}), "Color [White]");
  // A form that has loaded nothing has no pixels to read and says so.
  TestChildForm empty(&m_host);
  EXPECT_EQ(empty.ColorText({0, 0}), "Data Unavailable");
}

// What a window shows, copied: its own pixels where it is, white beyond it.
TEST_F(ImageWindows, ImageTrackerCopiesWhatAWindowShows) {
  QLabel window;
  QImage halves(40, 20, QImage::Format_RGB32);
  halves.fill(qRgb(200, 30, 60));
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) halves.setPixel(x, y, qRgb(10, 90, 250));
  window.setPixmap(QPixmap::fromImage(halves));
  // Without margins, and with the window as large as the picture, picture pixel (x, y) lies at
  // window pixel (x, y).
  window.setContentsMargins(0, 0, 0, 0);
  window.resize(40, 20);
  // Wider but lower than the 40 x 20 window, so one copy covers both cases: rows are cut off and
  // columns 40 to 49 lie beyond the window.
  const QImage copy = CImageTracker::CaptureScreen(&window, 50, 10);
  ASSERT_EQ(copy.size(), QSize(50, 10));
  EXPECT_EQ(copy.pixel(3, 4), qRgb(200, 30, 60));
  EXPECT_EQ(copy.pixel(39, 9), qRgb(10, 90, 250));
  EXPECT_EQ(copy.pixel(45, 2), qRgb(255, 255, 255));
  // No window or an empty size gives a null image, which callers can test for.
  EXPECT_TRUE(CImageTracker::CaptureScreen(nullptr, 5, 5).isNull());
  EXPECT_TRUE(CImageTracker::CaptureScreen(&window, 0, 5).isNull());
}

// After a drag the readout reads the picture as shown at its zoom; a later zoom step goes back to the picture.
TEST_F(ImageWindows, ReadoutAfterADragReadsThePictureAsShown) {
  // Blocks of 10 x 10 pixels, each of its own colour.
  QImage stripes(40, 30, QImage::Format_RGB32);
  // The division comes first and yields the block number. Pixel (25, 12) is in block (2, 1): red
  // 130, green 90, blue 120.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) stripes.setPixel(x, y, qRgb(x / 10 * 60 + 10, y / 10 * 70 + 20, 200 - x / 10 * 40));
  CDib dib;
  ASSERT_TRUE(dib.CreateFromImage(stripes));
  const QString path = m_sandbox.Path("stripes.bmp");
  ASSERT_TRUE(dib.WriteFile(path));
  TestChildForm form(path, ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(form.ChildForm_Load());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // 40 x 30 doubles to 80 x 60, then grows by 50 to 130 x 110.
  QTest::mouseClick(form.Picture(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(form.Picture(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(form.ZoomSize(), QSize(130, 110));
  Drag(form, {10, 10}, {120, 100});
  // The tracked picture has the painted size, so a mouse position indexes it directly, without
  // scaling back.
  EXPECT_EQ(form.TrackedPicture().size(), QSize(130, 110));
  // Points inside blocks (a block is 32.5 painted pixels wide, 36.7 high).
  for (const QPoint at : {QPoint(16, 16), QPoint(64, 55), QPoint(115, 100), QPoint(90, 12)}) {
    SCOPED_TRACE(at.x());
    QTest::mouseMove(form.Picture(), at);
    // Multiplying first keeps the integer division exact enough: (64, 55) gives (19, 15), in block
    // (1, 1). 40 / 130 on its own would be 0.
    const QPoint pixel(at.x() * 40 / 130, at.y() * 30 / 110);
    const QColor shown = stripes.pixelColor(pixel);
    EXPECT_EQ(QColor(form.TrackedPicture().pixel(at)), shown);
    EXPECT_EQ(m_host.status[3],
              QStringLiteral("Color [A=255, R=%1, G=%2, B=%3]").arg(shown.red()).arg(shown.green()).arg(shown.blue()));
  }
  widgettest::GrabToPng(form, "image_window_tracked");
  form.UpdateZoomWindow(CChildFormZoom::ZOOMOUT);
  // 40 x 30 is the image's own size, not that of the zoomed window.
  EXPECT_EQ(form.TrackedPicture().size(), QSize(40, 30));
}

TEST_F(ImageWindows, PastedWindowsAreNumbered) {
  // The counter is static and shared by all forms in the process, so it is reset to make the
  // numbers independent of tests run earlier.
  ChildForm::m_ChildWndSequence = 0;
  // copy() gives the clipboard its own pixels, since the temporary picture is gone after this
  // statement.
  QApplication::clipboard()->setImage(GreyPicture(30, 20)->AsImage().copy());
  TestChildForm first(&m_host), second(&m_host);
  ASSERT_TRUE(first.ChildForm_Load());
  ASSERT_TRUE(second.ChildForm_Load());
  // The trailing blanks are part of the name; a comparison with trimmed text would fail.
  EXPECT_EQ(first.m_strFileName, "Child Form1          ");
  EXPECT_EQ(second.m_strFileName, "Child Form2          ");
  EXPECT_EQ(first.m_docType, ChildForm::CLIPBOARD);
  EXPECT_EQ(first.ZoomSize(), QSize(30, 20));
}

TEST_F(ImageWindows, AnUnsavedDeviceImageAsksBeforeItCloses) {
  // A failed ASSERT in here leaves only the lambda, and the calling test carries on.
  auto opened = [&](TestChildForm& form) {
    ASSERT_TRUE(form.OpenImageFromDevice(DeviceDocument(64, 48, m_sandbox.Path("dev.bmp")), m_sandbox.Path("dev.bmp")));
    form.show();
  };
  {
    TestChildForm form(&m_host);
    opened(form);
    EXPECT_TRUE(form.m_bIsOpenFromDevice);
    EXPECT_FALSE(form.m_bIsImageSaved);
    form.answers = {ChildForm::Answer::Cancel};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // Yes, then the save dialog cancelled: still open, nothing lost.
    form.answers = {ChildForm::Answer::Yes};
    EXPECT_FALSE(form.close());
    // Yes and index 3 with the name "scan": a binary TIFF "scan.tif".
    form.answers = {ChildForm::Answer::Yes};
    form.files = {{m_sandbox.Path("scan"), 3}};
    EXPECT_TRUE(form.close());
    QFile tiff(m_sandbox.Path("scan.tif"));
    ASSERT_TRUE(tiff.open(QIODevice::ReadOnly));
    const QByteArray bytes = tiff.readAll();
    TIMAGE back;
    // Size and format are set before UnformatImage decodes the bytes, so the check covers the
    // file's content and not just its name.
    back.m_nWidth = 64;
    back.m_nHeight = 48;
    back.m_nFormat = TIMAGE_FORMAT_TIFF_BINARY;
    back.m_pImageData->Copy(bytes.constData(), static_cast<unsigned>(bytes.size()));
    EXPECT_TRUE(back.UnformatImage());
  }
  {
    TestChildForm form(&m_host);
    opened(form);
    // No file name is queued here either: after No the window closes without needing one.
    form.answers = {ChildForm::Answer::No};
    EXPECT_TRUE(form.close());
  }
}

TEST_F(ImageWindows, SavesTheDeviceImageAsKimAndRefusesWhatThePictureCannotBe) {
  TestChildForm device(&m_host);
  ASSERT_TRUE(device.OpenImageFromDevice(DeviceDocument(64, 48, m_sandbox.Path("dev.bmp")), QString()));
  const QString kim = m_sandbox.Path("dev.kim");
  ASSERT_TRUE(device.SaveImageToDisk(kim, 0));
  CKim read;
  QFile file(kim);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_TRUE(read.ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
  // KIM must keep the grey values exactly, so the file read back is compared with the picture
  // still in the window.
  EXPECT_EQ(GreyBytes(read.AsImage()), GreyBytes(device.get_CurrentImage()));
  // After saving, the title is the full path, whereas loading a file shows its name alone.
  EXPECT_EQ(device.windowTitle(), kim);

  TestChildForm picture(GreyFile("p.bmp", 32, 32), ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(picture.ChildForm_Load());
  EXPECT_FALSE(picture.SaveImageInBMPAndJPEG(m_sandbox.Path("p.tif"), 1));
  // The refusal must not leave an empty or partial file behind.
  EXPECT_FALSE(QFileInfo::exists(m_sandbox.Path("p.tif")));
  // value(0) gives an empty string if no message came, so the test fails cleanly instead of
  // reading past the list.
  EXPECT_EQ(picture.messages.value(0), "The file format is not supported");
  for (const auto& [name, code] : {std::pair{"p2.bmp", 8}, std::pair{"p2.jpg", 6}, std::pair{"p2.kim", 0}}) {
    EXPECT_TRUE(picture.SaveImageInBMPAndJPEG(m_sandbox.Path(name), code)) << name;
    EXPECT_TRUE(QFileInfo(m_sandbox.Path(name)).size() > 8) << name;
  }
}

TEST_F(ImageWindows, TemporaryBarCodeFilesGoWithTheirWindow) {
  const QString temporary = GreyFile("code.tmp", 16, 16);
  const QString own = GreyFile("code.bmp", 16, 16);
  const QString ownTmp = GreyFile("mine.tmp", 16, 16);
  // Deletion needs both conditions, a .tmp name and the BARCODE type. The other two rows each meet
  // only one of them and must keep their file.
  for (const auto& [path, type] : {std::pair{temporary, ChildForm::BARCODE}, std::pair{own, ChildForm::BARCODE},
                                   std::pair{ownTmp, ChildForm::BITMAP}}) {
    TestChildForm form(path, type, &m_host);
    ASSERT_TRUE(form.ChildForm_Load());
    EXPECT_TRUE(form.close());
  }
  EXPECT_FALSE(QFileInfo::exists(temporary));
  EXPECT_TRUE(QFileInfo::exists(own));
  EXPECT_TRUE(QFileInfo::exists(ownTmp));
  // Each window also takes its own entry off the host's list when it closes.
  EXPECT_TRUE(m_host.entries.isEmpty());
}

TEST_F(ImageWindows, ActivationSetsTheImageCommands) {
  TestChildForm form(GreyFile("a.bmp", 16, 16), ChildForm::BITMAP, &m_host);
  ASSERT_TRUE(form.ChildForm_Load());
  form.ChildForm_Activated();
  EXPECT_TRUE(m_host.commandsEnabled);
  EXPECT_TRUE(m_host.entryChecked);
  EXPECT_EQ(m_host.status[4], "Zoom:100%");
  form.ChildForm_Deactivate();
  EXPECT_FALSE(m_host.commandsEnabled);
  // The zoom panel is overwritten with a single blank, not an empty text.
  EXPECT_EQ(m_host.status[4], " ");
  // Outside the Scan Data module the commands stay as they are.
  form.ChildForm_Activated();
  // Changed only after the second activation has turned the commands on, so a value that is still
  // true shows that deactivating did not touch it.
  m_host.scanModule = false;
  form.ChildForm_Deactivate();
  EXPECT_TRUE(m_host.commandsEnabled);
}

TEST_F(ImageWindows, InTheDocumentArea) {
  QMdiArea area;
  area.resize(800, 600);
  // Created with new because the sub-window that addSubWindow returns takes ownership of it.
  auto* form = new TestChildForm(GreyFile("m.bmp", 320, 240), ChildForm::BITMAP, &m_host);
  QMdiSubWindow* frame = area.addSubWindow(form);
  area.show();
  frame->show();
  ASSERT_TRUE(form->ChildForm_Load());
  form->UpdateZoomWindow(CChildFormZoom::ZOOMIN);
  EXPECT_EQ(form->Picture()->size(), QSize(370, 290));
  QTest::mousePress(form->Picture(), Qt::LeftButton, {}, {40, 40});
  QTest::mouseMove(form->Picture(), {200, 150});
  // Grabbed between press and release, while the drag is still under way.
  widgettest::GrabToPng(area, "image_window_in_area");
  QTest::mouseRelease(form->Picture(), Qt::LeftButton, {}, {200, 150});
}

TEST_F(ImageWindows, AuxiliaryWindowZoomsAndSaves) {
  FormImageAux aux;
  const QString path = GreyFile("aux.bmp", 100, 80);
  ASSERT_TRUE(aux.ShowImage(path, CImageProcessing::IMAGE_8BIT_BMP_OPEN));
  // The auxiliary window shows the full path, unlike a document window, which shows only the file
  // name after loading.
  EXPECT_EQ(aux.windowTitle(), path);
  EXPECT_TRUE(aux.m_bIsImageSaved);
  aux.ImageZoomIn();
  // The steps lead to fixed sizes that do not keep the picture's shape: 100 x 80 is 5:4, while 800
  // x 600 and 640 x 480 are 4:3.
  EXPECT_EQ(aux.PictureSize(), QSize(800, 600));
  aux.ImageZoomOut();
  EXPECT_EQ(aux.PictureSize(), QSize(640, 480));
  QString error;
  EXPECT_TRUE(aux.SaveImageInBMPAndJPEG(m_sandbox.Path("aux.kim"), 0, &error));
  // This window reports the refusal through the error argument, not through a message.
  EXPECT_FALSE(aux.SaveImageInBMPAndJPEG(m_sandbox.Path("aux.tif"), 2, &error));
  EXPECT_EQ(error, "The file format is not supported");
  EXPECT_FALSE(aux.SaveImageToDisk(m_sandbox.Path("aux2.tif"), 2, &error));  // no device image
  widgettest::GrabToPng(aux, "image_aux_window");
}

}  // namespace
