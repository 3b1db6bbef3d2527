// Shipping an image to the device end to end: through the device-handler facade and the port to the simulated newer
// imager, which decodes what it received with its own reading of the KIM code.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/winutil/win_util.h"
#include "imaging/dib.h"
#include "imaging/kim.h"
#include "imaging/ship_image.h"
#include "tests/devsim/imager_responder.h"
#include "tests/e2e/facade_e2e_support.h"

using namespace facade_e2e;

namespace {

// A grey picture of width x height with smooth runs and jumps.
devsim::Bytes Picture(int width, int height) {
  // Rows follow one another, so pixel (x, y) sits at y * width + x. The largest value is 229 + 20
  // = 249, which still fits a byte; in row 0, x = 9 gives 65 and x = 10 gives 50, one of the
  // jumps.
  devsim::Bytes p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<std::uint8_t>((x * 5 + y * 3) % 230 + (x % 9 == 0) * 20));
  return p;
}

// Takes its pixels in the same row-by-row order as Picture, so the bytes must number at least
// width * height. Equal red, green and blue carry the grey value, and the caller owns the result.
std::unique_ptr<CKim> KimOf(const devsim::Bytes& pixels, int width, int height) {
  auto kim = std::make_unique<CKim>();
  EXPECT_TRUE(kim->CreateGray8(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned v = pixels[static_cast<std::size_t>(y * width + x)];
      kim->SetPixel(x, y, MakeColor(v, v, v));
    }
  return kim;
}

// Gives each test an identified session with a simulated newer imager of its own. The facade is a
// single shared instance, so it has to be closed after each test or its state would reach the next
// one.
class ShipImageE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAbortFlag();
    h = CDeviceHandler::GetInstance();
    ASSERT_EQ(h->InitializeDeviceSession(), 1);
    ASSERT_EQ(h->ProgressUpdateHandler(&handler), 1);
    // This first session names no port. It is open just for the two timeout calls, so that both
    // limits are set before the identifying open below talks to the device.
    ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
    ASSERT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs), 1);
    ASSERT_EQ(h->SetByteTimeout(kProbeByteTimeoutMs), 1);
    ASSERT_EQ(h->CloseReaderSession(), 1);
    int openResult = -1, baud = 0;
    ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), device.Baud(), "8N1", &openResult, true,
                                                    false, &baud),
              1);
    // The identification has left its own traffic and events behind. The tests compare the
    // device's whole log and count progress events, so both start empty here.
    device.sim.Log().Clear();
    handler.Clear();
  }
  // Runs before the fixture's members are destroyed, so the facade instance, which was given the
  // address of handler, is closed while handler still exists.
  void TearDown() override {
    if (h->IsSessionOpen()) h->CloseReaderSession();
    CDeviceHandler::CloseInstance();
    ClearAbortFlag();
  }
  devsim::ImagerResponder& Imager() { return *device.personality->Imager(); }

  RecordingHandler handler;
  Device device{std::make_shared<devsim::NewerImager>()};
  // Borrowed from the facade, not owned; it must not be used after CloseInstance().
  CDeviceHandler* h = nullptr;
};

TEST_F(ShipImageE2E, TheDeviceReceivesTheAnnouncedPictureByteByByteWithProgress) {
  const int w = 40, hgt = 24;
  const devsim::Bytes pixels = Picture(w, hgt);
  const auto kim = KimOf(pixels, w, hgt);
  CShipImage shipper;
  // The last two arguments are the sampling step, 1, and the device's buffer, 3. The buffer comes
  // back in the command text as "imgput3N.".
  ASSERT_EQ(shipper.SendImageData(kim.get(), QRect(0, 0, w, hgt), 1, 3), 1) << shipper.ResultText().toStdString();
  EXPECT_EQ(shipper.ResultText().toStdString(), "Ship Image successful!");

  // The device takes the picture in on its own side, so a successful send does not mean that it is
  // decoded yet.
  ASSERT_TRUE(device.sim.WaitUntil([&] { return !Imager().ShippedImages().empty(); }, 5000ms));
  const devsim::ImagerResponder::ShippedImage got = Imager().ShippedImages().front();
  EXPECT_EQ(got.buffer, 3);
  // The groups of four digits are the shipped size 0040 x 0024, the source rectangle 0000, 0000,
  // 0040, 0024 and the step 0001.
  EXPECT_EQ(got.header, "]!!)8bT(0040002400000000004000240001");
  EXPECT_EQ(got.pixels, pixels);
  std::vector<std::uint8_t> stream;
  kim->GetCompressed(stream, 0, 0, w, hgt, 1);
  EXPECT_EQ(got.stream, devsim::Bytes(stream.begin(), stream.end()));
  // Announcement, header and compressed stream, in this order, must be all that reached the
  // device; one extra or repeated byte fails the comparison.
  devsim::Bytes sent = devsim::ToBytes("\x16M\rimgput3N." + got.header);
  sent.insert(sent.end(), got.stream.begin(), got.stream.end());
  EXPECT_EQ(device.sim.Log().Received(), sent);

  // Progress: a begin, one report per byte at its position, an end at the count.
  const std::vector<ProgressEvent> progress = handler.Progress(TRANSFER_IMAGE_SHIPPING);
  const int count = static_cast<int>(stream.size());
  ASSERT_EQ(progress.size(), static_cast<std::size_t>(count) + 2);
  EXPECT_EQ(progress.front().event, EVENT_TRANSFER_BEGINS);
  EXPECT_EQ(progress.front().total, count);
  // Entry 0 is the begin event, so byte i is reported at index i + 1, with positions from 0 to
  // count - 1.
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(progress[static_cast<std::size_t>(i) + 1].event, EVENT_PROGRESS);
    EXPECT_EQ(progress[static_cast<std::size_t>(i) + 1].position, i);
  }
  EXPECT_EQ(progress.back().event, EVENT_TRANSFER_ENDS);
  EXPECT_EQ(progress.back().position, count);
}

