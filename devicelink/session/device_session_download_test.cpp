// Firmware download against the simulated newer-platform device: the checks and refusals, the device's preparation
// and its restore, and the wait until the device has stored the image.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/access_codes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/session/device_session_test_support.h"
#include "devicelink/strings/twstring.h"
#include "tests/devsim/firmware_test_image.h"
#include "tests/devsim/rule.h"
#include "tests/e2e/tag_frame_peer.h"

using namespace device_session_test;
using devsim::Bytes;
using devsim::ByteView;
using devsim::Match;
using devsim::Reply;
using devsim::Rule;

namespace {

constexpr std::uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kEsc = 0x1B, kSyn = 0x16;

const std::string kSuccess = "Successfully flashed ";
const std::string kStorageTimeout = "TModem Download - Timeout waiting for device to complete storage";
const std::string kUserTerminated = "TModem Download - User terminated download";
const std::string kPreparationFailed = "Device could not be prepared for download";

std::string Menu(const std::string& command) {
  return kMenu + command;
}

std::string NonMenu(const std::string& command) {
  return "\x16N," + command + "\r";
}

// One unit of the block transfer as the program sends it: the header announcement, the header block (its first
// field is tag 100), a data block, or EOT.
Match TransferUnit(ByteView p) {
  if (p.empty()) return Match::None();
  std::size_t need = 0;
  switch (p[0]) {
    case 0x00:
    case kEot:
      need = 1;
      break;
    case 0x64:
      if (p.size() < 2) return Match::Wait();
      if (p[1] != 0) return Match::None();
      need = 128 + 2;
      break;
    case kSoh:
      need = 3 + 128 + 2;
      break;
    case kStx:
      need = 3 + 1024 + 2;
      break;
    default:
      return Match::None();
  }
  return p.size() < need ? Match::Wait() : Match::Request(need);
}

// What the device does once the transfer has ended.
struct AfterTransfer {
  Bytes bytes{kAck};            // EOT's acknowledgement and what follows it at once
  bool hangUp = false;          // then the line goes dead
  std::function<void()> ended;  // called on the device thread at EOT
};

// The device's side of the transfer reduced to acknowledgements: after the initiating command it asks for data and
// acknowledges every unit, so the dialogue around the transfer can be followed. The data itself is compared end to
// end elsewhere.
void AcceptTransfer(devsim::DeviceSimulator& sim, const std::string& command, AfterTransfer after = {}) {
  sim.Rules().Add(Rule::Exact(NonMenu(command)).Times(1).Handle([after](const Bytes&, devsim::DeviceSimulator& d) {
    d.Rules().Add(Rule::Matching(TransferUnit).Handle([after](const Bytes& unit, devsim::DeviceSimulator& dev) {
      if (unit[0] != kEot) return std::vector<Reply>{Reply{Bytes{kAck}, std::nullopt}};
      if (after.ended) after.ended();
      if (after.hangUp) dev.Faults().Arm(devsim::Fault::HangUpAfter(after.bytes.size()));
      return std::vector<Reply>{Reply{after.bytes, std::nullopt}};
    }));
    return std::vector<Reply>{Reply{Bytes{'C'}, std::nullopt}};
  }));
}

// The progress sink as the application would see it; can cancel the first check after the data phase.
struct RecordingStatus : TTRANSFER_STATUS {
  using TTRANSFER_STATUS::ReportProgress;
  using TTRANSFER_STATUS::StartTransfer;
  void StartTransfer(TWSTRING*) override { startedTypes.push_back(GetTransferType()); }
  void EndTransfer() override { ++ended; }
  void ReportSubPhase(unsigned phase) override { phases.push_back(phase); }
  void DataPhaseEnded() override { dataEnded = true; }
  void StartActivity(TWSTRING* name) override {
    std::string text;
    for (unsigned i = 0; i < name->size; ++i) text.push_back(static_cast<char>(name->buffer[i]));
    activities.push_back(text);
  }
  bool ReportProgress(int, int, bool checkOnly) override {
    if (checkOnly && dataEnded && cancelAfterData) {
      cancelAfterData = false;
      if (escapeOnCancel) SetAbortFlag();  // as the user's Escape does
      return false;
    }
    return true;
  }
  void LogMessage(TSTRING* text) override { logged += Text(*text); }
  void LogReceivedBytes(TSTRING* bytes) override { logged += Text(*bytes); }

