// The newer platform's application download: its five-step dialog driven by the transfer's progress, and the download
// of a file into the simulated imager through the facade, with the real outcome returned.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/event_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/winutil/win_util.h"
#include "model/device_link.h"
#include "model/firmware_prompts.h"
#include "model/progress_reporter.h"
#include "model/scripted_device_link.h"
#include "model/vantor_device.h"
#include "services/application_settings.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/firmware_test_image.h"
#include "tests/devsim/personalities.h"

// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace beside
// QString; inside the unnamed namespace it would not be found.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Gives nullptr when there is no dialog and also when the dialog is of another type. The device
// owns the object, so the pointer is good only until the transfer ends.
RecordingProgressReporter* dialog(VantorDevice& d) {
  return dynamic_cast<RecordingProgressReporter*>(d.m_pDownloadPrgBar.get());
}

// Calls ReportProgress by hand, with no file and no link, which is why the file size is set
// directly on the device.
TEST(VantorDeviceDownloadDialog, FollowsTheTransferAndWarnsOnceEveryByteIsSent) {
  VantorDevice device;
  device.m_FirmWareFileSize = 1000;
  QStringList messages;
  FirmwarePrompts prompts;
  // The lambda refers to the local list, so the prompts are replaced by empty ones at the end of
  // the test, before the list goes away.
  prompts.showMessage = [&](const QString& text) { messages << text; };
  FirmwarePrompts::Install(prompts);

  device.ReportProgress(TRANSFER_APPLICATION_CODE, EVENT_SUB_PHASE_0, 0, 0, 0);
  EXPECT_EQ(dialog(device), nullptr) << "nothing before the transfer begins";
  device.ReportProgress(TRANSFER_APPLICATION_CODE, EVENT_TRANSFER_BEGINS, 0, 0, TRANSFER_TOTAL_UNKNOWN);
  RecordingProgressReporter* d = dialog(device);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Title(), "Downloading firmware...");
  ASSERT_EQ(d->Steps().size(), 5);
  EXPECT_EQ(d->Steps()[0].text, "Verifying Integrity of Firmware File");
  EXPECT_EQ(d->Steps()[1].text, "Verifying Compatibility of Connected Device");
  // The 1000 comes from m_FirmWareFileSize; the begin event itself was sent with an unknown total.
  EXPECT_EQ(d->Steps()[2].text, "Writing Firmware File to Device (1000) Bytes");
  EXPECT_EQ(d->Steps()[3].text, "Waiting For Device To Flash Firmware File");
  EXPECT_FALSE(d->Steps()[4].visible);
  EXPECT_TRUE(d->IsShown());
  EXPECT_EQ(d->Maximum(), 200);
  EXPECT_EQ(d->Pos(), 10) << "one step done";

  struct Step {
    int type, event, delta, sent, total;
    int highlighted;  // -1: none new
    int pos;
  };
  // The rows build on each other, so their order matters. The bar stands at 10 after the begin
  // event, sub-phase 2 takes it to 20 and the 400 new bytes to 30. A report without new bytes
  // leaves it alone, and so does one for another transfer type, although that one claims 400 bytes
  // more.
  const Step steps[] = {
      {TRANSFER_APPLICATION_CODE, EVENT_SUB_PHASE_0, 0, 0, 0, 0, 10},
      {TRANSFER_APPLICATION_CODE, EVENT_SUB_PHASE_1, 0, 0, 0, 1, 10},
      {TRANSFER_APPLICATION_CODE, EVENT_SUB_PHASE_2, 0, 0, 0, 2, 20},
      {TRANSFER_APPLICATION_CODE, EVENT_PROGRESS, 0, 0, 1000, -1, 20},
      {TRANSFER_APPLICATION_CODE, EVENT_PROGRESS, 400, 400, 1000, -1, 30},
      {TRANSFER_IMAGE_RECEIVED, EVENT_PROGRESS, 400, 800, 1000, -1, 30},
      {TRANSFER_APPLICATION_CODE, EVENT_SUB_PHASE_3, 0, 0, 0, 3, 30},
  };
  for (const Step& s : steps) {
    // Counting the highlights, and not just looking at the last one, also catches an event that
    // should have highlighted a step but did not.
    const int before = static_cast<int>(d->Highlights().size());
    EXPECT_EQ(device.ReportProgress(s.type, s.event, s.delta, s.sent, s.total), 1);
    if (s.highlighted >= 0) {
      ASSERT_EQ(d->Highlights().size(), before + 1) << s.event;
      EXPECT_EQ(d->Highlights().last(), s.highlighted);
    }
    EXPECT_EQ(d->Pos(), s.pos) << s.event;
  }
  EXPECT_TRUE(d->BarVisible());

  // The last 600 bytes make 1000 of 1000, so this single report must hide the bar, show the bold
  // warning and highlight step 3.
  device.ReportProgress(TRANSFER_APPLICATION_CODE, EVENT_PROGRESS, 600, 1000, 1000);
  EXPECT_FALSE(d->BarVisible());
  EXPECT_TRUE(d->Steps()[4].visible);
  EXPECT_TRUE(d->Steps()[4].bold);
  EXPECT_EQ(d->Steps()[4].text, "DO NOT POWER CYCLE DEVICE!");
  EXPECT_EQ(d->Highlights().last(), 3);
  EXPECT_TRUE(messages.isEmpty());

  // ReportProgress has no case for this event, so it reaches the default branch, which shows the
  // message while the dialog is still open.
  device.ReportProgress(TRANSFER_APPLICATION_CODE, EVENT_ACTIVITY_BEGINS, 0, 0, 0);
  EXPECT_EQ(messages, QStringList{"Finished"});
  // This destroys the reporter, so `d` must not be used afterwards; the check asks the device
  // again.
  device.ReportProgress(TRANSFER_APPLICATION_CODE, EVENT_TRANSFER_ENDS, 0, 1000, 1000);
  EXPECT_EQ(dialog(device), nullptr) << "closed and gone";
  FirmwarePrompts::Install({});
}