TEST_F(ShipImageE2E, AColourBitmapIsShippedAsItsLuminanceEveryStepthPixel) {
  BitmapInfo info;
  info.header.width = 30;
  info.header.height = 13;
  info.header.bitCount = 24;
  CDib colour;
  ASSERT_TRUE(colour.Create(info, nullptr));
  // The channels peak at 232, 228 and 205, so none leaves the range of a byte.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 30; ++x) colour.SetPixel(x, y, MakeColor(x * 8, y * 19, (x + y) * 5));
  colour.SetGray(false);
  CShipImage shipper;
  ASSERT_EQ(shipper.SendImageData(&colour, QRect(0, 0, 30, 13), 3, 1), 1);
  ASSERT_TRUE(device.sim.WaitUntil([&] { return !Imager().ShippedImages().empty(); }, 5000ms));
  const auto got = Imager().ShippedImages().front();
  // Sizes are rounded up: 30 / 3 gives 10 columns and 13 / 3 gives 5 rows (0, 3, 6, 9, 12). The
  // rectangle keeps the unsampled 30 x 13.
  EXPECT_EQ(got.header, "]!!)8bT(0010000500000000003000130003");
  devsim::Bytes expected;
  for (int y = 0; y < 13; y += 3)
    for (int x = 0; x < 30; x += 3) expected.push_back(GetLuminance(colour.GetPixel(x, y)));
  EXPECT_EQ(got.pixels, expected);
}

TEST_F(ShipImageE2E, NothingFollowsARefusedOrUnansweredAnnouncement) {
  const auto kim = KimOf(Picture(16, 8), 16, 8);
  struct Row {
    devsim::Fault fault;
    int timeoutMs;  // silence costs the whole limit; a refusal ends the wait
  };
  // The log is cleared and the timeout set again for each row, so neither the first row's bytes
  // nor its 600 ms limit carries over to the second.
  for (const Row& row : {Row{devsim::Fault::Silence(), 600}, Row{devsim::Fault::WrongStatus(0x15), kAnswerTimeoutMs}}) {
    device.sim.Log().Clear();
    device.sim.Faults().Arm(row.fault);
    ASSERT_EQ(h->SetResponseTimeout(row.timeoutMs), 1);
    CShipImage shipper;
    EXPECT_EQ(shipper.SendImageData(kim.get(), QRect(0, 0, 16, 8), 1, 1), 0);
    EXPECT_EQ(device.Received("imgput1N."), "\x16M\rimgput1N.");
  }
  // Progress starts after the announcement has been accepted, so neither row may produce even a
  // begin event.
  EXPECT_TRUE(handler.Progress(TRANSFER_IMAGE_SHIPPING).empty());
}

TEST_F(ShipImageE2E, AWriteThatFailsStopsTheShipmentAndIsReported) {
  const auto kim = KimOf(Picture(64, 32), 64, 32);
  std::atomic<bool> hungUp{false};
  handler.SetOnProgress([&](const ProgressEvent& p) {
    // The exchange makes the hang-up happen once, even if position 50 were reported again.
    if (p.type == TRANSFER_IMAGE_SHIPPING && p.event == EVENT_PROGRESS && p.position == 50 && !hungUp.exchange(true)) {
      // The line is dead before the next byte goes out, however late the device's thread gets to it.
      device.sim.HangUp();
      EXPECT_TRUE(device.sim.WaitUntil([&] { return device.sim.IsHungUp(); }, 10s));
    }
  });
  CShipImage shipper;
  EXPECT_EQ(shipper.SendImageData(kim.get(), QRect(0, 0, 64, 32), 1, 2), 0);
  EXPECT_NE(shipper.ResultText().toStdString(), "Ship Image successful!");
  const std::vector<ProgressEvent> progress = handler.Progress(TRANSFER_IMAGE_SHIPPING);
  ASSERT_FALSE(progress.empty());
  // The end event comes after a failure too, so whoever watches the progress is not left with an
  // open transfer.
  EXPECT_EQ(progress.back().event, EVENT_TRANSFER_ENDS);
  std::vector<std::uint8_t> stream;
  kim->GetCompressed(stream, 0, 0, 64, 32, 1);
  EXPECT_LT(progress.back().position, static_cast<int>(stream.size()));  // it stopped short of the last byte
}

TEST_F(ShipImageE2E, AHeaderThatCannotBeWrittenEndsTheTransferAtOnce) {
  const auto kim = KimOf(Picture(16, 8), 16, 8);
  // The begin event comes before the header is written, so hanging up inside this callback makes
  // the header the first write to fail.
  handler.SetOnProgress([&](const ProgressEvent& p) {
    if (p.type != TRANSFER_IMAGE_SHIPPING || p.event != EVENT_TRANSFER_BEGINS) return;
    device.sim.HangUp();
    EXPECT_TRUE(device.sim.WaitUntil([&] { return device.sim.IsHungUp(); }, std::chrono::seconds(5)));
  });
  CShipImage shipper;
  EXPECT_EQ(shipper.SendImageData(kim.get(), QRect(0, 0, 16, 8), 1, 1), 0);
  const std::vector<ProgressEvent> progress = handler.Progress(TRANSFER_IMAGE_SHIPPING);
  // Just begin and end: no byte of the picture was reported, which is also why the end stands at
  // position 0.
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress.back().event, EVENT_TRANSFER_ENDS);
  EXPECT_EQ(progress.back().position, 0);
}

}  // namespace
