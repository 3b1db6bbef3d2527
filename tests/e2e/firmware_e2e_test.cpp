// Firmware downloads end to end: the command engine against the simulated newer imager's firmware receiver, which
// takes the image with the independent block-transfer receiver, rebuilds it and compares it with the file.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/protocol/ttag.h"
#include "devicelink/session/device_session_test_support.h"
#include "tests/devsim/firmware_test_image.h"
#include "tests/e2e/tag_frame_peer.h"

namespace {

using namespace device_session_test;
using devsim::Bytes;
using devsim::FirmwareOutcome;
using devsim::FirmwareSetup;

// The device's settings before a download; the download writes 232WRD2 and ASYSTA0 or ASYSTA1.
constexpr char kWordFormat[] = "5";

// Text that shrinks under deflate and never holds the 'V' that starts a marker.
Bytes Compressible(std::size_t length) {
  static const std::string words = "decoder tables, imager settings and scan engine code; ";
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(words[(i * 7 + i / 13) % words.size()]);
  return out;
}

Bytes AppImage(std::vector<int> types, std::vector<std::string> tags = {}, std::size_t body = 4096) {
  devsim::AppImageLayout layout;
  layout.deviceTypes = std::move(types);
  layout.tags = std::move(tags);
  layout.bodyBytes = body;
  return devsim::MakeApplicationImage(layout);
}

Bytes CompressibleAppImage(std::size_t body) {
  Bytes image = Compressible(body);
  const Bytes declarations = devsim::AppDeclarations({5}, {"CORDED"});
  image.insert(image.begin() + 512, declarations.begin(), declarations.end());
  return image;
}

Bytes ActivityReport(const std::string& text, int processed) {
  tag_peer::Frame f;
  f.command = "ACTSTA";
  f.protocol = "2";
  f.parameters = {{"ACTIVITY", false, "1"},
                  {"PROCESSED", false, std::to_string(processed)},
                  {"TOTAL", false, "100"},
                  {"RFSCAN", true, text}};
  return tag_peer::Encode(f);
}

struct Settings {
  std::string wordFormat;
  std::string asyncStatus;
};

class FirmwareDownload : public ::testing::Test {
 protected:
  // A newer imager (running its application, or its boot code) whose 232WRD and ASYSTA differ from what a download
  // writes, so that their restore shows.
  void Start(bool bootMode, const std::string& asyncStatus) {
    m_imager = bootMode ? std::make_shared<devsim::NewerImagerInBootMode>() : std::make_shared<devsim::NewerImager>();
    devsim::SettingsStore& store = m_imager->Unit().Store();
    ASSERT_TRUE(store.Write(*store.Find("232WRD"), kWordFormat));
    ASSERT_TRUE(store.Write(*store.Find("ASYSTA"), asyncStatus));
    m_initial = {kWordFormat, asyncStatus};
    m_bench = std::make_unique<Bench>(m_imager);
    ASSERT_TRUE(m_bench->opened);
    // Only a cap: a device that stores acknowledges at once, however long a loaded machine keeps it waiting.
    m_bench->session.SetStorageWait(30);
  }
  void Configure(FirmwareSetup setup) { m_imager->Firmware().Configure(std::move(setup)); }

  bool Application(const Bytes& image, int mode, bool secondAck, bool flash = true) {
    return m_bench->session.DownloadApplication(reinterpret_cast<const char*>(image.data()),
                                                static_cast<int>(image.size()), m_text, mode, secondAck, flash);
  }
  bool BootCode(const Bytes& image, int mode, bool finalAck) {
    return m_bench->session.DownloadBootCode(reinterpret_cast<const char*>(image.data()),
                                             static_cast<int>(image.size()), m_text, mode, finalAck);
  }
  std::string ResultText() const { return m_text; }
  std::string Received() {
    const Bytes bytes = m_bench->sim.Log().Received();
    return std::string(bytes.begin(), bytes.end());
  }
  FirmwareOutcome Outcome() const { return m_imager->Firmware().Outcome(); }

  // The device's settings as its store holds them; stops the device first, so call it last.
  Settings DeviceSettings() {
    m_bench->sim.Stop();
    devsim::SettingsStore& store = m_imager->Unit().Store();
    return {store.Value(*store.Find("232WRD")), store.Value(*store.Find("ASYSTA"))};
  }
  void ExpectSettingsRestored() {
    // Settings put back without waiting for the answers have been taken once a later question is answered: the
    // device handles what it receives in order.
    TSTRING answer;
    m_bench->session.QueryMenu("232WRD", &answer, false, true);
    const Settings now = DeviceSettings();
    EXPECT_EQ(now.wordFormat, m_initial.wordFormat);
    EXPECT_EQ(now.asyncStatus, m_initial.asyncStatus);
  }