// Forwards the download's progress to the device model, as the program's callback object does.
class ForwardingHandler : public XEventHandler {
 public:
  // Keeps a reference, so the device must be declared before the handler and outlive it.
  explicit ForwardingHandler(VantorDevice& device) : m_device(device) {}
  int UpdateProgress(int type, int event, int delta, int position, int total) override {
    const int r = m_device.ReportProgress(type, event, delta, position, total);
    // The dialog is gone by the time FlashFirmWareFile returns, so the warning can only be seen
    // from inside the transfer, right after each report.
    if (RecordingProgressReporter* d = dialog(m_device); d && d->Steps().size() == 5 && d->Steps()[4].visible)
      warned = true;
    return r;
  }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int, void*, int) override { return 1; }
  // Once set it stays set, so a test can read it after the download is over.
  bool warned = false;

 private:
  VantorDevice& m_device;
};

// The application goes out through the model's own link, whose outcome and account are the download's.
TEST(VantorDeviceDownload, WritesThroughTheModelsLink) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("app.bin")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(100, 'x'));
  // Closed before the download so that all 100 bytes are on disk when FlashFirmWareFile opens the
  // file by name.
  file.close();
  ScriptedDeviceLink link;
  VantorDevice device(&link);
  // Both outcomes are tried because the return value and the text must come from the link
  // unchanged, whether it accepts or refuses the image.
  for (const bool written : {true, false}) {
    link.log.clear();
    link.applicationWritten = written;
    link.applicationResult = written ? QStringLiteral("stored") : QStringLiteral("refused");
    QString result;
    EXPECT_EQ(device.FlashFirmWareFile(result, file.fileName(), 6, true, false), written);
    EXPECT_EQ(result, link.applicationResult);
    EXPECT_EQ(link.log, QStringList{QStringLiteral("application:100|0")});
  }
}

