// The firmware download window, its file-dialog extender and the companion-file reader, on the offscreen platform and
// against the simulated newer imager through the facade.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "devicelink/handler/device_handler.h"
#include "devicelink/winutil/win_util.h"
#include "model/dcf/configuration_file_info.h"
#include "model/device.h"
#include "model/firmware_prompts.h"
#include "model/scripted_device_link.h"
#include "model/vantor_device.h"
#include "services/application_settings.h"
#include "services/device_work_gate.h"
#include "terminal/firmware_file_chooser.h"
#include "terminal/firmware_information_extractor.h"
#include "terminal/frm_download.h"
#include "terminal/open_firmware_file_dialog.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/firmware_test_image.h"
#include "tests/devsim/personalities.h"
#include "tests/qtsupport/widget_test_support.h"

// Lets the test framework print a QString as readable text when a comparison fails. It is found
// through the argument's type, so it must stay in the global namespace beside QString and not move
// into the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Creates the folder as well, so tests can name nested paths. The assertion needs a void function
// and leaves only this one, so the calling test goes on after a failure. The file is flushed and
// closed when f goes out of scope, before the caller reads it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Settings of their own for every test: the data set of the source tree as the installation.
class Settings : public ::testing::Test {
 protected:
  // Both settings paths lead into a temporary folder, so a test neither reads nor changes the
  // user's own settings. The application home comes from IMVARA_SOURCE_DIR, which has to be set
  // for the data set to be found; unset, it would turn into "/data".
  void SetUp() override {
    ASSERT_TRUE(m_settings.isValid());
    writeFile(m_settings.filePath("system.ini"), "ApplicationHome=\"" + qgetenv("IMVARA_SOURCE_DIR") +
                                                     "/data\"\n[Preferences]\nCommPort=\"/dev/ttyS0\"\n");
    qputenv("IMVARA_SYSTEM_SETTINGS", m_settings.filePath("system.ini").toUtf8());
    qputenv("IMVARA_USER_SETTINGS", m_settings.filePath("user.ini").toUtf8());
  }
  // Replaces the installed prompts with empty ones, so a chooser from one test does not answer in
  // the next.
  void TearDown() override { FirmwarePrompts::Install({}); }

  QTemporaryDir m_settings;
  QTemporaryDir m_dir;
};

using CompanionFile = Settings;

TEST_F(CompanionFile, GivesEachFieldFromItsFirstLine) {
  const QString doc = m_dir.filePath("app.DOC");
  // Labels match without regard to case and values are trimmed. Of the two revision lines the
  // first wins, giving "5.12", and a line without a label is passed over. The missing date reads
  // as nullopt, not as an empty string.
  writeFile(doc,
            "GENERAL DESCRIPTION: Imager application\r\n"
            "Product Name:   Scanner X  \r\n"
            "Sw Rev: 5.12\r\n"
            "SW REV: second one\r\n"
            "short\r\n");
  const CFirmWareInformationExtractor info(doc);
  EXPECT_EQ(info.GetDescription(), "Imager application");
  EXPECT_EQ(info.GetProduct(), "Scanner X");
  EXPECT_EQ(info.GetRevision(), "5.12");
  EXPECT_EQ(info.GetDate(), std::nullopt);
  EXPECT_EQ(CFirmWareInformationExtractor(m_dir.filePath("none.DOC")).GetProduct(), std::nullopt);

  // A byte-order mark says the encoding.
  const QString wide = m_dir.filePath("wide.DOC");
  // The bytes FF FE announce little-endian UTF-16, so each ASCII character follows as its own byte
  // and then a zero.
  QByteArray utf16("\xff\xfe", 2);
  for (const QChar c : QStringLiteral("DATE: 2026-03-14\r\n")) {
    utf16.append(static_cast<char>(c.unicode()));
    utf16.append('\0');
  }
  writeFile(wide, utf16);
  EXPECT_EQ(CFirmWareInformationExtractor(wide).GetDate(), "2026-03-14");

  // Only the part after the last point of the file name is replaced, so "app.v2" survives. In the
  // second path the point belongs to the folder, so the extension is simply added.
  EXPECT_EQ(CFirmWareInformationExtractor::CompanionFile("/fw/app.v2.bin"), "/fw/app.v2.DOC");
  EXPECT_EQ(CFirmWareInformationExtractor::CompanionFile("/fw.d/app"), "/fw.d/app.DOC");
}

