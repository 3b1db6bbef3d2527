// The Download module in the window against the simulated imager: every Browse identifies the connected device,
// also after a firmware file was refused.
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "model/firmware_prompts.h"
#include "model/open_file_chooser.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "terminal/frm_download.h"
#include "tests/devsim/firmware_test_image.h"

namespace {

using module_test::ModuleTest;

// Answers the firmware file dialog with a fixed file and counts how often it was asked.
class FixedChooser : public OpenFileChooser {
 public:
  explicit FixedChooser(QString file) : m_file(std::move(file)) {}
  std::optional<QString> ChooseFile(const QString&, const QString&, int) override {
    ++asked;
    return m_file;
  }
  int asked = 0;

 private:
  QString m_file;
};

// Clicks a button once, the first time `when` holds while an event loop runs (as a click the user made while the
// program was busy reaches the button).
struct LateClick {
  LateClick(QPushButton* button, std::function<bool()> when) {
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this, button, when = std::move(when)] {
      if (done || button == nullptr || !when()) return;
      done = true;
      QTest::mouseClick(button, Qt::LeftButton);
    });
    timer.start();
  }
  QTimer timer;
  bool done = false;
};

class DownloadModuleTest : public ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    kept = FirmwarePrompts::Current();
    // The Download window's own message boxes are answered (and recorded) as they open.
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown << box->text();
        box->accept();
      }
    });
    closer.start();
  }
  void TearDown() override {
    closer.stop();
    FirmwarePrompts::Install(kept);
    ModuleTest::TearDown();
  }
  QPushButton* Button(const char* name) const {
    return window->DownloadWindow()->findChild<QPushButton*>(QLatin1String(name));
  }
  void Click(const char* name) {
    QPushButton* button = Button(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
  }
  // A file in the sandbox that the firmware file dialog answers with.
  std::shared_ptr<FixedChooser> Offer(const char* name, const QByteArray& bytes) {
    const QString file = sandbox.Path(QString::fromLatin1(name));
    EXPECT_TRUE(SettingsSandbox::WriteFile(file, bytes));
    auto files = std::make_shared<FixedChooser>(file);
    FirmwarePrompts prompts = kept;
    prompts.fileChooser = files;
    FirmwarePrompts::Install(prompts);
    return files;
  }
  // The simulated newer imager connected, the Download module shown, and `name` the file the dialog answers with;
  // nullptr when the device did not connect.
  std::shared_ptr<FixedChooser> ImagerAtDownload(const char* name, const QByteArray& bytes) {
    PlugIn<devsim::NewerImager>();
    Prefer(true);
    Start();
    if (!window->Connection().IsDeviceConnected()) return nullptr;
    auto files = Offer(name, bytes);
    return window->SelectNodePath(QStringLiteral("Download")) ? files : nullptr;
  }

  FirmwarePrompts kept;
  QTimer closer;
  QStringList shown;
};

TEST_F(DownloadModuleTest, EveryBrowseIdentifiesTheDeviceAlsoAfterAFileWasRefused) {
  // Firmware made for another device: an application image of another device type for the imager, a HEX file named
  // for another product for the scanner flashed through its boot loader.
  devsim::AppImageLayout layout;
  layout.deviceTypes = {9};
  layout.tags = {"CORDED"};
  const devsim::Bytes image = devsim::MakeApplicationImage(layout);
  const struct {
    const char* name;
    std::function<void(DownloadModuleTest&)> plugIn;
    const char* file;
    QByteArray bytes;
    const char* product;
    const char* refusal;
  } cases[] = {
      {"newer imager", [](DownloadModuleTest& t) { t.PlugIn<devsim::NewerImager>(); }, "other.bin",
       QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())), "VX5600",
       "Device type"},
      {"newer imager, no firmware at all", [](DownloadModuleTest& t) { t.PlugIn<devsim::NewerImager>(); }, "notes.bin",
       QByteArray(4096, 'x'), "VX5600", "not compatible"},
      {"linear scanner", [](DownloadModuleTest& t) { t.PlugIn<devsim::LinearScanner>(); }, "KD31207315-009.hex",
       QByteArray(":00000001FF\r\n"), "LS2410", "incompatible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plugIn(*this);
    Prefer(true);
    Start();
    ASSERT_TRUE(window->Connection().IsDeviceConnected());
    const QString file = sandbox.Path(QString::fromLatin1(c.file));
    ASSERT_TRUE(SettingsSandbox::WriteFile(file, c.bytes));
    auto files = std::make_shared<FixedChooser>(file);
    FirmwarePrompts prompts = kept;
    prompts.fileChooser = files;
    FirmwarePrompts::Install(prompts);
    shown.clear();
    chooser.asked = 0;

    ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Download")));
    ASSERT_NE(window->DownloadWindow(), nullptr);
    Click("m_btnBrowse");
    EXPECT_EQ(files->asked, 1);
    EXPECT_EQ(window->DownloadWindow()->FilePathBox()->text(), file);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();

    Click("m_btnDwnToDev");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QLatin1String(c.refusal))) << shown[0].toStdString();
    EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
    Grab(QStringLiteral("download_after_refused_file"));

    // The next Browse identifies the device as the first did: no product to choose, the file dialog opens.
    shown.clear();
    Click("m_btnBrowse");
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(files->asked, 2);
    Device* device = window->DownloadWindow()->get_Device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceName().GetProdIDString(), QLatin1String(c.product));
    EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
    window.reset();
  }
}