// Runs the whole path against a simulated device: the file is read, sent through the shared device
// handler, and its progress comes back through ForwardingHandler into the dialog.
TEST(VantorDeviceDownload, ReturnsTheRealOutcomeOfTheDownload) {
  ClearAbortFlag();
  auto imager = std::make_shared<devsim::NewerImager>();
  devsim::DeviceSimulator sim(imager->DefaultLine());
  sim.SetPersonality(imager);
  VantorDevice device;
  ForwardingHandler handler(device);
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  ASSERT_EQ(h->InitializeDeviceSession(), 1);
  ASSERT_EQ(h->ProgressUpdateHandler(&handler), 1);
  // The rate search: a probe at a wrong rate gets a garbled NAK back, and the one at the right rate may take as long as
  // a loaded machine keeps the device's thread waiting.
  sim.SetNoiseAnswer({0x15});
  // This session names no port and serves only to set the byte timeout, so that the longer wait is
  // in place before the identifying open below.
  ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
  ASSERT_EQ(h->SetByteTimeout(2000), 1);
  ASSERT_EQ(h->CloseReaderSession(), 1);
  // Widened one char at a time, which is right only while the path is plain ASCII.
  const std::u16string port(sim.SlavePath().begin(), sim.SlavePath().end());
  int baud = 0;
  ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, port.c_str(), 0, "8N1", nullptr, true, true, &baud), 1);

  QTemporaryDir dir;
  // The file is closed when the lambda returns. Used as an argument, it therefore finishes writing
  // before FlashFirmWareFile starts to read.
  const auto write = [&](const devsim::Bytes& image, const QString& name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    return f.fileName();
  };
  devsim::AppImageLayout layout;
  // The simulated device accepts type 5; the later change to type 7, with the rest of the layout
  // kept, is what makes the second image unfit.
  layout.deviceTypes = {5};
  layout.tags = {"CORDED"};
  layout.bodyBytes = 20000;
  const devsim::Bytes image = devsim::MakeApplicationImage(layout);
  devsim::FirmwareSetup setup;
  setup.expectedImage = image;
  imager->Firmware().Configure(setup);

  QString result;
  EXPECT_TRUE(device.FlashFirmWareFile(result, write(image, "app.bin"), 6, true, true)) << result.toStdString();
  EXPECT_EQ(device.m_FirmWareFileSize, static_cast<int>(image.size()));
  EXPECT_TRUE(result.startsWith("Successfully flashed")) << result.toStdString();
  EXPECT_TRUE(handler.warned) << "the warning stood while the device stored the image";
  EXPECT_EQ(dialog(device), nullptr);

  // An image for another kind of device is refused: false, and the reason in the text.
  layout.deviceTypes = {7};
  EXPECT_FALSE(
      device.FlashFirmWareFile(result, write(devsim::MakeApplicationImage(layout), "other.bin"), 6, true, true));
  EXPECT_FALSE(result.isEmpty());
  EXPECT_FALSE(result.startsWith("Successfully")) << result.toStdString();

  // This one fails when the file is opened, before the link is asked for anything, so the text is
  // the one FlashFirmWareFile builds itself.
  EXPECT_FALSE(device.FlashFirmWareFile(result, dir.filePath("missing.bin"), 6, true, true));
  EXPECT_TRUE(result.startsWith("Failed to flash ")) << result.toStdString();

  EXPECT_EQ(h->CloseReaderSession(), 1);
  // Done while `handler` still exists, because the shared instance was given its address.
  CDeviceHandler::CloseInstance();
}

// A device that answers the probe or not; nothing else is asked of it here.
class ProbeLink : public DeviceLink {
 public:
  explicit ProbeLink(bool connected) : m_connected(connected) {}
  bool OpenAndIdentify(const QString&, int, const QByteArray&, int*) override { return false; }
  void CloseReaderSession() override {}
  void CloseDevice() override {}
  // The answer is fixed when the link is made, so the test uses two links, one for an absent
  // device and one for a present device.
  bool IsDeviceConnected() override { return m_connected; }
  std::optional<QByteArray> QueryMenu(const QByteArray&) override { return std::nullopt; }
  Answer SendMenuCommand(const QByteArray&, bool, bool) override { return {}; }
  void WaitAndPurgeInput(int) override {}
  void RequestImageSensorSize() override {}
  void Pause(int) override {}

 private:
  bool m_connected;
};