// Records messages instead of showing them.
class TestExtender : public COpenFirmWareFileDialog {
 public:
  using COpenFirmWareFileDialog::COpenFirmWareFileDialog;
  QStringList messages;

 protected:
  void ShowMessage(const QString& text, bool) override { messages << text; }
};

using Extender = Settings;

TEST_F(Extender, FirmwareFieldsFollowTheHighlightedFile) {
  writeFile(m_dir.filePath("app.bin"), "x");
  writeFile(m_dir.filePath("app.DOC"),
            "General Description: VX application\nProduct Name:   Scanner X  \nSW Rev: 5.12\nDate: 2026-03-14\n");
  writeFile(m_dir.filePath("nodate.bin"), "x");
  writeFile(m_dir.filePath("nodate.DOC"), "PRODUCT NAME: Other\n");
  writeFile(m_dir.filePath("bare.bin"), "x");
  writeFile(m_dir.filePath("APP.BIN"), "x");
  writeFile(m_dir.filePath("APP.DOC"), "PRODUCT NAME: Upper\n");

  QFileDialog dialog(nullptr, QString(), m_dir.path());
  // Qt's own dialog is required because the test reaches into its child widgets, such as the file
  // name box, which a native dialog does not offer.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.selectFile(m_dir.filePath("app.bin"));
  TestExtender extender;
  extender.Attach(&dialog);
  // A ".bin" name already chosen shows its fields at once.
  EXPECT_EQ(extender.DescriptionBox()->text(), "VX application");
  EXPECT_EQ(extender.ProductBox()->text(), "Scanner X");
  EXPECT_EQ(extender.RevisionBox()->text(), "5.12");
  EXPECT_EQ(extender.DateBox()->text(), "2026-03-14");
  dialog.resize(640, 480);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  widgettest::GrabToPng(dialog, "firmware_file_dialog");

  struct Case {
    const char* file;
    const char* product;
    const char* date;
  };
  // The rows run in order on one extender, so each also checks that the previous file's values are
  // gone: "nodate.bin" must clear the date left by "app.bin". "APP.BIN" shows nothing even though
  // "APP.DOC" lies beside it.
  const Case cases[] = {
      {"nodate.bin", "Other", ""},
      {"bare.bin", "", ""},
      {"APP.BIN", "", ""},  // the extension is compared case-sensitively
      {"app.bin", "Scanner X", "2026-03-14"},
  };
  for (const Case& c : cases) {
    extender.OnNameChanged(m_dir.filePath(c.file));
    EXPECT_EQ(extender.ProductBox()->text(), c.product) << c.file;
    EXPECT_EQ(extender.DateBox()->text(), c.date) << c.file;
  }
  // The name box counts like the highlight.
  dialog.findChild<QLineEdit*>("fileNameEdit")->setText("nodate.bin");
  EXPECT_EQ(extender.ProductBox()->text(), "Other");
  EXPECT_TRUE(extender.messages.isEmpty());
}

TEST_F(Extender, ConfigurationModeShowsTheDescriptionOfADcfFile) {
  writeFile(m_dir.filePath("bench.dcf"), ConfigurationFileInfo("Bench unit\r\nline two").Serialize());
  writeFile(m_dir.filePath("text.dcf"), "not a configuration");
  QFileDialog dialog(nullptr, QString(), m_dir.path());
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The argument switches the extender to configuration files, with a description box in place of
  // the firmware fields.
  TestExtender extender(true);
  extender.Attach(&dialog);
  extender.OnNameChanged(m_dir.filePath("bench.dcf"));
  // The file holds a carriage return and line feed, but the text box gives each line break back as
  // a single line feed.
  EXPECT_EQ(extender.ConfigurationDescriptionBox()->toPlainText(), "Bench unit\nline two");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  widgettest::GrabToPng(dialog, "configuration_file_dialog");

  extender.OnNameChanged(m_dir.filePath("text.dcf"));
  // The description of the previous file must not stay beside a file that could not be read.
  EXPECT_TRUE(extender.ConfigurationDescriptionBox()->toPlainText().isEmpty());
  ASSERT_EQ(extender.messages.size(), 1);
  EXPECT_EQ(extender.messages[0],
            "Unable to extract the description for configuration file.\r\nThe file may be corrupt or an incompatible "
            "version");
}