  std::shared_ptr<devsim::NewerImager> m_imager;
  std::unique_ptr<Bench> m_bench;
  Settings m_initial;
  char m_text[TTAG_RESULT_TEXT_SIZE] = {};
};

TEST_F(FirmwareDownload, ApplicationArrivesWholeAndIsStoredAndTheSettingsComeBack) {
  struct Row {
    const char* name;
    Bytes image;
    int mode;
    bool secondAck;
    bool flash;
    const char* asyncStatus;  // before the download; the download writes the other value
    unsigned modeOnLine;
    bool acknowledged;  // the device answers "232WRD$!" and "ASYSTA$!" with ACK before the terminator
  };
  const Row rows[] = {
      {"plain, waiting for storage", AppImage({5}, {"CORDED"}), 0, true, true, "0", 0, false},
      {"plain, waiting for storage, status in command forms", AppImage({5}, {"CORDED"}), 0, true, true, "0", 0, true},
      {"deflated, to RAM, not waiting", CompressibleAppImage(100 * 1024), 6, false, false, "1", 6, true},
      // Random bytes do not shrink: they travel uncompressed although mode 6 was asked for.
      {"deflate refused by the data", AppImage({2, 5}), 6, true, true, "0", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start(false, row.asyncStatus);
    m_imager->SetCommandFormAcknowledged(row.acknowledged);
    FirmwareSetup setup;
    setup.expectedImage = row.image;
    Configure(setup);

    EXPECT_TRUE(Application(row.image, row.mode, row.secondAck, row.flash)) << ResultText();
    EXPECT_EQ(ResultText(), "Successfully flashed ");
    const FirmwareOutcome outcome = Outcome();
    EXPECT_EQ(outcome.state, FirmwareOutcome::State::Stored) << outcome.refusal;
    EXPECT_EQ(outcome.command, row.flash ? "NEWAPP" : "NEWAPPRAM");
    EXPECT_EQ(outcome.header.mode, row.modeOnLine);
    EXPECT_TRUE(outcome.image == row.image);
    EXPECT_EQ(outcome.storageAcks, row.secondAck ? 1 : 0);
    ExpectSettingsRestored();
  }
}

TEST_F(FirmwareDownload, BootCodeFollowsTheAccessCodeAndIsStored) {
  for (const int mode : {0, 6}) {
    SCOPED_TRACE(mode);
    Start(false, "0");
    Bytes image = devsim::MakeBootImage(5, 3000);
    if (mode == 6) {
      image = Compressible(6000);
      const Bytes declarations = devsim::BootDeclarations(5);
      image.insert(image.begin() + 100, declarations.begin(), declarations.end());
    }
    FirmwareSetup setup;
    setup.expectedImage = image;
    Configure(setup);

    EXPECT_TRUE(BootCode(image, mode, true)) << ResultText();
    EXPECT_EQ(ResultText(), "Successfully flashed ");
    const FirmwareOutcome outcome = Outcome();
    EXPECT_TRUE(outcome.bootCodeMode);
    EXPECT_EQ(outcome.command, "NEWBOOT");
    EXPECT_EQ(outcome.state, FirmwareOutcome::State::Stored) << outcome.refusal;
    EXPECT_EQ(outcome.header.mode, static_cast<unsigned>(mode));
    EXPECT_TRUE(outcome.image == image);
    // Boot code needs no preparation of the device.
    EXPECT_EQ(Received().find("232WRD"), std::string::npos);
    ExpectSettingsRestored();
  }
}

// In boot mode an image tagged BOOTACK is acknowledged twice; activity reports before the acknowledgements reach the
// engine as tagged messages and neither of the two is lost among them.
TEST_F(FirmwareDownload, ABootModeDeviceAcknowledgesTwiceAfterItsActivityReports) {
  Start(true, "0");
  const Bytes image = AppImage({5}, {"BOOTACK", "CORDED"});
  FirmwareSetup setup;
  setup.expectedImage = image;
  setup.activityReports = {ActivityReport("Erasing", 10), ActivityReport("Writing", 60)};
  Configure(setup);

  EXPECT_TRUE(Application(image, 0, true)) << ResultText();
  EXPECT_EQ(ResultText(), "Successfully flashed ");
  EXPECT_EQ(Outcome().storageAcks, 2);
  ExpectSettingsRestored();
}

TEST_F(FirmwareDownload, ChecksRefuseBeforeTheDeviceIsTouched) {
  struct Row {
    const char* name;
    bool boot;  // a boot-code download
    bool deviceInBootMode;
    Bytes image;
    std::optional<long> limit;  // the device's answer to its limit question; nullopt: silence
    std::string expected;
  };
  Bytes bootTooLarge = devsim::MakeBootImage(5, 16384 - 28 + 1);
  const Row rows[] = {
      {"larger than the device's limit", false, false, AppImage({5}), 1000,
       "Application is too large; must not be greater than 1000 bytes"},
      {"boot code larger than the default limit", true, false, bootTooLarge, std::nullopt,
       "Boot code is too large; must not be greater than 16384 bytes"},
      {"boot code given as application", false, false, devsim::MakeBootImage(5), 2097152,
       "Binary code is not compatible with product"},
      {"application given as boot code", true, false, AppImage({5}), 16384,
       "Binary code is not compatible with product"},
      {"device type not in the bitmap", false, false, AppImage({3, 4}), 2097152,
       "Device type doesn't match binary code"},
      {"boot code for another type", true, false, devsim::MakeBootImage(4), 16384,
       "Device type doesn't match binary code"},
      {"boot code for a device in boot mode", true, true, devsim::MakeBootImage(5), 16384,
       "Device type doesn't match binary code"},
      // The device's mask 0001 admits only corded products.
      {"product class masked", false, false, AppImage({5}, {"RFBASE"}), 2097152,
       "Application type doesn't match binary code"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start(row.deviceInBootMode, "1");
    FirmwareSetup setup;
    (row.boot ? setup.bootLimit : setup.appLimit) = row.limit;
    setup.expectedImage = row.image;
    Configure(setup);

    // An unanswered limit question costs the whole reply limit.
    if (!row.limit) m_bench->session.SetResponseTimeout(1500);
    EXPECT_FALSE(row.boot ? BootCode(row.image, 0, true) : Application(row.image, 0, true));
    m_bench->session.SetResponseTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(ResultText(), row.expected);
    EXPECT_EQ(Outcome().state, FirmwareOutcome::State::Idle);
    const std::string received = Received();
    EXPECT_EQ(received.find("232WRD2"), std::string::npos) << Printable(received);
    EXPECT_EQ(received.find("QUORBAVELINTHMOSKRIFDUX"), std::string::npos) << Printable(received);
    ExpectSettingsRestored();
  }
}

// The device takes the whole transfer but does not confirm storage: it found the image unlike the file, or it
// never answers. The engine gives up after its storage wait and still puts the settings back.
TEST_F(FirmwareDownload, StorageNotConfirmedEndsInTheStorageTimeoutWithSettingsRestored) {
  const Bytes image = AppImage({5}, {"CORDED"});
  Bytes other = image;
  other[10] ^= 0x01;
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "image differs from the file" : "storage never acknowledged");
    Start(false, "0");
    FirmwareSetup setup;
    setup.expectedImage = refuse ? other : image;
    setup.neverAcknowledgeStorage = !refuse;
    Configure(setup);
    m_bench->session.SetStorageWait(1);  // waited out

    EXPECT_FALSE(Application(image, 0, true));
    EXPECT_EQ(ResultText(), "TModem Download - Timeout waiting for device to complete storage");
    EXPECT_EQ(Outcome().state, refuse ? FirmwareOutcome::State::Refused : FirmwareOutcome::State::Stored);
    ExpectSettingsRestored();
  }
}

TEST_F(FirmwareDownload, BootCodeUnlikeTheFileIsRefusedInPlaceOfTheFinalAcknowledgement) {
  Start(false, "0");
  const Bytes image = devsim::MakeBootImage(5, 3000);
  FirmwareSetup setup;
  setup.expectedImage = devsim::MakeBootImage(5, 3000, 128, 2);
  Configure(setup);

  EXPECT_FALSE(BootCode(image, 0, true));
  EXPECT_EQ(ResultText(), "TModem Download - Timeout while waiting for reader response");
  EXPECT_EQ(Outcome().state, FirmwareOutcome::State::Refused);
}

TEST_F(FirmwareDownload, AHangUpEndsTheDownloadWithoutWaitingOutItsLimits) {
  struct Row {
    const char* name;
    int hangUpAtBlock;
    bool beforeStorage;
    FirmwareOutcome::State state;
    std::string expected;
  };
  const Row rows[] = {
      {"during the block transfer", 2, false, FirmwareOutcome::State::Broken,
       "TModem Download - Timeout while waiting for reader response"},
      {"during the storage wait", 0, true, FirmwareOutcome::State::Stored,
       "TModem Download - Timeout waiting for device to complete storage"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start(false, "0");
    const Bytes image = AppImage({5});
    FirmwareSetup setup;
    setup.expectedImage = image;
    setup.hangUpAtBlock = row.hangUpAtBlock;
    setup.hangUpBeforeStorage = row.beforeStorage;
    Configure(setup);
    // A long storage wait: only the lost line may end it early, and the transfer's 6 s acknowledgement wait too.
    m_bench->session.SetStorageWait(30);

    const auto start = Clock::now();
    EXPECT_FALSE(Application(image, 0, true));
    EXPECT_EQ(ResultText(), row.expected);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_EQ(Outcome().state, row.state);
    EXPECT_TRUE(m_bench->sim.IsHungUp());
  }
}

}  // namespace