TEST_F(DownloadModuleTest, ABrowseClickedWhileTheDeviceIsReconnectedRunsOnceItIsBackAndIdentifiesIt) {
  devsim::AppImageLayout layout;
  layout.deviceTypes = {9};
  const devsim::Bytes image = devsim::MakeApplicationImage(layout);
  const auto files = ImagerAtDownload(
      "other.bin", QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
  ASSERT_NE(files, nullptr);
  Click("m_btnBrowse");
  ASSERT_EQ(files->asked, 1);
  shown.clear();

  // "..." is clicked again as soon as the refusal is answered: the click lands while the main window, after the
  // download, still identifies the device on the device link, which serves the windows meanwhile.
  LateClick again(Button("m_btnBrowse"), [this] {
    return window->Connection().IsDeviceWorkRunning() && CDeviceHandler::GetInstance()->IsBusy();
  });
  Click("m_btnDwnToDev");
  ASSERT_TRUE(again.done);

  // Once the device is back, the Browse identifies it as the first did: no product to choose, the file dialog opens.
  EXPECT_TRUE(QTest::qWaitFor([&] { return files->asked == 2; }, 30000));
  QTest::qWait(50);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown[0].contains(QLatin1String("Device type"))) << shown[0].toStdString();
  EXPECT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
  EXPECT_EQ(chooser.asked, 0);
  EXPECT_EQ(files->asked, 2);
  EXPECT_EQ(window->DownloadWindow()->get_Device()->GetDeviceName().GetProdIDString(), QLatin1String("VX5600"));
  EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
}

TEST_F(DownloadModuleTest, ADoubleClickOnBrowseIdentifiesTheDeviceAndAsksForTheFileOnce) {
  const auto files = ImagerAtDownload("notes.bin", QByteArray(4096, 'x'));
  ASSERT_NE(files, nullptr);

  // The second click lands while the first still identifies the device (the device link serves the windows while
  // it waits for the device to go quiet).
  bool first = false;
  LateClick second(Button("m_btnBrowse"), [&] { return first && files->asked == 0; });
  first = true;
  Click("m_btnBrowse");
  QTest::qWait(50);
  EXPECT_TRUE(second.done);
  EXPECT_EQ(files->asked, 1);
  EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
  EXPECT_EQ(window->DownloadWindow()->get_Device()->GetDeviceName().GetProdIDString(), QLatin1String("VX5600"));
}

TEST_F(DownloadModuleTest, ABrowseThatFindsNoDeviceAnsweringSaysSoAndOffersNoProducts) {
  const auto files = ImagerAtDownload("notes.bin", QByteArray(4096, 'x'));
  ASSERT_NE(files, nullptr);
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  ASSERT_NE(session, nullptr);
  session->SetResponseTimeout(200);
  session->SetByteTimeout(50);
  sim->Faults().Arm(devsim::Fault::Silence().Always());  // the line is there, the device no longer answers

  Click("m_btnBrowse");
  EXPECT_EQ(shown, QStringList{Text("CMN_RECONNNECT_DEVICE")});
  EXPECT_EQ(chooser.asked, 0);
  EXPECT_EQ(files->asked, 0);
  // The status no longer says the device is synchronized.
  EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
}

}  // namespace
