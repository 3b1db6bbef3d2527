// Snapshots, preview and activity reports against the simulated imagers, whose answers to the imaging commands are
// scripted per test; trigger events and images come from the device as tagged messages and raw image streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelink/compression/jpeg_codec.h"
#include "devicelink/handler/event_handler.h"
#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/ttag_test_port.h"
#include "devicelink/session/device_session_test_support.h"
#include "devicelink/strings/twstring.h"
#include "tests/devsim/rule.h"

using namespace device_session_test;

namespace {

std::string Menu(const std::string& command) {
  return kMenu + command;
}

// What reaches the facade: images by size, activity reports passed on.
struct Delivery : TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
  std::vector<std::string> images;
  int activityReports = 0;
  void ProcessImage(int*, char*, TTAG* tag) override {
    const auto* image = static_cast<TTAG_IMAGE*>(tag);
    images.push_back(std::to_string(image->m_nWidth) + "x" + std::to_string(image->m_nHeight));
  }
  void ProcessActivityStatus(int*, char*, TTAG*) override { ++activityReports; }
};

// The application's progress handler: the transfer types it was told of.
struct Progress : XEventHandler {
  std::vector<int> types;
  int UpdateProgress(int type, int, int, int, int) override {
    types.push_back(type);
    return 1;
  }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int, void*, int) override { return 1; }
};

// One line per call: the transfer type in force, then what was reported.
struct RecordingStatus : TTRANSFER_STATUS {
  std::vector<std::string> calls;
  void StartActivity(TWSTRING* name) override {
    TSTRING narrow;
    name->CopyNarrowTo(&narrow);
    calls.push_back(std::to_string(GetTransferType()) + " activity " + Text(narrow));
  }
  void SetPosition(int position, int total) override {
    calls.push_back(std::to_string(GetTransferType()) + " " + std::to_string(position) + "/" + std::to_string(total));
  }
};

// An imager identified by the engine, with the facade's delivery and progress handler attached.
struct ImagingBench {
  explicit ImagingBench(std::shared_ptr<devsim::MenuDevice> device) : bench(std::move(device), Links()) {
    bench.session.SetProgressUpdateHandler(&progress);
    identified = bench.opened && bench.session.DetermineDeviceType();
    bench.ClearLog();
  }
  DeviceSessionLinks Links() {
    DeviceSessionLinks links;
    links.imageDelivery = &delivery;
    links.transferStatus = &status;
    return links;
  }
  void Answer(const std::string& command, const std::string& reply) {
    bench.sim.Rules().Add(devsim::Rule::Exact(Menu(command)).Answer(reply).Times(1));
  }
  void Swallow(const std::string& command) { bench.sim.Rules().Add(devsim::Rule::Exact(Menu(command))); }
  // Runs the engine's parser the way the worker does until the condition holds.
  template <typename Condition>
  bool ReceiveUntil(Condition done) {
    const auto start = Clock::now();
    while (!done() && MsSince(start) < 5000) bench.session.ProcessReceivedData(nullptr, false);
    return done();
  }
  // Everything the device received from here on, up to and including a final exchange that marks the end: shows
  // that nothing else went out before it.
  std::string SentBefore(const std::string& marker) {
    Answer(marker, marker + ACK + ".");
    EXPECT_TRUE(bench.session.SendMenuCommandWithResponse(marker.c_str(), nullptr, false));
    const std::string all = bench.Received(Menu(marker));
    return all.substr(0, all.size() - Menu(marker).size());
  }

  Delivery delivery;  // these three outlive the session
  Progress progress;
  RecordingStatus status;
  Bench bench;
  bool identified = false;
};

std::string TriggerEvent() {
  return Frame("TRGEVT2P1T" + kGs);
}

std::string ImageMessage() {
  return Frame("IMGSHP2P0L9R0T9B" + kGs + std::string(100, '\x40'));
}

// A JPEG stream as the device sends it, closed by its answer to the ship command.
std::string JpegStream() {
  const std::vector<uint8_t> pixels(16 * 8, 0x60);
  imvara::compression::JpegCompressParams params;
  params.width = 16;
  params.height = 8;
  std::vector<uint8_t> out;
  EXPECT_EQ(imvara::compression::JpegCompress(pixels, params, out), imvara::compression::CompressionStatus::kOk);
  return std::string(out.begin(), out.end()) + "IMGSHP" + ACK + ".";
}

// The trigger mode comes in command form, without a status byte or with ACK; it goes back without.
const std::string kCommandFormStatus[] = {"", ACK};