// Records messages and events instead of showing boxes.
class TestDownload : public frmDownload {
 public:
  // The lambda checks the sender of each event and collects the codes in order, so tests can
  // compare whole sequences.
  explicit TestDownload(DeviceLink* link = nullptr) : frmDownload(nullptr, link) {
    connect(this, &frmDownload::DownloadEvent, [this](QObject* sender, int code) {
      EXPECT_EQ(sender, this);
      events << code;
    });
  }
  QStringList messages;
  QList<int> events;

 protected:
  // Title and text are joined with a bar, which is why the expected messages begin with "Imvara|".
  void ShowMessage(const QString& text, const QString& title) override { messages << title + u'|' + text; }
};

// Answers the firmware file dialog with a fixed file and counts how often it was asked.
class FixedChooser : public OpenFileChooser {
 public:
  explicit FixedChooser(QString file) : m_file(std::move(file)) {}
  // An empty file name stands for a cancelled dialog and comes back as nullopt. The filter index
  // is checked on each call; the filter itself is kept for the test to compare.
  std::optional<QString> ChooseFile(const QString&, const QString& filter, int filterIndex) override {
    ++asked;
    lastFilter = filter;
    EXPECT_EQ(filterIndex, 1);
    return m_file.isEmpty() ? std::nullopt : std::optional<QString>(m_file);
  }
  int asked = 0;
  QString lastFilter;

 private:
  QString m_file;
};

// Answers a product choice with -1, which is no index of the list, so no test is held up by a
// selection box.
class CancelChooser : public DeviceChooser {
 public:
  int Choose(const QStringList&) override { return -1; }
  void ShowMessage(const QString&) override {}
};

class Download : public Settings {
 protected:
  // The settings paths are in place before the handler is set up. The chooser is registered by
  // address, so it must be taken back before the fixture is destroyed.
  void SetUp() override {
    Settings::SetUp();
    ClearAbortFlag();
    h = CDeviceHandler::GetInstance();
    ASSERT_EQ(h->InitializeDeviceSession(), 1);
    DeviceName::SetDefaultChooser(&m_cancel);
  }
  void TearDown() override {
    // Tests that never call Connect have no session, and closing is expected to return 1 only
    // where one is open.
    if (h->IsSessionOpen()) {
      EXPECT_EQ(h->CloseReaderSession(), 1);
    }
    CDeviceHandler::CloseInstance();
    DeviceName::SetDefaultChooser(nullptr);
    Settings::TearDown();
  }
  // Starts the simulated imager and opens a session to it by searching for the rate. Tests that
  // need a missing device create their window without calling this, or before it.
  void Connect() {
    imager = std::make_shared<devsim::NewerImager>();
    sim = std::make_unique<devsim::DeviceSimulator>(imager->DefaultLine());
    sim->SetPersonality(imager);
    // The rate search: a probe at a wrong rate gets a garbled NAK back, and the one at the right rate may take as long
    // as a loaded machine keeps the device's thread waiting.
    sim->SetNoiseAnswer({0x15});
    // The byte timeout is set in a session opened without a port and closed again, so it is
    // already in force when the search below opens the real one.
    ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
    ASSERT_EQ(h->SetByteTimeout(2000), 1);
    ASSERT_EQ(h->CloseReaderSession(), 1);
    // Copies the path character by character into UTF-16, which is correct for ASCII paths.
    const std::u16string port(sim->SlavePath().begin(), sim->SlavePath().end());
    int baud = 0;
    ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, port.c_str(), 0, "8N1", nullptr, true, true, &baud), 1);
  }
  // The prompts share ownership of the chooser, so a test that wants its counts afterwards keeps a
  // pointer of its own.
  void Install(std::shared_ptr<FixedChooser> chooser) {
    FirmwarePrompts prompts;
    prompts.fileChooser = std::move(chooser);
    FirmwarePrompts::Install(prompts);
  }

  CDeviceHandler* h = nullptr;
  CancelChooser m_cancel;
  std::shared_ptr<devsim::NewerImager> imager;
  std::unique_ptr<devsim::DeviceSimulator> sim;
};

