// The device-handler facade end to end: an application's view of the device link, through CDeviceHandler only,
// against simulated devices on pseudo-terminals. The facade is one per process, so every test closes its session and
// the instance again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"
#include "tests/devsim/firmware_test_image.h"
#include "tests/devsim/imager_responder.h"
#include "tests/devsim/rule.h"
#include "tests/e2e/facade_e2e_support.h"
#include "tests/e2e/tag_frame_peer.h"

using namespace facade_e2e;

namespace {

constexpr int kReplyCapacity = 256;

std::string Reply(const char* buffer, int length) {
  return std::string(buffer, static_cast<std::size_t>(length));
}

// A grey test picture and the device's tagged IMGSHP message of it, framed by the independent peer.
std::string Picture(int width, int height) {
  std::string p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<char>((x * 4 + y * 3) & 0xFF));
  return p;
}

devsim::Bytes ImageFrame(int width, int height) {
  tag_peer::Frame frame;
  frame.command = "IMGSHP";
  frame.protocol = "2";
  frame.parameters = {{"L", false, "0"},
                      {"R", false, std::to_string(width - 1)},
                      {"T", false, "0"},
                      {"B", false, std::to_string(height - 1)},
                      {"F", false, "5"}};
  frame.payload = devsim::ToBytes(Picture(width, height));
  return tag_peer::Encode(frame);
}

class FacadeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAbortFlag();
    h = CDeviceHandler::GetInstance();
    // The application registers its handler once, before any session.
    ASSERT_EQ(h->InitializeDeviceSession(), 1);
    ASSERT_EQ(h->ProgressUpdateHandler(&handler), 1);
    ASSERT_EQ(h->ProgressUpdateWithParametersArrayHandler(&handler), 1);
    ASSERT_EQ(h->ProgressUpdateWithoutTransferTypeHandler(&handler), 1);
    ASSERT_EQ(h->ReceivedDataHandler(&handler), 1);
    // Time limits set in a session without a port; the engine keeps them for later sessions.
    ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
    ASSERT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs), 1);
    ASSERT_EQ(h->SetByteTimeout(kProbeByteTimeoutMs), 1);
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }

  void TearDown() override {
    SetPumpHook({});
    if (h->IsSessionOpen()) {
      EXPECT_EQ(h->CloseReaderSession(), 1);
    }
    CDeviceHandler::CloseInstance();
    ClearAbortFlag();
  }

  // A threaded session on the device's line at its own rate, the device identified.
  void OpenThreaded(Device& device) {
    int openResult = -1, baud = 0;
    ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), device.Baud(), "8N1", &openResult, true,
                                                    false, &baud),
              1);
    ASSERT_EQ(openResult, 3);
    device.sim.Log().Clear();
    handler.Clear();
  }

  RecordingHandler handler;  // outlives the instance
  CDeviceHandler* h = nullptr;
};

TEST_F(FacadeE2E, OpensWithBaudRateSearchAndOpensAgainRightAfterClosing) {
  Device device(std::make_shared<devsim::LinearScanner>());  // answers at 9600 only
  ASSERT_EQ(device.Baud(), 9600);
  ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
  ASSERT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs + 1), 1);
  ASSERT_EQ(h->CloseReaderSession(), 1);

  int openResult = -1, baud = 0;
  ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), 0, "", &openResult, true, true, &baud), 1);
  EXPECT_EQ(openResult, 3);
  EXPECT_EQ(baud, 9600);
  EXPECT_TRUE(h->IsThreaded());
  // The search was reported as baud-rate detection, each rate tried named, ending with the one found.
  std::vector<int> tried;
  for (const ProgressEvent& p : handler.Progress(TRANSFER_BAUD_RATE_DETECTION))
    if (p.withParameters && p.event == EVENT_PROGRESS && p.delta != 0) tried.push_back(p.delta);
  ASSERT_GT(tried.size(), 1u);
  EXPECT_EQ(tried.back(), 9600);
  // A second open while one is open is refused and says so.
  openResult = -1;
  EXPECT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), 9600, "", &openResult, true, false, &baud),
            0);
  EXPECT_EQ(openResult, 0);
  EXPECT_EQ(h->IsDeviceConnected(), 1);

  // Closing returns with the port closed: the same port opens again at once, and the device is still there.
  ASSERT_EQ(h->CloseReaderSession(), 1);
  EXPECT_FALSE(h->IsSessionOpen());
  EXPECT_EQ(h->IsDeviceConnected(), 0);  // no session: nothing touches the port
  openResult = -1;
  ASSERT_EQ(
      h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), 9600, "8N1", &openResult, true, false, &baud),
      1);
  EXPECT_EQ(openResult, 3);
  EXPECT_EQ(h->IsDeviceConnected(), 1);
  EXPECT_EQ(h->GetResponseTimeout(), kAnswerTimeoutMs + 1);  // settings survive the sessions
}