TEST(Snapshot, NewerPlatformArmsAndTheTriggerEventTakesThePicture) {
  for (const std::string& status : kCommandFormStatus) {
    SCOPED_TRACE(Printable(status));
    ImagingBench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.identified);
    const std::string snap = "IMGSNP1L1P,SHP6F0L0T639R479B1S8D.";
    b.Answer("TRGMOD$!", "TRGMOD3" + status + "!");
    b.Answer("TRGMOD5;TSTAOF!", "TRGMOD5" + ACK + ";TSTAOF" + ACK + "!");
    b.Answer("TSTAOF!", "TSTAOF" + ACK + "!");
    b.Answer("TRGMOD3!", "TRGMOD3" + ACK + "!");
    b.Swallow(snap);

    ASSERT_EQ(b.bench.session.Snapshot(0, 640, 0, 480, 1, 8, false), 1);
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 1);
    EXPECT_EQ(Printable(b.bench.Received(Menu("TRGMOD5;TSTAOF!"))),
              Printable(Menu("TRGMOD$!") + Menu("TRGMOD5;TSTAOF!")));

    // The device reports the trigger pull as a tagged message.
    b.bench.ClearLog();
    b.bench.sim.Push(devsim::ToBytes(TriggerEvent()));
    ASSERT_TRUE(b.ReceiveUntil([&] { return b.bench.session.IsSnapshotMode() == 0; }));
    EXPECT_EQ(Printable(b.bench.Received(Menu(snap))), Printable(Menu("TSTAOF!") + Menu("TRGMOD3!") + Menu(snap)));
    EXPECT_EQ(b.progress.types, std::vector<int>{39});  // the wait cursor

    // A second trigger with nothing armed does nothing.
    b.bench.ClearLog();
    b.bench.session.OnTriggerEvent(1);
    EXPECT_EQ(Printable(b.SentBefore("BEPEXE1.")), "");
  }
}

TEST(Snapshot, NewerPlatformCancelPutsTheTriggerModeBack) {
  for (const std::string& status : kCommandFormStatus) {
    SCOPED_TRACE(Printable(status));
    ImagingBench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.identified);
    b.Answer("TRGMOD$!", "TRGMOD0" + status + "!");
    b.Answer("TRGMOD5;TSTAOF!", "TRGMOD5" + ACK + ";TSTAOF" + ACK + "!");
    b.Answer("TSTAON!", "TSTAON" + ACK + "!");
    b.Answer("TSTAOF!", "TSTAOF" + ACK + "!");
    b.Answer("TRGMOD0!", "TRGMOD0" + ACK + "!");
    ASSERT_EQ(b.bench.session.Snapshot(10, 100, 20, 200, 2, 1, true), 1);
    EXPECT_TRUE(b.bench.session.CancelSnapshot());
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
    // Cancelling again, or a trigger afterwards, sends nothing.
    EXPECT_TRUE(b.bench.session.CancelSnapshot());
    b.bench.session.OnTriggerEvent(1);
    EXPECT_EQ(Printable(b.SentBefore("BEPEXE1.")), Printable(Menu("TRGMOD$!") + Menu("TRGMOD5;TSTAOF!") +
                                                             Menu("TSTAON!") + Menu("TSTAOF!") + Menu("TRGMOD0!")));
  }
}