TEST_F(Download, ClosingKeepsTheFirmwareFolder) {
  const QString folder = m_dir.filePath("fw");
  QDir().mkpath(folder);
  const QString key = "Download\\LastFirmwarePath";
  struct Case {
    QString box;
    QString stored;
  };
  // A file path is trimmed and cut to its folder with the closing slash, while an existing folder
  // is stored as it stands. The last row depends on the one before it, because an empty box must
  // leave that value in the settings.
  const Case cases[] = {
      {" " + folder + "/app.bin ", folder + "/"},
      {folder, folder},
      {"", folder},  // nothing stored: the last value stays
  };
  for (const Case& c : cases) {
    TestDownload window;
    window.FilePathBox()->setText(c.box);
    window.close();
    EXPECT_EQ(CApplicationSettings::ReadSetting(key, "none"), c.stored) << c.box.toStdString();
  }
}

TEST_F(Download, ButtonsSayWhatIsMissingBeforeAnythingIsWritten) {
  // The chooser would cancel if it were asked.
  Install(std::make_shared<FixedChooser>(QString()));
  {
    TestDownload window;
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnDWToRAM"), Qt::LeftButton);
    EXPECT_EQ(window.messages, QStringList{"Imvara|Device not connected. Please reconnect the device."});
    window.messages.clear();
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnQueryDevFWRev"), Qt::LeftButton);
    EXPECT_EQ(window.messages, QStringList{"Imvara|Device not connected. Please reconnect the device."});

    // Nor is a product offered to choose from: no file dialog, both events still raised. Each of the three tells the
    // main window that no device answers.
    window.messages.clear();
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnBrowse"), Qt::LeftButton);
    EXPECT_EQ(window.messages, QStringList{"Imvara|Device not connected. Please reconnect the device."});
    // The two clicks before gave one missing-device event each. Browse adds three: its own
    // missing-device event lies between the on and off events, so off is raised even when the
    // attempt fails.
    EXPECT_EQ(window.events,
              (QList<int>{frmDownload::EV_DEVICE_MISSING, frmDownload::EV_DEVICE_MISSING, frmDownload::EV_BROWSE_ON,
                          frmDownload::EV_DEVICE_MISSING, frmDownload::EV_BROWSE_OFF}));
  }
  // The first window ends with its scope before the device appears, so the second one starts with
  // a connected device and no events.
  Connect();
  TestDownload window;
  // With a device present the check moves on to the file: an empty box and a path that does not
  // exist give different messages, and neither raises an event.
  for (const char* button : {"m_btnDWToRAM", "m_btnDwnToDev"}) {
    window.messages.clear();
    QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
    EXPECT_EQ(window.messages, QStringList{"Imvara|File not Selected."}) << button;
  }
  window.messages.clear();
  window.FilePathBox()->setText(m_dir.filePath("nope.bin"));
  QTest::mouseClick(window.findChild<QPushButton*>("m_btnDWToRAM"), Qt::LeftButton);
  EXPECT_EQ(window.messages, QStringList{"Imvara|" + m_dir.filePath("nope.bin") + " file does not exists."});
  EXPECT_TRUE(window.events.isEmpty());
}