  std::vector<int> startedTypes;
  std::vector<unsigned> phases;
  std::vector<std::string> activities;
  std::string logged;
  int ended = 0;
  bool dataEnded = false;
  bool cancelAfterData = false;
  bool escapeOnCancel = false;
};

// The bytes the device received with the block transfer left out, for failure messages.
std::string Shown(const std::string& log) {
  const std::size_t command = log.find(",NEW");
  if (command == std::string::npos) return Printable(log);
  const std::size_t start = log.find('\r', command) + 1;
  const std::size_t end = log.find(kMenu, start);
  return Printable(log.substr(0, start)) + "<transfer>" + (end == std::string::npos ? "" : Printable(log.substr(end)));
}

std::string AsString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

Bytes ActivityReport(const std::string& text) {
  tag_peer::Frame f;
  f.command = "ACTSTA";
  f.protocol = "2";
  f.parameters = {
      {"ACTIVITY", false, "1"}, {"PROCESSED", false, "40"}, {"TOTAL", false, "100"}, {"RFSCAN", true, text}};
  return tag_peer::Encode(f);
}

// Text blocks the engine hands on to the facade.
struct TextDelivery : TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
  void ProcessTextMessage(int*, char*, TSTRING* text) override { texts += Text(*text); }
  std::string texts;
};

struct FirmwareBench : Bench {
  explicit FirmwareBench(std::shared_ptr<devsim::MenuDevice> p = std::make_shared<devsim::NewerImager>())
      : Bench(std::move(p), Links(status, delivery)) {
    session.SetStorageWait(1);
  }
  static DeviceSessionLinks Links(RecordingStatus& s, TextDelivery& d) {
    DeviceSessionLinks links;
    links.transferStatus = &s;
    links.imageDelivery = &d;
    return links;
  }
  void Answer(const std::string& request, const std::string& answer) {
    sim.Rules().Add(Rule::Exact(request).Answer(answer));
  }
  bool Application(const Bytes& image, bool secondAck = false, bool flash = true) {
    return session.DownloadApplication(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()),
                                       text, 0, secondAck, flash);
  }
  bool BootCode(const Bytes& image, bool finalAck = false) {
    return session.DownloadBootCode(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()), text,
                                    0, finalAck);
  }
  std::string Log() { return AsString(sim.Log().Received()); }
  // A device setting as the device holds it now.
  std::string Setting(const char* tag) {
    TSTRING value;
    EXPECT_TRUE(session.QueryMenu(tag, &value, false, true)) << tag;
    return Text(value);
  }

  RecordingStatus status;
  TextDelivery delivery;
  char text[TTAG_RESULT_TEXT_SIZE] = {};
};

Bytes AppImage(std::vector<int> types, std::vector<std::string> tags = {}) {
  devsim::AppImageLayout layout;
  layout.deviceTypes = std::move(types);
  layout.tags = std::move(tags);
  return devsim::MakeApplicationImage(layout);
}

}  // namespace