TEST(Snapshot, RefusalsLeaveTheSnapshotUnarmed) {
  struct Row {
    int line;
    std::string trgmod, arm;  // answers to "TRGMOD$!" and "TRGMOD5;TSTAOF!"
    std::string sent;         // what went out
  };
  const Row rows[] = {
      // No trigger mode to put back: nothing is changed.
      {__LINE__, "TRGMOD" + ENQ + "!", "", Menu("TRGMOD$!")},
      {__LINE__, "TRGMOD" + NAK + "!", "", Menu("TRGMOD$!")},
      // Nothing that could be sent back: a control byte inside the value.
      {__LINE__,
       "TRGMOD\x16"
       "3!",
       "", Menu("TRGMOD$!")},
      // The device will not wait for the trigger: its mode is put back.
      {__LINE__, "TRGMOD2!", "TRGMOD5" + ACK + ";TSTAOF" + ENQ + "!",
       Menu("TRGMOD$!") + Menu("TRGMOD5;TSTAOF!") + Menu("TRGMOD2!")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ImagingBench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.identified);
    b.Answer("TRGMOD$!", row.trgmod);
    if (!row.arm.empty()) b.Answer("TRGMOD5;TSTAOF!", row.arm);
    EXPECT_EQ(b.bench.session.Snapshot(0, 640, 0, 480, 1, 8, false), 0);
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
    b.bench.session.OnTriggerEvent(1);
    EXPECT_EQ(Printable(b.SentBefore("BEPEXE1.")), Printable(row.sent));
  }

  // Not an imager: nothing is sent.
  ImagingBench linear(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(linear.identified);
  EXPECT_EQ(linear.bench.session.Snapshot(0, 640, 0, 480, 1, 8, false), 0);
  EXPECT_FALSE(linear.bench.session.CancelSnapshot());
  EXPECT_EQ(Printable(linear.SentBefore("BEPEXE1.")), "");
}

TEST(Snapshot, OlderPlatformCapturesAtOnceUntilTheRawImageEnds) {
  ImagingBench b(std::make_shared<devsim::OlderImager>());
  ASSERT_TRUE(b.identified);
  const std::string capture = "IMGCAP0L0T640R480B1S0A8D!";
  b.Answer("pwr_on1!", "pwr_on1" + ACK + "!");
  b.Answer(capture, "IMGCAP0L0T640R480B1S0A8D" + ACK + "!");
  ASSERT_EQ(b.bench.session.Snapshot(0, 640, 0, 480, 1, 8, false), 1);
  EXPECT_EQ(b.bench.session.IsSnapshotMode(), 1);
  EXPECT_EQ(Printable(b.bench.Received(Menu(capture))), Printable(Menu("pwr_on1!") + Menu(capture)));
  // The older imager has no trigger event to wait for.
  b.bench.session.OnTriggerEvent(1);
  EXPECT_EQ(b.bench.session.IsSnapshotMode(), 1);

  std::string pixels(6 * 4, '\x80');
  TSTRING in(pixels.data(), static_cast<unsigned>(pixels.size()));
  BITSTRING stream(16, true);
  ASSERT_TRUE(BuildImageTransferStream(&stream, &in, true, 6, 4, 8, 128, 0, 0, 5, 3, 1));
  b.bench.sim.Push(devsim::ToBytes(std::string(stream.buffer, stream.size)));
  EXPECT_TRUE(b.ReceiveUntil([&] { return b.bench.session.IsSnapshotMode() == 0; }));

  // A capture the device refuses is not armed; cancelling takes the device's acknowledgement.
  b.Answer("pwr_on1!", "pwr_on1" + ACK + "!");
  b.Answer(capture, "IMGCAP0L0T640R480B1S0A8D" + NAK + "!");
  EXPECT_EQ(b.bench.session.Snapshot(0, 640, 0, 480, 1, 8, false), 0);
  EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);

  b.Answer("pwr_on1!", "pwr_on1" + ACK + "!");
  b.Answer(capture, "IMGCAP0L0T640R480B1S0A8D" + ACK + "!");
  ASSERT_EQ(b.bench.session.Snapshot(0, 640, 0, 480, 1, 8, false), 1);
  b.Answer("IMGABT.", "IMGABT" + ENQ + ".");
  EXPECT_FALSE(b.bench.session.CancelSnapshot());
  EXPECT_EQ(b.bench.session.IsSnapshotMode(), 1);
  b.Answer("IMGABT.", "IMGABT" + ACK + ".");
  EXPECT_TRUE(b.bench.session.CancelSnapshot());
  EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
}