TEST_F(Download, QueriesTheRevisionChoosesTheClassAndDownloads) {
  Connect();
  devsim::AppImageLayout layout;
  layout.deviceTypes = {5};
  layout.tags = {"CORDED"};
  const devsim::Bytes image = devsim::MakeApplicationImage(layout);
  devsim::FirmwareSetup setup;
  // The simulated imager is told to expect exactly the bytes written to the file below, so the
  // download is measured against the same image.
  setup.expectedImage = image;
  imager->Firmware().Configure(setup);
  const QString file = m_dir.filePath("fw/app.bin");
  writeFile(file, QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
  auto chooser = std::make_shared<FixedChooser>(file);
  Install(chooser);

  TestDownload window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(window.findChild<QPushButton*>("m_btnQueryDevFWRev"), Qt::LeftButton);
  EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("\n").toStdString();
  EXPECT_EQ(window.findChild<QLineEdit*>("m_tbProduct")->text(), "VX5600");
  EXPECT_FALSE(window.findChild<QLineEdit*>("m_tbRevision")->text().isEmpty());
  EXPECT_FALSE(window.findChild<QLineEdit*>("m_tbDate")->text().isEmpty());

  QTest::mouseClick(window.findChild<QPushButton*>("m_btnBrowse"), Qt::LeftButton);
  EXPECT_EQ(chooser->asked, 1);
  EXPECT_EQ(chooser->lastFilter, "Binary Files (*.BIN)|*.bin|All files (*.*)|*.*");
  // Asserted because the static_cast at the end of the test relies on the device really being of
  // this type.
  ASSERT_NE(dynamic_cast<VantorDevice*>(window.get_Device()), nullptr);
  EXPECT_EQ(window.get_Device()->GetDeviceName().GetProdIDString(), "VX5600");
  EXPECT_EQ(window.FilePathBox()->text(), file);
  // Choosing a file stores its folder at once; the window has not been closed yet.
  EXPECT_EQ(CApplicationSettings::ReadSetting("Download\\LastFirmwarePath", ""), m_dir.filePath("fw") + "/");
  EXPECT_EQ(window.events, (QList<int>{frmDownload::EV_BROWSE_ON, frmDownload::EV_BROWSE_OFF}));
  widgettest::GrabToPng(window, "frm_download");

  window.events.clear();
  QTest::mouseClick(window.findChild<QPushButton*>("m_btnDWToRAM"), Qt::LeftButton);
  ASSERT_EQ(window.messages.size(), 1);
  EXPECT_TRUE(window.messages[0].startsWith("Imvara|Successfully flashed")) << window.messages[0].toStdString();
  EXPECT_EQ(window.events, QList<int>{frmDownload::EV_RECONNECTDEVICE});
  // The size recorded by the device object must equal the image's byte count, which shows that the
  // whole file was taken.
  EXPECT_EQ(static_cast<VantorDevice*>(window.get_Device())->m_FirmWareFileSize, static_cast<int>(image.size()));
}

// The window asks the link it is given: the revision shown is the link's, and the device object identified for the
// file choice talks to the same link.
TEST_F(Settings, TheRevisionAndTheDeviceComeFromTheWindowsLink) {
  // Would cancel if asked, but the count at the end must be zero: without an identified device no
  // file dialog opens.
  auto chooser = std::make_shared<FixedChooser>(QString());
  FirmwarePrompts prompts;
  prompts.fileChooser = chooser;
  FirmwarePrompts::Install(prompts);
  struct Case {
    const char* name;
    std::optional<DeviceLink::FirmwareRevision> firmware;
    QStringList shown;  // product, revision, date
    QStringList messages;
    QList<int> events;
  };
  // The first link tells its revision and raises nothing. The second returns nullopt, which must
  // give empty boxes, the message and the missing-device event.
  const Case cases[] = {
      {"told",
       DeviceLink::FirmwareRevision{"VX5600", "BF000123BAB", "2024/05/06"},
       {"VX5600", "BF000123BAB", "2024/05/06"},
       {},
       {}},
      {"silent",
       std::nullopt,
       {"", "", ""},
       {"Imvara|Device not connected. Please reconnect the device."},
       {frmDownload::EV_DEVICE_MISSING}},
  };
  for (const Case& c : cases) {
    ScriptedDeviceLink link;
    link.firmware = c.firmware;
    TestDownload window(&link);
    // Filled beforehand so that the silent link has something to clear; boxes that started empty
    // would prove nothing.
    for (const char* box : {"m_tbProduct", "m_tbRevision", "m_tbDate"})
      window.findChild<QLineEdit*>(box)->setText("stale");
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnQueryDevFWRev"), Qt::LeftButton);
    EXPECT_EQ(link.log, QStringList{"firmware"}) << c.name;
    EXPECT_EQ((QStringList{window.findChild<QLineEdit*>("m_tbProduct")->text(),
                           window.findChild<QLineEdit*>("m_tbRevision")->text(),
                           window.findChild<QLineEdit*>("m_tbDate")->text()}),
              c.shown)
        << c.name;
    EXPECT_EQ(window.messages, c.messages) << c.name;
    EXPECT_EQ(window.events, c.events) << c.name;

    // A link that does not tell the part number has no device behind it for the file choice.
    link.log.clear();
    window.messages.clear();
    window.events.clear();
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnBrowse"), Qt::LeftButton);
    EXPECT_TRUE(link.log.contains("query:rev_kd.")) << c.name << ": " << link.log.join(' ').toStdString();
    // Both rows expect the same here. Even the link that told its revision gives no part number,
    // so Browse finds no device to choose a file for.
    EXPECT_EQ(window.events,
              (QList<int>{frmDownload::EV_BROWSE_ON, frmDownload::EV_DEVICE_MISSING, frmDownload::EV_BROWSE_OFF}))
        << c.name;
  }
  EXPECT_EQ(chooser->asked, 0);
}

// "Product :", "Revision :" and "Date :" stand whole above their boxes, not over them.
TEST_F(Settings, RevisionCaptionsStandWholeAboveTheirBoxes) {
  TestDownload window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::pair<const char*, const char*> pairs[] = {
      {"m_lProduct", "m_tbProduct"}, {"m_lRevision", "m_tbRevision"}, {"m_lDate", "m_tbDate"}};
  for (const auto& [labelName, boxName] : pairs) {
    SCOPED_TRACE(labelName);
    // Label and box are looked up by object name, so renaming either in the window makes the
    // lookup return null and stops the test here.
    auto* label = window.findChild<QLabel*>(labelName);
    auto* box = window.findChild<QLineEdit*>(boxName);
    ASSERT_TRUE(label != nullptr && box != nullptr);
    const QRect caption = label->geometry();
    const QRect field = box->geometry();
    EXPECT_LT(caption.bottom(), field.top());
    EXPECT_GE(caption.top(), 20) << "below the group's title";
    const QFontMetricsF metrics(label->font());
    // Measured with the label's own font, so a caption cut off under another font or scaling is
    // noticed.
    EXPECT_GE(caption.width(), metrics.horizontalAdvance(label->text()));
    EXPECT_GE(caption.height(), metrics.height());
    // Text drawn at the bottom of the caption, beside the box's left edge.
    EXPECT_TRUE(label->alignment() & Qt::AlignBottom);
    // Up to eight pixels of sideways offset still count as standing above the box.
    EXPECT_LE(std::abs(caption.left() - field.left()), 8);
  }
  widgettest::GrabToPng(window, "frm_download_captions");
}

TEST(FirmwareFileChooser, TurnsTheFilterPairsIntoTheDialogsFilters) {
  struct Case {
    int row;
    const char* filter;
    QStringList filters;
  };
  // Filter pairs are split at the bars. In the first two rows the name already shows its pattern,
  // in whatever case, so it is not repeated. In row 2 the semicolon becomes a blank and the
  // patterns are added; in row 3 the name shows a different pattern, so the real one is added
  // after it.
  const Case cases[] = {
      {0, "Binary Files (*.HEX)|*.hex|All files (*.*)|*.*", {"Binary Files (*.HEX)", "All files (*.*)"}},
      {1, "Binary Files (*.BIN)|*.bin|All files (*.*)|*.*", {"Binary Files (*.BIN)", "All files (*.*)"}},
      {2, "Firmware|*.bin;*.hex", {"Firmware (*.bin *.hex)"}},
      {3, "Images (*.bmp)|*.kim", {"Images (*.bmp) (*.kim)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FirmwareFileChooser::NameFilters(c.filter), c.filters) << "row " << c.row;
}

// The dialog the technician sees: the filter named once, and HEX files of either case offered by it.
class InspectingChooser : public FirmwareFileChooser {
 public:
  using FirmwareFileChooser::FirmwareFileChooser;
  QString shownFilter;
  QStringList offered;

 protected:
  // Runs in place of the dialog's wait for the user. It shows the dialog, notes what it offers and
  // returns as if cancelled.
  std::optional<QString> Run(QFileDialog& dialog) override {
    dialog.resize(640, 480);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (types != nullptr) shownFilter = types->currentText();
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    EXPECT_NE(list, nullptr);
    // The expectation above reports a missing list but does not end the function, so the null
    // pointer must be caught here.
    if (list == nullptr) return std::nullopt;
    // The folder is listed by a thread of the file model: all three files are awaited under "All files", then the
    // filter chosen first applies to them.
    const QStringList filters = dialog.nameFilters();
    dialog.selectNameFilter(filters.last());
    // Waits for all three files first; otherwise a short count later could mean a folder still
    // being read and not a filter at work.
    EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 3; }, 30000));
    dialog.selectNameFilter(filters.first());
    // The model applies the filter as it gets to it; a filter that lets every file through keeps all three.
    static_cast<void>(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) < 3; }, 2000));
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
      const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
      // A row that is listed but disabled cannot be picked and so does not count as offered.
      if (index.flags() & Qt::ItemIsEnabled) offered << index.data().toString();
    }
    // Makes the result independent of the view's order. Capitals sort before small letters, so
    // "B.HEX" comes ahead of "a.hex".
    offered.sort();
    widgettest::GrabToPng(dialog, "firmware_hex_file_dialog");
    return std::nullopt;
  }
};