// Takes the place of the file dialog: it gives the same answer on each call, with nullopt for a
// cancel, and records what it was asked.
class FixedChooser : public OpenFileChooser {
 public:
  explicit FixedChooser(std::optional<QString> file) : m_file(std::move(file)) {}
  std::optional<QString> ChooseFile(const QString& startFolder, const QString& filter, int filterIndex) override {
    // One entry reads like "<folder>/start/|Binary Files (*.BIN)|*.bin|All files (*.*)|*.*|1". The
    // filter has bars of its own, so the entry is compared whole and not split.
    asked << startFolder + u'|' + filter + u'|' + QString::number(filterIndex);
    return m_file;
  }
  QStringList asked;

 private:
  std::optional<QString> m_file;
};

TEST(FirmwareChoice, EachClassAsksWithItsFilterAndKeepsTheFolder) {
  QTemporaryDir dir;
  // Both settings files are pointed into the temporary folder before the first setting is written,
  // so the test leaves the user's own settings alone.
  qputenv("IMVARA_SYSTEM_SETTINGS", dir.filePath("system.ini").toUtf8());
  qputenv("IMVARA_USER_SETTINGS", dir.filePath("user.ini").toUtf8());
  const QString key = QStringLiteral("Download\\LastFirmwarePath");
  CApplicationSettings::WriteSetting(key, dir.path() + "/start/");

  ProbeLink absent(false);
  Device offline(&absent);
  QString result, file;
  bool reconnect = false;
  // The probe answers false, so the load must stop with the refusal text. The test has not
  // installed a chooser at this point.
  EXPECT_FALSE(offline.OnLoadFirmware(result, file, 6, reconnect, false, false));
  EXPECT_EQ(result, "No Device Detected. Cancelling Firmware Load.");

  ProbeLink present(true);
  struct Case {
    std::unique_ptr<Device> device;
    const char* filter;
  };
  // The two classes share one link and differ here in the filter they must ask with: .hex for the
  // base class, .bin for the derived one.
  Case cases[] = {{std::make_unique<Device>(&present), "Binary Files (*.HEX)|*.hex|All files (*.*)|*.*"},
                  {std::make_unique<VantorDevice>(&present), "Binary Files (*.BIN)|*.bin|All files (*.*)|*.*"}};
  for (Case& c : cases) {
    // The file is never created; the choice is passed on as it is. The class name in the path
    // gives each case its own folder, so the stored setting shows which choice wrote it.
    const QString chosen = dir.filePath(QString("fw/%1/app.bin").arg(c.device->ClassName()));
    // Held here as well as in the prompts, so that `asked` can be read after the call.
    auto chooser = std::make_shared<FixedChooser>(chosen);
    FirmwarePrompts prompts;
    prompts.fileChooser = chooser;
    FirmwarePrompts::Install(prompts);
    const QString current = QDir::currentPath();
    reconnect = false;
    ASSERT_TRUE(c.device->OnLoadFirmware(result, file, 6, reconnect, false, false)) << c.filter;
    EXPECT_TRUE(reconnect);
    EXPECT_EQ(file, chosen);
    EXPECT_EQ(chooser->asked, QStringList{dir.path() + "/start/|" + c.filter + "|1"});
    EXPECT_EQ(CApplicationSettings::ReadSetting(key, ""), QFileInfo(chosen).absolutePath() + "/");
    EXPECT_EQ(QDir::currentPath(), current);
    // Puts the start folder back, because the cancel check below and the next case both expect it.
    CApplicationSettings::WriteSetting(key, dir.path() + "/start/");

    // Cancel: no file, nothing stored.
    prompts.fileChooser = std::make_shared<FixedChooser>(std::nullopt);
    FirmwarePrompts::Install(prompts);
    // It still holds the earlier choice; without this the check for an empty name after a cancel
    // would fail.
    file.clear();
    EXPECT_FALSE(c.device->OnLoadFirmware(result, file, 6, reconnect, false, false));
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(CApplicationSettings::ReadSetting(key, ""), dir.path() + "/start/");
  }
  FirmwarePrompts::Install({});
}

}  // namespace