TEST(DeviceSessionDownload, ApplicationChecksRefuseBeforeAnythingIsPrepared) {
  const std::string deviceType = NonMenu("DEVICETYPE");
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> answers;  // nullopt: no answer
    Bytes image;
    std::optional<int> length;  // when not the image's
    std::string expected;
  };
  Bytes noMarker = devsim::MakeApplicationImage({});
  noMarker[256 + 3] = 'x';  // "VANxORAPP"
  const Row rows[] = {
      {"limit from the device",
       {{Menu("MSZAPP?."), "MSZAPP4096" + ACK + "."}},
       AppImage({5}),
       4097,
       "Application is too large; must not be greater than 4096 bytes"},
      {"device has no limit",
       {{Menu("MSZAPP?."), "MSZAPP" + ENQ + "."}},
       AppImage({5}),
       917505,
       "Application is too large; must not be greater than 917504 bytes"},
      {"limit not a number",
       {{Menu("MSZAPP?."), "MSZAPP12k" + ACK + "."}},
       AppImage({5}),
       917505,
       "Application is too large; must not be greater than 917504 bytes"},
      {"empty", {}, AppImage({5}), 0, "Application size must be greater than zero"},
      {"marker missing", {}, noMarker, std::nullopt, "Binary code is not compatible with product"},
      {"no device type", {{deviceType, std::nullopt}}, AppImage({5}), std::nullopt, "No response to device type query"},
      {"type 3 not in bitmap 0x02",
       {{deviceType, "APP,3\r"}},
       AppImage({2}),
       std::nullopt,
       "Device type doesn't match binary code"},
      {"more after the type",
       {{deviceType, "APP,3,x\r"}},
       AppImage({3}),
       std::nullopt,
       "Device type doesn't match binary code"},
      {"type zero", {{deviceType, "APP,0\r"}}, AppImage({3}), std::nullopt, "Device type doesn't match binary code"},
      {"neither APP nor BOOT",
       {{deviceType, "XYZ,3\r"}},
       AppImage({3}),
       std::nullopt,
       "Device type doesn't match binary code"},
      {"type beyond the bitmap",
       {{deviceType, "APP,9\r"}},
       AppImage({3}),
       std::nullopt,
       "Device type doesn't match binary code"},
      {"corded image on mask 2",
       {{Menu("APPMSK?."), "APPMSK2" + ACK + "."}},
       AppImage({5}, {"CORDED"}),
       std::nullopt,
       "Application type doesn't match binary code"},
      {"mask not hexadecimal",
       {{Menu("APPMSK?."), "APPMSK2g" + ACK + "."}},
       AppImage({5}, {"PRODCFG"}),
       std::nullopt,
       "Application type doesn't match binary code"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    bool silent = false;
    for (const auto& [request, answer] : row.answers) {
      if (answer) {
        b.Answer(request, *answer);
      } else {
        b.sim.Rules().Add(Rule::Exact(request));
        silent = true;
      }
    }
    // An unanswered request costs the whole limit; the answered ones before it must still fit in it.
    if (silent) b.session.SetResponseTimeout(1500);
    const int length = row.length.value_or(static_cast<int>(row.image.size()));
    Bytes image = row.image;
    image.resize(std::max<std::size_t>(image.size(), static_cast<std::size_t>(length)));
    EXPECT_FALSE(
        b.session.DownloadApplication(reinterpret_cast<const char*>(image.data()), length, b.text, 0, true, true));
    EXPECT_EQ(std::string(b.text), row.expected);
    const std::string log = b.Log();
    EXPECT_EQ(log.find("232WRD"), std::string::npos) << Shown(log);
    EXPECT_EQ(log.find("NEWAPP"), std::string::npos) << Shown(log);
    EXPECT_EQ(b.status.ended, 1);
    EXPECT_EQ(b.status.GetNesting(), 0);
  }
}