TEST_F(FacadeE2E, MenuNonMenuAndRawCommandsWithAndWithoutWaiting) {
  Device device(std::make_shared<devsim::NewerImager>());
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
  char reply[kReplyCapacity] = {};
  int length = -1;

  EXPECT_EQ(h->SendMenuCommandWithResponse("MNUBEP0!", reply, &length, kReplyCapacity, false, false), 1);
  EXPECT_EQ(Printable(Reply(reply, length)), Printable("MNUBEP0" + ACK + "!"));
  EXPECT_FALSE(h->WasLastReplyTruncated());
  EXPECT_EQ(h->QueryMenu("MNUBEP", reply, &length, kReplyCapacity, 0), 1);
  EXPECT_EQ(Reply(reply, length), "0");  // the write took
  EXPECT_EQ(h->SendNonMenuCommandWithResponse("DEVICETYPE", "", reply, &length, kReplyCapacity), 1);
  EXPECT_EQ(Printable(Reply(reply, length)), Printable("APP,5\r"));
  EXPECT_EQ(Printable(device.Received("DEVICETYPE\r")),
            Printable(kMenu + "MNUBEP0!" + kMenu + "MNUBEP?." + "\x16N,DEVICETYPE\r"));

  // A reply longer than the buffer is cut to capacity - 1 bytes; the length is what was copied.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(h->SendMenuCommandWithResponse("MNUBEP1!", small, &length, 5, false, false), 1);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(small), "MNUB");
  EXPECT_TRUE(h->WasLastReplyTruncated());

  // Without waiting: framed and written, nothing read; the raw command goes out as it is.
  device.sim.Log().Clear();
  EXPECT_EQ(h->SendMenuCommand("MNUBEP0!"), 1);
  EXPECT_EQ(h->SendNonMenuCommand("RESET", "X"), 1);
  EXPECT_EQ(h->SendRawCommand("raw\\x07bytes", nullptr), 1);
  EXPECT_EQ(Printable(device.Received("bytes")), Printable(kMenu + "MNUBEP0!" + "\x16NX,RESET\r" +
                                                           "raw\x07"
                                                           "bytes"));
  // The device's answer to the unawaited menu command arrives as received text between requests.
  EXPECT_TRUE(handler.WaitFor([&] { return handler.Text().find("MNUBEP0" + ACK + "!") != std::string::npos; }));
}

TEST_F(FacadeE2E, QueriesOfTheIdentifiedDevice) {
  struct Row {
    int line;
    std::function<std::shared_ptr<devsim::MenuDevice>()> make;
    int imager, twoD, sensorResult, width, height;
  };
  const Row rows[] = {
      {__LINE__, [] { return std::make_shared<devsim::NewerImager>(); }, 1, 1, 1, 1280, 800},
      {__LINE__, [] { return std::make_shared<devsim::OlderImager>(); }, 1, 1, 1, 640, 480},
      // No imager: the query fails and the cached size is the default.
      {__LINE__, [] { return std::make_shared<devsim::LinearScanner>(); }, 0, 0, 0, 640, 480},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Device device(row.make());
    ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
    EXPECT_EQ(h->IsThisImagerDevice(0), row.imager);
    EXPECT_EQ(h->IsThis2DDevice(0), row.twoD);
    EXPECT_EQ(h->IsThisImagerDevice(1), row.imager);  // after a new identification
    int width = 0, height = 0;
    EXPECT_EQ(h->GetImageSensorSize(&width, &height), row.sensorResult);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    EXPECT_EQ(h->GetCachedSensorWidth(), row.width);
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }

  // A base station names its scanners; commands then go to the one addressed.
  Device base(std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"Alpha", "Beta"}));
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(base));
  EXPECT_EQ(h->GetScannerCount(0), 2);
  char16_t name[32] = {};
  int length = 0;
  ASSERT_EQ(h->GetScannerName(1, name, &length, 32, 0), 1);
  EXPECT_EQ(std::u16string(name, static_cast<std::size_t>(length)), u"Beta");
  base.sim.Log().Clear();
  EXPECT_EQ(h->SetDeviceAddress(u"Beta", 4, 0), 1);
  char reply[kReplyCapacity] = {};
  EXPECT_EQ(h->QueryMenu("MNUBEP", reply, &length, kReplyCapacity, 0), 1);
  EXPECT_EQ(Printable(base.Received("MNUBEP?.")), Printable(kMenu + ":Beta:MNUBEP?."));
}