TEST(Preview, EveryImageAsksForTheNextWhilePreviewIsOn) {
  ImagingBench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.identified);
  EXPECT_TRUE(b.bench.session.PreviewMode(false, 0, 0, 0));
  EXPECT_EQ(Printable(b.SentBefore("BEPEXE1.")), "");

  // The device answers the first three requests with an image each.
  const std::string request = "IMGSNP1U1P;IMGSHP3S6F30J.";
  b.bench.sim.Rules().Add(devsim::Rule::Exact(Menu(request)).Answer(devsim::ToBytes(ImageMessage())).Times(3));
  const auto swallow = b.bench.sim.Rules().Add(devsim::Rule::Exact(Menu(request)));
  b.bench.ClearLog();
  ASSERT_TRUE(b.bench.session.PreviewMode(true, 3, 6, 30));
  EXPECT_EQ(b.bench.session.IsPreviewModeEnabled(), 1);
  ASSERT_TRUE(b.ReceiveUntil([&] { return b.delivery.images.size() == 3; }));
  EXPECT_EQ(b.delivery.images, std::vector<std::string>(3, "10x10"));
  const std::string sent = b.bench.Received(Menu(request) + Menu(request) + Menu(request) + Menu(request));
  EXPECT_NE(sent.find("VANCMD?."), std::string::npos);  // identified first

  // Off: a late image still reaches the facade but asks for nothing more.
  EXPECT_TRUE(b.bench.session.PreviewMode(false, 4, 0, 0));
  EXPECT_EQ(b.bench.session.IsPreviewModeEnabled(), 0);
  b.bench.ClearLog();
  b.bench.sim.Push(devsim::ToBytes(ImageMessage()));
  ASSERT_TRUE(b.ReceiveUntil([&] { return b.delivery.images.size() == 4; }));
  EXPECT_EQ(Printable(b.SentBefore("BEPEXE1.")), "");

  // Images streamed as JPEG keep the preview going as well.
  b.bench.sim.Rules().Remove(swallow);
  b.bench.sim.Rules().Add(devsim::Rule::Exact(Menu(request)).Answer(devsim::ToBytes(JpegStream())).Times(2));
  b.Swallow(request);
  b.bench.ClearLog();
  ASSERT_TRUE(b.bench.session.PreviewMode(true, 3, 6, 30));
  ASSERT_TRUE(b.ReceiveUntil([&] { return b.delivery.images.size() == 6; }));
  EXPECT_EQ(b.delivery.images.back(), "16x8");
  b.bench.Received(Menu(request) + Menu(request) + Menu(request));
  EXPECT_TRUE(b.bench.session.PreviewMode(false, 0, 0, 0));

  // Without a subsample or a format the request leaves them out.
  b.Swallow("IMGSNP1U1P;IMGSHP.");
  b.bench.ClearLog();
  ASSERT_TRUE(b.bench.session.PreviewMode(true, 0, -1, 0));
  EXPECT_TRUE(b.bench.session.PreviewMode(false, 0, 0, 0));
  b.bench.Received(Menu("IMGSNP1U1P;IMGSHP."));
}

TEST(Preview, RefusedWhereThereIsNoNewerImager) {
  for (auto device : std::vector<std::shared_ptr<devsim::MenuDevice>>{std::make_shared<devsim::OlderImager>(),
                                                                      std::make_shared<devsim::LinearScanner>()}) {
    SCOPED_TRACE(device->Name());
    ImagingBench b(device);
    ASSERT_TRUE(b.identified);
    EXPECT_FALSE(b.bench.session.PreviewMode(true, 3, 6, 30));
    EXPECT_EQ(b.bench.session.IsPreviewModeEnabled(), 0);
    EXPECT_EQ(b.SentBefore("BEPEXE1.").find("IMGSNP"), std::string::npos);
  }
}

TEST(ActivityReports, BecomeProgressOnceADownloadHasStarted) {
  ImagingBench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.identified);
  TTAG_ACTIVITY_STATUS report("ACTSTA", nullptr, nullptr, nullptr);
  int result = TTAG_OK;
  char message[TTAG_RESULT_TEXT_SIZE] = {};
  b.status.SetTransferType(7);

  // Before any download they go to the facade, which ignores them.
  ASSERT_EQ(report.SetActivityStatus(2, 1, 10, 100, "Idle"), TTAG_OK);
  b.bench.session.ProcessActivityStatus(&result, message, &report);
  EXPECT_EQ(b.delivery.activityReports, 1);
  EXPECT_TRUE(b.status.calls.empty());

  // An application download turns reporting on for good, whether or not the image was taken.
  EXPECT_FALSE(b.bench.session.DownloadApplication("", 0, nullptr, 0, false, true));
  b.status.calls.clear();
  struct Row {
    int activity, processed, total;
    const char* text;
  };
  for (const Row& row :
       {Row{1, 10, 100, "Erasing"}, Row{1, 50, 100, "Erasing"}, Row{0, 5, 20, "Writing"}, Row{0, -3, -1, "Writing"}}) {
    ASSERT_EQ(report.SetActivityStatus(2, row.activity, row.processed, row.total, row.text), TTAG_OK);
    b.bench.session.ProcessActivityStatus(&result, message, &report);
  }
  EXPECT_EQ(b.delivery.activityReports, 1);
  EXPECT_EQ(b.status.calls, (std::vector<std::string>{"36 activity Erasing", "36 10/100", "36 50/100",
                                                      "35 activity Writing", "35 5/20", "35 0/0"}));
  EXPECT_EQ(b.status.GetTransferType(), 7);
}

}  // namespace