TEST_F(Settings, HexFileDialogNamesItsFilterOnceAndOffersHexFilesOfEitherCase) {
  writeFile(m_dir.filePath("a.hex"), ":00000001FF\n");
  writeFile(m_dir.filePath("B.HEX"), ":00000001FF\n");
  writeFile(m_dir.filePath("notes.txt"), "x");
  InspectingChooser chooser(nullptr);
  // The chooser returns nothing by design; what matters is what it noted while the dialog was
  // open.
  EXPECT_FALSE(
      chooser.ChooseFile(m_dir.path(), CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_BIN_HEX_FILE")), 1));
  EXPECT_EQ(chooser.shownFilter, "Binary Files (*.HEX)");
  EXPECT_EQ(chooser.offered, (QStringList{"B.HEX", "a.hex"}));
}

TEST_F(Download, AButtonClickedWhileTheDeviceIsBusyIsNamedAsTheUserReadsIt) {
  TestDownload window;
  QStringList said;
  DeviceWorkGate& gate = DeviceWorkGate::Instance();
  // The notice holds a reference to the local list, and the gate outlives this test, so the notice
  // has to be removed before the function ends.
  gate.SetNotice([&said](const QString& text) { said << text; });
  {
    // The device counts as busy for as long as this object lives. Of the two clicks made
    // meanwhile, Browse is put off and the download is refused.
    const DeviceWorkGate::Work busy;
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnBrowse"), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton*>("m_btnDWToRAM"), Qt::LeftButton);
  }
  gate.SetNotice({});
  // Both texts carry the captions the user sees on the buttons, not the object names used to find
  // them.
  EXPECT_EQ(said, QStringList(
                      {DeviceWorkGate::WaitingText("Browse"), DeviceWorkGate::RefusedText("Download To Device RAM")}));
  // The work has ended, but the postponed click has not run yet; it needs the event loop, which
  // the wait below keeps going.
  EXPECT_TRUE(window.events.isEmpty());
  // The waiting Browse runs once the work has ended.
  EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.events.isEmpty(); }, 10000));
}

}  // namespace