TEST_F(FacadeE2E, TextArrivingBetweenRequestsIsDeliveredOnTheWorker) {
  Device device(std::make_shared<devsim::LinearScanner>());
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
  // A request made from inside a callback on the worker runs there at once.
  std::atomic<int> timeoutSeenInCallback{-1};
  handler.SetOnData([&](int type) {
    if (type == RECEIVED_DATA_TEXT && timeoutSeenInCallback.load() < 0) timeoutSeenInCallback = h->GetResponseTimeout();
  });
  std::string scans;
  for (int i = 0; i < 30; ++i) scans += "0123456789012" + std::to_string(i) + "\r\n";  // more than one block
  device.sim.Push(devsim::ToBytes(scans));
  ASSERT_TRUE(handler.WaitFor([&] { return handler.Text().size() >= scans.size(); })) << handler.Text();
  EXPECT_EQ(handler.Text(), scans);
  for (const ReceivedData& block : handler.Data(RECEIVED_DATA_TEXT)) {
    EXPECT_NE(block.thread, std::this_thread::get_id());
    EXPECT_FALSE(block.bytes.empty());
  }
  EXPECT_EQ(timeoutSeenInCallback.load(), kAnswerTimeoutMs);
  handler.SetOnData(nullptr);
  // Requests go on as before.
  EXPECT_EQ(h->IsDeviceConnected(), 1);
}

// Grey pixels of a delivered image message, through the facade's parameter-block conversions.
std::string GreyPixels(CDeviceHandler* h, const std::string& message, int* width, int* height) {
  std::string copy = message;
  std::string pixels(4 * 1024 * 1024, '\0');
  IMAGE_PARAMETER_BLOCK block;
  block.m_pTaggedMessage = reinterpret_cast<unsigned char*>(copy.data());
  block.m_nTaggedMessageSize = static_cast<int32_t>(copy.size());
  block.m_pImageData = reinterpret_cast<unsigned char*>(pixels.data());
  block.m_nImageDataSize = static_cast<int32_t>(pixels.size());
  if (!h->ParseTaggedImage(&block, false) || !h->UnformatImageData(&block)) return {};
  *width = block.m_nWidth;
  *height = block.m_nHeight;
  return std::string(reinterpret_cast<const char*>(block.m_pImageData),
                     static_cast<std::size_t>(block.m_nImageDataSize));
}

int LargestDifference(const std::string& a, const devsim::Bytes& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<unsigned char>(a[i]) - static_cast<int>(b[i])));
  return worst;
}