TEST(DeviceSessionDownload, AcceptedImagesReachTheDownloadCommand) {
  struct Row {
    const char* name;
    std::string type;
    std::optional<std::string> mask;
    Bytes image;
  };
  const Row rows[] = {
      {"type 3 in bitmap 0x04", "APP,3\r", std::nullopt, AppImage({3})},
      {"comma after the type", "APP,3,\r", std::nullopt, AppImage({3})},
      {"any product on mask 2", "APP,5\r", "APPMSK2" + ACK + ".", AppImage({5}, {"PRODCFG"})},
      {"no product class", "APP,5\r", "APPMSK2" + ACK + ".", AppImage({5})},
      {"no mask answer", "APP,5\r", "APPMSK" + ENQ + ".", AppImage({5}, {"CORDED"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    b.Answer(NonMenu("DEVICETYPE"), row.type);
    if (row.mask) b.Answer(Menu("APPMSK?."), *row.mask);
    AcceptTransfer(b.sim, "NEWAPP");
    EXPECT_TRUE(b.Application(row.image));
    EXPECT_EQ(std::string(b.text), kSuccess);
  }
}

// The device's 232WRD and ASYSTA are kept, set for the download and put back whatever the outcome; the port's framing
// too. Where the restore waits for the device's answers, the device starts with seven data bits and two stop bits
// (232WRD1), which the download changes to 8N1 on both ends and the restore changes back. (Without the answers the
// settings go back at once, and the simulated line, which has no transmit queue, cannot follow a framing change
// right behind them.)
TEST(DeviceSessionDownload, DeviceSettingsAndFramingRestoredOnEveryOutcome) {
  struct Row {
    const char* name;
    bool secondAck;
    std::function<void(FirmwareBench&)> script;
    bool result;
    std::string text;
    std::string wordFormat;
    int stopBits;
  };
  const Row rows[] = {
      {"success", false, [](FirmwareBench& b) { AcceptTransfer(b.sim, "NEWAPP"); }, true, kSuccess, "5", 1},
      {"success after storage", true,
       [](FirmwareBench& b) {
         AcceptTransfer(b.sim, "NEWAPP", {Bytes{kAck, kAck}});
       },
       true, kSuccess, "1", 2},
      {"device ends the transfer", true,
       [](FirmwareBench& b) {
         b.sim.Rules().Add(Rule::Exact(NonMenu("NEWAPP")).Answer(Bytes{'C'}));
         b.sim.Rules().Add(Rule::Exact(Bytes{0x00}).Answer(Bytes{kEsc}));
       },
       false, "TModem Download - Reader terminated download", "1", 2},
  };
  // Devices answer the command-form questions without a status byte or with ACK; the kept settings go back without.
  for (const bool acknowledged : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (acknowledged ? ", with ACK" : ", without status"));
      FirmwareBench b;
      ASSERT_TRUE(b.opened);
      b.personality->SetCommandFormAcknowledged(acknowledged);
      TSTRING reply;
      ASSERT_TRUE(
          b.session.SendMenuCommandWithResponse(("ASYSTA1;232WRD" + row.wordFormat + "!").c_str(), &reply, false));
      const std::string framing = row.stopBits == 2 ? "7N2" : "8N1";
      ASSERT_EQ(
          b.session.OpenPort(Wide(b.sim.SlavePath()).c_str(), static_cast<int>(b.sim.Line().baud), framing.c_str()), 2);
      ASSERT_EQ(b.Setting("232WRD"), row.wordFormat);
      row.script(b);
      b.ClearLog();
      EXPECT_EQ(b.Application(AppImage({5}), row.secondAck), row.result);
      EXPECT_EQ(std::string(b.text), row.text);

      const std::string restored = Menu("ASYSTA1!") + Menu("232WRD" + row.wordFormat + "!");
      const std::string log = b.Received(restored);
      b.session.GetCommunicationHandler()->WaitAndPurgeInput(100);
      const std::string status = row.secondAck ? "ASYSTA1!" : "ASYSTA0!";
      const std::size_t prepared = log.find(Menu("232WRD$!") + Menu("232WRD2!") + Menu("ASYSTA$!") + Menu(status));
      const std::size_t sent = log.find(NonMenu("NEWAPP"));
      EXPECT_NE(prepared, std::string::npos) << Shown(log);
      EXPECT_LT(prepared, sent) << Shown(log);
      EXPECT_NE(log.find(restored, sent), std::string::npos) << Shown(log);
      EXPECT_EQ(b.session.GetCommunicationHandler()->GetStopBits(), row.stopBits);
      EXPECT_EQ(b.Setting("232WRD"), row.wordFormat);
      EXPECT_EQ(b.Setting("ASYSTA"), "1");
    }
}

TEST(DeviceSessionDownload, FailedPreparationStopsAndPutsBackOnlyWhatWasReadWhole) {
  struct Row {
    const char* name;
    std::string silent;  // the request the device leaves unanswered, or answers so
    bool wordFormatBack, statusBack;
    std::string answer;
  };
  const Row rows[] = {
      {"word format unread", Menu("232WRD$!"), false, false},
      {"word format refused", Menu("232WRD$!"), false, false, "232WRD" + NAK + "!"},
      {"word format not set", Menu("232WRD2!"), true, false},
      {"status unread", Menu("ASYSTA$!"), true, false},
      {"status refused", Menu("ASYSTA$!"), true, false, "ASYSTA" + NAK + "!"},
      {"status not set", Menu("ASYSTA1!"), true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    // An unanswered request costs the whole limit; the answered ones around it must still fit in it.
    b.session.SetResponseTimeout(1500);
    TSTRING reply;
    ASSERT_TRUE(b.session.SendMenuCommandWithResponse("232WRD5!", &reply, false));
    b.sim.Rules().Add(Rule::Exact(row.silent).Answer(row.answer).Times(1));
    AcceptTransfer(b.sim, "NEWAPP");
    b.ClearLog();
    // With the storage acknowledgement asked for, the restore waits for the device's answers.
    EXPECT_FALSE(b.Application(AppImage({5}), true));
    EXPECT_EQ(std::string(b.text), kPreparationFailed);
    const std::string log = b.Log();
    EXPECT_EQ(log.find("NEWAPP"), std::string::npos) << Shown(log);
    const std::size_t failed = log.find(row.silent);
    ASSERT_NE(failed, std::string::npos) << Shown(log);
    EXPECT_EQ(log.find(Menu("232WRD5!"), failed) != std::string::npos, row.wordFormatBack) << Shown(log);
    EXPECT_EQ(log.find(Menu("ASYSTA0!"), failed) != std::string::npos, row.statusBack) << Shown(log);
    b.session.SetResponseTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(b.Setting("232WRD"), "5");
    EXPECT_EQ(b.Setting("ASYSTA"), "0");
    EXPECT_EQ(b.status.GetNesting(), 0);
  }
}

// After the transfer the device confirms storage with ACK, twice when it runs its boot code and the image says so.
// Other bytes around the acknowledgements (the start of an image header, a SYN) must not hide them.
TEST(DeviceSessionDownload, StorageWaitCountsAcknowledgements) {
  const Bytes noisyTwo = {'s', 't', ']', kAck, kSyn, kAck};
  struct Row {
    const char* name;
    std::string type;
    std::vector<std::string> tags;
    bool secondAck;
    Bytes afterEnd;  // EOT's ACK first
    std::string text;
  };
  const Row rows[] = {
      {"no wait asked", "APP,5\r", {"BOOTACK"}, false, {kAck}, kSuccess},
      {"one", "APP,5\r", {}, true, {kAck, kAck}, kSuccess},
      {"one missing", "APP,5\r", {}, true, {kAck}, kStorageTimeout},
      {"tag alone is not boot mode", "APP,5\r", {"BOOTACK"}, true, {kAck, kAck}, kSuccess},
      {"boot mode without the tag", "BOOT,5\r", {}, true, {kAck, kAck}, kSuccess},
      {"boot mode, tag, one of two", "BOOT,5\r", {"BOOTACK"}, true, {kAck, kAck}, kStorageTimeout},
      {"boot mode, tag, two amid noise", "BOOT,5\r", {"BOOTACK"}, true, {}, kSuccess},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    b.Answer(NonMenu("DEVICETYPE"), row.type);
    Bytes after = row.afterEnd;
    if (after.empty()) {
      after = {kAck};
      after.insert(after.end(), noisyTwo.begin(), noisyTwo.end());
    }
    AcceptTransfer(b.sim, "NEWAPP", {after});
    EXPECT_EQ(b.Application(AppImage({5}, row.tags), row.secondAck), row.text == kSuccess);
    EXPECT_EQ(std::string(b.text), row.text);
  }
}

// An acknowledgement the wait takes from between the bytes of a start sequence breaks the sequence, as it would have
// in the parser: the bytes become text, and what the device sends after the download is parsed afresh.
TEST(DeviceSessionDownload, AnAcknowledgementBreaksTheSequenceTheParserWasMatching) {
  FirmwareBench b;
  ASSERT_TRUE(b.opened);
  AcceptTransfer(b.sim, "NEWAPP", {Bytes{kAck, 'o', 'k', kSyn, kAck}});
  ASSERT_TRUE(b.Application(AppImage({5}), true));
  EXPECT_EQ(b.delivery.texts, "ok\x16");
  b.sim.Push(Bytes{0xFE, 'n', 'e', 'x', 't'});
  const std::string expected = "ok\x16\xFEnext";
  const auto start = Clock::now();
  while (b.delivery.texts.size() < expected.size() && MsSince(start) < 5000) {
    b.session.ProcessReceivedData(nullptr, true);
  }
  EXPECT_EQ(Printable(b.delivery.texts), Printable(expected));
}

// Activity reports while the device stores the image become progress and start the wait again.
TEST(DeviceSessionDownload, ActivityReportsRestartTheStorageWait) {
  FirmwareBench b;
  ASSERT_TRUE(b.opened);
  std::promise<void> ended;
  AfterTransfer after;
  after.ended = [&ended] { ended.set_value(); };
  AcceptTransfer(b.sim, "NEWAPP", after);
  // 1.1 s apart against a wait of three seconds: only a restarted wait sees the acknowledgement after 3.3 s, and a
  // slow device thread has almost two seconds to spare at each step.
  b.session.SetStorageWait(3);
  std::thread device([&] {
    if (ended.get_future().wait_for(60s) != std::future_status::ready) return;
    for (const Bytes& bytes : {ActivityReport("Erasing"), ActivityReport("Writing"), Bytes{kAck}}) {
      std::this_thread::sleep_for(1100ms);
      b.sim.Push(bytes);
    }
  });
  const auto start = Clock::now();
  const bool stored = b.Application(AppImage({5}), true);
  device.join();
  EXPECT_TRUE(stored);
  EXPECT_EQ(std::string(b.text), kSuccess);
  EXPECT_GE(MsSince(start), 3300);
  EXPECT_EQ(b.status.activities, (std::vector<std::string>{"Erasing", "Writing"}));
}

TEST(DeviceSessionDownload, StorageWaitEndsOnCancelAndOnHangUp) {
  {
    SCOPED_TRACE("cancel");
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    b.session.SetStorageWait(30);
    b.status.cancelAfterData = true;
    AcceptTransfer(b.sim, "NEWAPP");
    const auto start = Clock::now();
    EXPECT_FALSE(b.Application(AppImage({5}), true));
    EXPECT_EQ(std::string(b.text), kUserTerminated);
    EXPECT_LT(MsSince(start), 20000);
    EXPECT_EQ(b.Setting("ASYSTA"), "0");  // put back after the cancel
  }
  {
    SCOPED_TRACE("Escape");
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    b.session.SetStorageWait(30);
    b.status.cancelAfterData = true;
    b.status.escapeOnCancel = true;
    const std::string wordFormat = b.Setting("232WRD");
    // A slow device: the answers to the put-back come while the Escape still stands.
    AfterTransfer after;
    after.ended = [&b] { b.sim.Faults().Arm(devsim::Fault::Trickle(5ms).Skip(1).ForAnswers(-1)); };
    AcceptTransfer(b.sim, "NEWAPP", after);
    EXPECT_FALSE(b.Application(AppImage({5}), true));
    EXPECT_EQ(std::string(b.text), kUserTerminated);
    ClearAbortFlag();  // the next request begins
    // The put-back read its own answers: nothing of them is left for the next question to take as its own.
    unsigned char left[64];
    EXPECT_EQ(b.session.GetCommunicationHandler()->Read(left, sizeof left, 300), 0u);
    EXPECT_EQ(b.Setting("232WRD"), wordFormat);
    EXPECT_EQ(b.Setting("ASYSTA"), "0");
  }
  {
    SCOPED_TRACE("hang-up");
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    b.session.SetStorageWait(30);
    AfterTransfer after;
    after.hangUp = true;
    AcceptTransfer(b.sim, "NEWAPP", after);
    const auto start = Clock::now();
    EXPECT_FALSE(b.Application(AppImage({5}), true));
    EXPECT_EQ(std::string(b.text), kStorageTimeout);
    EXPECT_LT(MsSince(start), 20000);
    EXPECT_EQ(b.status.GetNesting(), 0);
    EXPECT_EQ(b.status.ended, 1);
  }
}

TEST(DeviceSessionDownload, DownloadRunsWithoutTheScannerAddressAndRestoresIt) {
  FirmwareBench b(std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1"}));
  ASSERT_TRUE(b.opened);
  TSTRING name("A1");
  b.session.SetDeviceAddress(&name);
  ASSERT_TRUE(b.session.ReadScannerNames());
  ASSERT_TRUE(b.session.IsDeviceAddressInUse());
  b.status.SetTransferType(42);
  EXPECT_FALSE(b.Application({}));  // refused: the address comes back too
  EXPECT_TRUE(b.session.IsDeviceAddressInUse());
  b.status.startedTypes.clear();
  b.status.phases.clear();
  AcceptTransfer(b.sim, "NEWAPPRAM");
  b.ClearLog();
  // The base station is type 7 with mask 2; it answers ENQ to 232WRD.
  EXPECT_TRUE(b.Application(AppImage({7}, {"RFBASE"}), false, false));
  EXPECT_EQ(std::string(b.text), kSuccess);
  EXPECT_EQ(Shown(b.Log()).find(':'), std::string::npos) << Shown(b.Log());
  // The base has no 232WRD: nothing to set or put back, and no reason to stop.
  EXPECT_EQ(b.Log().find("232WRD2!"), std::string::npos) << Shown(b.Log());
  EXPECT_TRUE(b.session.IsDeviceAddressInUse());
  EXPECT_EQ(b.status.startedTypes, (std::vector<int>{1}));
  EXPECT_EQ(b.status.phases, (std::vector<unsigned>{0, 1, 2}));
  EXPECT_EQ(b.status.GetTransferType(), 42);
  EXPECT_EQ(b.status.GetNesting(), 0);
}

TEST(DeviceSessionDownload, BootCodeGoesAfterTheAccessCodeToADeviceRunningItsApplication) {
  struct Row {
    const char* name;
    std::string type;
    Bytes image;
    std::string text;
  };
  Bytes noMarker = devsim::MakeBootImage(5);
  noMarker[128 + 6] = 'x';
  const Row rows[] = {
      {"application running", "APP,5\r", devsim::MakeBootImage(5), kSuccess},
      {"boot code running", "BOOT,5\r", devsim::MakeBootImage(5), "Device type doesn't match binary code"},
      {"other type", "APP,6\r", devsim::MakeBootImage(5), "Device type doesn't match binary code"},
      {"too large", "APP,5\r", devsim::MakeBootImage(5, 16384 - 27),
       "Boot code is too large; must not be greater than 16384 bytes"},
      {"application image", "APP,5\r", AppImage({5}), "Binary code is not compatible with product"},
      {"marker damaged", "APP,5\r", noMarker, "Binary code is not compatible with product"},
  };
  TTAG_ACCESS_CODES codes = GetDeviceAccessCodes();
  codes.bootDownload = "REPLACEDBYTHEAPPLICATION";
  SetDeviceAccessCodes(codes);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FirmwareBench b;
    ASSERT_TRUE(b.opened);
    b.status.SetTransferType(42);
    b.Answer(NonMenu("DEVICETYPE"), row.type);
    AcceptTransfer(b.sim, "NEWBOOT", {Bytes{kAck, kAck}});
    EXPECT_EQ(b.BootCode(row.image, true), row.text == kSuccess);
    EXPECT_EQ(std::string(b.text), row.text);
    const std::string log = b.Log();
    const std::size_t code = log.find(NonMenu("REPLACEDBYTHEAPPLICATION"));
    if (row.text == kSuccess) {
      EXPECT_NE(code, std::string::npos) << Shown(log);
      EXPECT_NE(log.find(NonMenu("NEWBOOT"), code), std::string::npos) << Shown(log);
      EXPECT_EQ(b.status.phases, (std::vector<unsigned>{0, 1, 2}));
    } else {
      EXPECT_EQ(code, std::string::npos) << Shown(log);
      EXPECT_EQ(log.find("NEWBOOT"), std::string::npos) << Shown(log);
    }
    EXPECT_EQ(log.find("232WRD"), std::string::npos);
    EXPECT_EQ(log.find("QUORBAVELINTHMOSKRIFDUX"), std::string::npos);
    EXPECT_EQ(b.status.logged.find("REPLACEDBYTHEAPPLICATION"), std::string::npos);
    EXPECT_EQ(b.status.startedTypes, (std::vector<int>{3}));
    EXPECT_EQ(b.status.GetTransferType(), 42);
    EXPECT_EQ(b.status.GetNesting(), 0);
  }
  ResetDeviceAccessCodes();
}