TEST_F(FacadeE2E, SnapshotAndPreviewImagesReachTheApplication) {
  auto imager = std::make_shared<devsim::NewerImager>();
  Device device(imager);
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));

  ASSERT_EQ(h->Snapshot(0, 64, 0, 48, 1, 8, false), 1);
  EXPECT_EQ(h->IsSnapshotMode(), 1);
  EXPECT_EQ(imager->Imager()->TriggerMode(), 5);
  // The user pulls the trigger: the device reports it, the worker asks for the picture and delivers it.
  ASSERT_TRUE(imager->Imager()->PullTrigger(device.sim));
  ASSERT_TRUE(handler.WaitFor([&] { return !handler.Data(RECEIVED_DATA_IMAGE_MESSAGE).empty(); }));
  const ReceivedData snapshot = handler.Data(RECEIVED_DATA_IMAGE_MESSAGE).front();
  EXPECT_NE(snapshot.thread, std::this_thread::get_id());
  EXPECT_EQ(h->IsSnapshotMode(), 0);
  const auto frame = tag_peer::Decode(devsim::ToBytes(snapshot.bytes));
  ASSERT_TRUE(frame.has_value()) << Printable(snapshot.bytes.substr(0, 80));
  EXPECT_EQ(frame->command, "IMGSHP");
  ASSERT_NE(frame->Find("F"), nullptr);
  EXPECT_EQ(frame->Find("F")->value, "6");  // JPEG, as the snapshot asks
  int width = 0, height = 0;
  const std::string pixels = GreyPixels(h, snapshot.bytes, &width, &height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_LE(LargestDifference(pixels, devsim::ScenePicture(0, 0, 64, 48, 1)), 40);
  EXPECT_EQ(imager->Imager()->TriggerMode(), 0);  // put back

  // Preview, with images as parameter blocks and their bitmap form: every image asks for the next one.
  ASSERT_EQ(h->SetImageDeliveryOptions(true, true), 1);
  ASSERT_EQ(h->PreviewMode(true, 3, 6, 30), 1);
  ASSERT_TRUE(handler.WaitFor([&] { return handler.Data(RECEIVED_DATA_IMAGE_PARAMETERS).size() >= 3; }));
  // The device answers every request for the next image at once, so the line never rests; requests still get their
  // turn between two images, and stopping preview through the facade takes about one image, not a pause of the line.
  const auto asking = std::chrono::steady_clock::now();
  EXPECT_EQ(h->IsPreviewModeEnabled(), 1);
  EXPECT_EQ(h->PreviewMode(false, 0, 0, 0), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - asking, 30s);
  EXPECT_EQ(h->IsPreviewModeEnabled(), 0);
  const ReceivedData block = handler.Data(RECEIVED_DATA_IMAGE_PARAMETERS).front();
  const int sensorWidth = imager->Imager()->SensorWidth(), sensorHeight = imager->Imager()->SensorHeight();
  EXPECT_EQ(block.block.m_nWidth, sensorWidth / 3);
  EXPECT_EQ(block.block.m_nHeight, sensorHeight / 3);
  EXPECT_EQ(block.block.m_nSubsample, 3);
  EXPECT_EQ(block.block.m_nFormat, 6);
  EXPECT_EQ(block.block.m_nJpegQuality, 30);
  EXPECT_EQ(block.image.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(block.bitmap.substr(0, 2), "BM");
  EXPECT_EQ(tag_peer::Decode(devsim::ToBytes(block.message))->payload, devsim::ToBytes(block.image));
  EXPECT_EQ(handler.Data(RECEIVED_DATA_IMAGE_MESSAGE).size(), 1u);
}

// An image arrives while the application asks for something. The worker is inside the application's callback,
// which hands work to the user-interface thread and waits for it, as a blocking queued call does; the waiting caller
// serves the user-interface queue through the pump hook, so the callback, and then the request, complete.
TEST_F(FacadeE2E, ImageWhileARequestWaitsCompletesThroughThePumpHook) {
  Device device(std::make_shared<devsim::NewerImager>());
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
  UiQueue ui;
  SetPumpHook([&] { ui.Serve(); });  // this thread is the user-interface thread
  std::promise<void> inCallback;
  std::atomic<bool> uiWorkRan{false}, uiWorkTimedOut{false};
  std::thread::id uiThread;
  handler.SetOnData([&](int type) {
    if (type != RECEIVED_DATA_IMAGE_MESSAGE) return;
    inCallback.set_value();
    if (!ui.RunAndWait([&] {
          uiThread = std::this_thread::get_id();
          uiWorkRan = true;
        }))
      uiWorkTimedOut = true;
  });

  device.sim.Push(ImageFrame(16, 8));
  ASSERT_EQ(inCallback.get_future().wait_for(5s), std::future_status::ready);
  // The worker now blocks in the callback until this thread serves its queue.
  EXPECT_EQ(h->GetResponseTimeout(), kAnswerTimeoutMs);
  EXPECT_TRUE(uiWorkRan.load());
  EXPECT_FALSE(uiWorkTimedOut.load());
  EXPECT_EQ(uiThread, std::this_thread::get_id());
  EXPECT_TRUE(handler.WaitFor([&] { return handler.Data(RECEIVED_DATA_IMAGE_MESSAGE).size() == 1; }));
  handler.SetOnData(nullptr);
}

TEST_F(FacadeE2E, ARequestFromASecondThreadIsRefusedWhileOneRuns) {
  Device device(std::make_shared<devsim::NewerImager>());
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
  ASSERT_EQ(h->SetResponseTimeout(10000), 1);  // only a cap: the device answers when the test lets it
  std::promise<void> received, release;
  std::shared_future<void> released = release.get_future().share();
  device.sim.Rules().Add(devsim::Rule::Exact(kMenu + "BEPEXE1.")
                             .Handle([&](const devsim::Bytes&, devsim::DeviceSimulator&) {
                               received.set_value();
                               released.wait_for(10s);
                               return std::vector<devsim::Reply>{{devsim::ToBytes("BEPEXE1" + ACK + "."), 7}};
                             })
                             .Times(1));

  char reply[kReplyCapacity] = {};
  int length = 0;
  std::future<int> running = std::async(std::launch::async, [&] {
    return h->SendMenuCommandWithResponse("BEPEXE1.", reply, &length, kReplyCapacity, false, false);
  });
  ASSERT_EQ(received.get_future().wait_for(5s), std::future_status::ready);
  // The first request cannot end before the release, so these are refused while it runs.
  int refused[3] = {-1, -1, -1};
  std::thread second([&] {
    refused[0] = h->IsDeviceConnected();
    refused[1] = h->SendMenuCommand("BEPEXE0.");
    refused[2] = h->SetImageDeliveryOptions(true, false);
  });
  second.join();
  EXPECT_EQ(refused[0], 0);
  EXPECT_EQ(refused[1], 0);
  EXPECT_EQ(refused[2], 0);
  release.set_value();
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(running.get(), 1);
  EXPECT_EQ(Printable(Reply(reply, length)), Printable("BEPEXE1" + ACK + "."));
  // The refused requests never reached the device.
  EXPECT_EQ(Printable(device.Received("BEPEXE1.")), Printable(kMenu + "BEPEXE1."));
  EXPECT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs), 1);
}

TEST_F(FacadeE2E, AHangUpMidRequestFailsAndTheSessionOpensAgain) {
  {
    Device device(std::make_shared<devsim::NewerImager>());
    ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
    device.sim.Rules().Add(
        devsim::Rule::Exact(kMenu + "BEPEXE1.").Handle([](const devsim::Bytes&, devsim::DeviceSimulator& d) {
          d.HangUp();
          return std::vector<devsim::Reply>{};
        }));
    char reply[kReplyCapacity] = {};
    int length = 0;
    EXPECT_EQ(h->SendMenuCommandWithResponse("BEPEXE1.", reply, &length, kReplyCapacity, false, false), 0);
    EXPECT_EQ(h->IsDeviceConnected(), 0);
    EXPECT_EQ(h->CloseReaderSession(), 1);
  }
  // The cable is back on another line.
  Device device(std::make_shared<devsim::NewerImager>());
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
  EXPECT_EQ(h->IsDeviceConnected(), 1);
}

// The plain five-argument progress callback, as an application without a handler object would register it: the
// begin and end of the application download.
std::atomic<int> g_plainBegins{0}, g_plainEnds{0};
int PlainProgress(int type, int event, int, int, int) {
  if (type == TRANSFER_APPLICATION_CODE && event == EVENT_TRANSFER_BEGINS) ++g_plainBegins;
  if (type == TRANSFER_APPLICATION_CODE && event == EVENT_TRANSFER_ENDS) ++g_plainEnds;
  return 1;
}

TEST_F(FacadeE2E, FirmwareDownloadReportsItsProgressAndCanBeCancelled) {
  auto imager = std::make_shared<devsim::NewerImager>();
  Device device(imager);
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(device));
  devsim::AppImageLayout layout;
  layout.deviceTypes = {5};
  layout.tags = {"CORDED"};
  layout.bodyBytes = 20000;
  const devsim::Bytes image = devsim::MakeApplicationImage(layout);
  devsim::FirmwareSetup setup;
  setup.expectedImage = image;
  imager->Firmware().Configure(setup);
  g_plainBegins = 0;
  g_plainEnds = 0;
  ASSERT_EQ(h->SetProgressCallback(&PlainProgress), 1);

  // Even when asked not to wait, the transfer ends before the call returns: its text and the device's store are
  // final then, and nothing writes the caller's buffer later.
  ASSERT_EQ(h->SetSynchronousTransfers(false), 1);
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(h->WriteVantorApplication(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()), text,
                                      false, true, true),
            1)
      << text;
  EXPECT_STREQ(text, "Successfully flashed ");
  EXPECT_EQ(imager->Firmware().Outcome().state, devsim::FirmwareOutcome::State::Stored);
  EXPECT_TRUE(imager->Firmware().Outcome().image == image);

  // Begin, progress that only grows, end; through the handler and the plain callback alike.
  std::vector<ProgressEvent> reports;
  for (const ProgressEvent& p : handler.Progress(TRANSFER_APPLICATION_CODE))
    if (!p.withParameters) reports.push_back(p);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front().event, EVENT_TRANSFER_BEGINS);
  EXPECT_EQ(reports.back().event, EVENT_TRANSFER_ENDS);
  int position = 0, progressReports = 0;
  for (const ProgressEvent& p : reports) {
    if (p.event != EVENT_PROGRESS) continue;
    ++progressReports;
    EXPECT_GE(p.position, position);
    position = p.position;
  }
  EXPECT_GT(progressReports, 0);
  EXPECT_GT(position, 0);
  EXPECT_EQ(g_plainBegins.load(), 1);
  EXPECT_EQ(g_plainEnds.load(), 1);

  // A Cancel pressed during the transfer (the abort flag, set from the progress report once data has been
  // acknowledged) stops it with a failure.
  imager->Firmware().Configure(setup);
  handler.Clear();
  device.sim.Log().Clear();
  handler.SetOnProgress([](const ProgressEvent& p) {
    if (p.type == TRANSFER_APPLICATION_CODE && p.event == EVENT_PROGRESS && p.position > 0) SetAbortFlag();
  });
  EXPECT_EQ(h->WriteVantorApplication(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()), text,
                                      false, true, true),
            0);
  handler.SetOnProgress(nullptr);
  EXPECT_EQ(imager->Firmware().Outcome().state, devsim::FirmwareOutcome::State::Broken);
  EXPECT_STRNE(text, "Successfully flashed ");
  // The download puts the device's settings back while the abort flag still stands, so it does not wait for their
  // answers; on a slow line they come in after it returned. Once the device has sent them, the next request (whose
  // probe drops what came before it) starts afresh: one Escape does not poison later work.
  const std::string putBack = "232WRD2" + ACK + "!";
  EXPECT_TRUE(device.sim.WaitUntil(
      [&] {
        const devsim::Bytes sent = device.sim.Log().Sent();
        const std::string all(sent.begin(), sent.end());
        const std::size_t first = all.find(putBack);  // the preparation's answer, then the put-back's
        return first != std::string::npos && all.find(putBack, first + 1) != std::string::npos;
      },
      5000ms));
  EXPECT_EQ(h->IsDeviceConnected(), 1);
  char reply[kReplyCapacity] = {};
  int length = 0;
  EXPECT_EQ(h->QueryMenu("ASYSTA", reply, &length, kReplyCapacity, 0), 1);
  EXPECT_EQ(Reply(reply, length), "0");  // the device's setting was put back
}

TEST_F(FacadeE2E, UnthreadedSessionRunsRequestsOnTheCaller) {
  Device device(std::make_shared<devsim::LinearScanner>());
  ASSERT_EQ(h->OpenReaderSession(device.path.c_str(), device.Baud()), 1);
  EXPECT_FALSE(h->IsThreaded());
  EXPECT_EQ(h->IsDeviceConnected(), 1);
  // Nothing is read between requests; the application hands received bytes to the parser itself.
  const std::string scan = "4006381333931\r\n";
  EXPECT_EQ(h->ParseReceivedData(scan.data(), static_cast<int>(scan.size()), false), 1);
  ASSERT_TRUE(handler.WaitFor([&] { return handler.Text() == scan; })) << Printable(handler.Text());
  EXPECT_EQ(handler.Data(RECEIVED_DATA_TEXT).front().thread, std::this_thread::get_id());
  ASSERT_EQ(h->CloseReaderSession(), 1);

  // A threaded session leaves the parsing to its worker.
  Device imager(std::make_shared<devsim::NewerImager>());
  ASSERT_NO_FATAL_FAILURE(OpenThreaded(imager));
  EXPECT_EQ(h->ParseReceivedData(scan.data(), static_cast<int>(scan.size()), false), 0);
}

}  // namespace
