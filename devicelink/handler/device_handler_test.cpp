// The facade's own machinery: guards and the busy check, the hand-over to the worker with the pump hook, requests
// from inside callbacks, progress forwarding, the abort flag, reply buffers, the port loan and the sensor-size cache.
// The broad device dialogues through the facade live in tests/e2e.
#include "devicelink/handler/device_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/handler/transfer_codes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/strings/twstring.h"
#include "devicelink/winutil/win_util.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/fault.h"
#include "tests/devsim/personalities.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Records every notification as a line; tests may act inside the calls.
class Recorder : public XEventHandler {
 public:
  int UpdateProgress(int type, int event, int delta, int position, int total) override {
    Add("P " + Numbers({type, event, delta, position, total}));
    if (onProgress) onProgress(type, event);
    return 1;
  }
  int UpdateProgressWithParametersArray(int type, int event, int delta, int position, int total, char16_t* name,
                                        bool checkOnly, void** parameters, int count) override {
    std::string text;
    for (const char16_t* c = name; c != nullptr && *c != 0; ++c) text.push_back(static_cast<char>(*c));
    Add("A " + Numbers({type, event, delta, position, total}) + " '" + text + "'" + (checkOnly ? " check" : "") +
        (parameters != nullptr || count != 0 ? " params" : ""));
    if (onParameters) onParameters(type, event);
    return 1;
  }
  int UpdateProgressWithoutTransferType(unsigned position, unsigned total) override {
    Add("W " + Numbers({static_cast<int>(position), static_cast<int>(total)}));
    return 1;
  }
  int ProcessReceivedData(int type, void* data, int size) override {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (type == RECEIVED_DATA_TEXT) m_text.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    Add("D " + Numbers({type, size}));
    if (onData) onData(type);
    return 1;
  }

  std::vector<std::string> Lines() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  void Clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_text.clear();
  }
  std::string Text() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [&] { return m_text.find(text) != std::string::npos; });
  }

  std::function<void(int type, int event)> onProgress;
  std::function<void(int type, int event)> onParameters;
  std::function<void(int type)> onData;

 private:
  static std::string Numbers(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
      if (!out.empty()) out += ',';
      out += std::to_string(v);
    }
    return out;
  }
  void Add(std::string line) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.push_back(std::move(line));
    }
    m_cv.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_lines;
  std::string m_text;
};

// Limits for answers that do come: generous, because a loaded machine may leave the device's thread waiting, and a
// request that goes right ends as soon as its answer is in.
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kProbeByteTimeoutMs = 2000;

// The facade with a recorder for all four notifications, and a simulated device when one is given. The session is
// closed and the singleton destroyed at the end of each test.
struct Facade {
  explicit Facade(std::shared_ptr<devsim::MenuDevice> device = nullptr) : personality(std::move(device)) {
    ClearAbortFlag();
    if (personality) {
      sim = std::make_unique<devsim::DeviceSimulator>(personality->DefaultLine());
      sim->SetPersonality(personality);
      port = Wide(sim->SlavePath());
    }
    handler = CDeviceHandler::GetInstance();
    handler->InitializeDeviceSession();
    CDeviceSession* engine = CDeviceHandler::m_pDeviceSession;
    engine->SetResponseTimeout(kAnswerTimeoutMs);
    engine->SetByteTimeout(kProbeByteTimeoutMs);
    CReceivedDataParser::Timeouts timeouts;
    timeouts.textSilenceMs = 20;
    engine->SetReceivedDataTimeouts(timeouts);
    handler->ProgressUpdateHandler(&recorder);
    handler->ProgressUpdateWithParametersArrayHandler(&recorder);
    handler->ProgressUpdateWithoutTransferTypeHandler(&recorder);
    handler->ReceivedDataHandler(&recorder);
  }
  ~Facade() { Close(); }
  void Close() {
    if (handler == nullptr) return;
    handler->CloseReaderSession();
    CDeviceHandler::CloseInstance();
    handler = nullptr;
    SetPumpHook({});
    ClearAbortFlag();
  }
  // Declared after the test's locals that its callbacks use: the worker has stopped before they go out of scope.
  struct ClosedFirst {
    Facade& f;
    ~ClosedFirst() { f.Close(); }
  };

  int Open(bool threaded, bool identify = false) {
    const int baud = static_cast<int>(personality->DefaultLine().baud);
    return handler->OpenReaderSessionAndIdentifyDevice(threaded, port.c_str(), baud, "8N1", &openResult, identify,
                                                       false, &foundBaud);
  }

  std::shared_ptr<devsim::MenuDevice> personality;
  std::unique_ptr<devsim::DeviceSimulator> sim;
  std::u16string port;
  Recorder recorder;
  CDeviceHandler* handler = nullptr;
  int openResult = -1;
  int foundBaud = 0;
};

std::shared_ptr<devsim::MenuDevice> Newer() {
  return std::make_shared<devsim::NewerImager>();
}

// A gate the worker stops at (inside a callback) until the test opens it.
struct Gate {
  void Enter() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    cv.notify_all();
    cv.wait_for(lock, 10s, [&] { return open; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, 10s, [&] { return entered; });
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false;
  bool open = false;
};

TEST(DeviceHandlerGuards, RequestsNeedTheEngineAndASessionAndTransfersSayWhy) {
  Recorder early;
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // No engine yet: not even registrations.
  EXPECT_EQ(handler->ProgressUpdateHandler(&early), 0);
  EXPECT_EQ(handler->SetClearRTS(3), -1);
  EXPECT_EQ(handler->GetCommunicationHandler(), nullptr);
  CDeviceHandler::CloseInstance();

  Facade f;  // the engine exists, registrations done before any session
  for (auto registration : {&CDeviceHandler::ProgressUpdateHandler, &CDeviceHandler::ReceivedDataHandler}) {
    EXPECT_EQ((f.handler->*registration)(&f.recorder), 1);
  }
  EXPECT_EQ(f.handler->SetProgressCallback(nullptr), 1);
  EXPECT_EQ(f.handler->SetProgressWithoutTypeCallback(nullptr), 0);  // needs a session
  EXPECT_EQ(f.handler->IsDeviceConnected(), 0);
  EXPECT_EQ(f.handler->SetImageDeliveryOptions(true, false), 0);
  EXPECT_EQ(f.handler->CloseReaderSession(), 0);

  struct Row {
    const char* name;
    std::function<int(char*)> call;
    const char* refused;
    const char* portClosed;
  };
  const char data[4] = {1, 2, 3, 4};
  const std::vector<Row> rows = {
      {"14", [&](char* t) { return f.handler->SendScriptSession("s", 0, data, 4, t, 2, 0); },
       "Failed to flash into device\r\nNo reader session",
       "Failed to flash into device\r\nUnable to open the comm port"},
      {"16", [&](char* t) { return f.handler->WriteVantorApplication(data, 4, t, false, false, false); },
       "Failed to flash into device\r\nNo reader session",
       "Failed to flash into device\r\nUnable to open the comm port"},
      {"18", [&](char* t) { return f.handler->StoreFlashImage(data, 4, t, false, 0); },
       "Failed to flash image into device\r\nNo reader session",
       "Failed to flash image into device\r\nUnable to open the comm port"},
      {"19", [&](char* t) { return f.handler->RetrieveFlashImage(t, false, 2, 0, 4, false, false); },
       "Failed to start flash image retrieval\r\nNo reader session",
       "Failed to start flash image retrieval\r\nUnable to open the comm port"},
      {"20", [&](char* t) { return f.handler->StoreFile("f", 2, data, 4, t, false, 0, 0); },
       "Failed to flash image into device\r\nNo reader session",
       "Failed to flash into device\r\nUnable to open the comm port"},
      {"21", [&](char* t) { return f.handler->ShipImage(data, 4, 2, 2, t, 2, 5); },
       "Failed to send image to device\r\nNo reader session",
       "Failed to send image to device\r\nUnable to open the comm port"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char text[TTAG_RESULT_TEXT_SIZE] = "untouched";
    EXPECT_EQ(row.call(text), 0);
    EXPECT_STREQ(text, row.refused);
  }

  // A session without a port: one at a time; requests run, the transfers find no port.
  EXPECT_EQ(f.handler->OpenReaderSession(nullptr, 0), 1);
  EXPECT_EQ(f.handler->OpenReaderSession(nullptr, 0), 0);
  int openResult = -1;
  EXPECT_EQ(f.handler->OpenReaderSessionAndIdentifyDevice(true, nullptr, 0, "", &openResult, false, false, nullptr), 0);
  EXPECT_EQ(openResult, 0);
  EXPECT_EQ(f.handler->SetResponseTimeout(700), 1);
  EXPECT_EQ(f.handler->GetResponseTimeout(), 700);
  EXPECT_EQ(f.handler->SetSynchronousTransfers(false), 1);  // the texts are there when the call returns all the same
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char text[TTAG_RESULT_TEXT_SIZE] = "untouched";
    EXPECT_EQ(row.call(text), 0);
    EXPECT_STREQ(text, row.portClosed);
  }
  EXPECT_EQ(f.handler->CloseReaderSession(), 1);
  EXPECT_EQ(f.handler->CloseReaderSession(), 0);
  EXPECT_EQ(f.handler->IsDeviceConnected(), 0);
  EXPECT_EQ(f.handler->OpenReaderSession(nullptr, 0), 1);  // open again after the close
}

TEST(DeviceHandlerGuards, SendingAnImageToAPortThatDoesNotOpenLeavesNoSessionBehind) {
  Facade f;
  const char pixels[4] = {0, 1, 2, 3};
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  EXPECT_EQ(f.handler->SendImageToDevice("/dev/imvara-no-such-port", 9600, pixels, 4, 2, 2, text, 2, 5, nullptr), 0);
  EXPECT_STREQ(text, "Failed to send image to device\r\nUnable to open the comm port");
  EXPECT_FALSE(f.handler->IsSessionOpen());
  // A session of the application's own is left as it is.
  ASSERT_EQ(f.handler->OpenReaderSession(nullptr, 0), 1);
  EXPECT_EQ(f.handler->SendImageToDevice("/dev/imvara-no-such-port", 9600, pixels, 4, 2, 2, text, 2, 5, nullptr), 0);
  EXPECT_TRUE(f.handler->IsSessionOpen());
}

TEST(DeviceHandlerReplies, MenuReplyIsCutToTheBufferAndTheCutIsReported) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(true, true), 1);
  EXPECT_EQ(f.openResult, 3);
  EXPECT_EQ(f.foundBaud, 115200);
  const std::string full = "C39ENA1\x06.";
  struct Row {
    int capacity;
    std::string expected;
    bool truncated;
  };
  const Row rows[] = {
      {64, full, false},
      {static_cast<int>(full.size()) + 1, full, false},
      {static_cast<int>(full.size()), full.substr(0, full.size() - 1), true},
      {4, "C39", true},
      {1, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capacity);
    std::vector<char> reply(static_cast<std::size_t>(row.capacity) + 8, '#');
    int length = -1;
    EXPECT_EQ(f.handler->SendMenuCommandWithResponse("C39ENA?.", reply.data(), &length, row.capacity, false, false), 1);
    EXPECT_EQ(length, static_cast<int>(row.expected.size()));
    EXPECT_EQ(std::string(reply.data()), row.expected);
    EXPECT_EQ(reply[static_cast<std::size_t>(row.capacity)], '#');  // nothing past the buffer
    EXPECT_EQ(f.handler->WasLastReplyTruncated(), row.truncated);
  }
}

TEST(DeviceHandlerOpen, BaudZeroStartsAtTheFirstRateAndSearches) {
  auto scanner = std::make_shared<devsim::LinearScanner>();  // answers at 9600 only
  Facade f(scanner);
  // A probe at a wrong rate gets a garbled NAK back, so each wrong rate ends once the device has heard it.
  f.sim->SetNoiseAnswer({0x15});
  int openResult = -1;
  int baud = 0;
  // Told not to try other rates, yet rate 0 names none to try.
  EXPECT_EQ(f.handler->OpenReaderSessionAndIdentifyDevice(true, f.port.c_str(), 0, "", &openResult, true, false, &baud),
            1);
  EXPECT_EQ(openResult, 3);
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(f.handler->GetCommunicationHandler()->GetBaudRate(), 9600);
}

TEST(DeviceHandlerBusy, ASecondRequestIsRefusedAtOnceAndTheRunningOneGoesOn) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(true), 1);
  Gate gate;
  std::atomic<bool> armed{true};
  const Facade::ClosedFirst closedFirst{f};
  f.recorder.onParameters = [&](int type, int event) {
    if (type == TRANSFER_REQUEST && event == EVENT_REQUEST_BEGINS && armed.exchange(false)) gate.Enter();
  };
  char reply[64] = {};
  int length = 0;
  auto running = std::async(std::launch::async, [&] {
    return f.handler->SendMenuCommandWithResponse("C39ENA?.", reply, &length, sizeof reply, false, false);
  });
  ASSERT_TRUE(gate.WaitEntered());
  // Refused from this thread and from others, without waiting for the running request.
  EXPECT_EQ(f.handler->GetResponseTimeout(), 0);
  EXPECT_EQ(std::async(std::launch::async, [&] { return f.handler->IsDeviceConnected(); }).get(), 0);
  EXPECT_EQ(f.handler->CloseReaderSession(), 0);
  gate.Open();
  EXPECT_EQ(running.get(), 1);
  EXPECT_EQ(std::string(reply, static_cast<std::size_t>(length)), "C39ENA1\x06.");
  EXPECT_EQ(f.handler->GetResponseTimeout(), kAnswerTimeoutMs);
}

TEST(DeviceHandlerBusy, OfThreadsStartingTogetherExactlyOnePasses) {
  Facade f;
  ASSERT_EQ(f.handler->OpenReaderSessionAndIdentifyDevice(true, nullptr, 0, "", nullptr, false, false, nullptr), 1);
  constexpr int kThreads = 8;
  std::mutex mutex;
  std::condition_variable cv;
  int finished = 0;
  const Facade::ClosedFirst closedFirst{f};
  // The one that got through holds the worker until every other caller has had its answer.
  f.recorder.onParameters = [&](int type, int event) {
    if (type != TRANSFER_REQUEST || event != EVENT_REQUEST_BEGINS) return;
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, 10s, [&] { return finished == kThreads - 1; });
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    finished = 0;
    std::atomic<int> passed{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        const int result = f.handler->GetResponseTimeout();
        if (result != 0) {
          passed.fetch_add(1);
          return;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        cv.notify_all();
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(passed.load(), 1);
  }
}

// A stand-in for the user-interface thread's event queue: callbacks on the worker post work to it and block until it
// ran, as a blocking queued invocation does.
class FakeUiQueue {
 public:
  void RunPending() {
    std::deque<std::packaged_task<void()>> tasks;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      tasks.swap(m_tasks);
    }
    for (auto& task : tasks) task();
  }
  // False when the queue was not served in time (a deadlock without the pump).
  bool RunBlocking(std::function<void()> work) {
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    return done.wait_for(10s) == std::future_status::ready;
  }

 private:
  std::mutex m_mutex;
  std::deque<std::packaged_task<void()>> m_tasks;
};

TEST(DeviceHandlerPump, CallbacksThatWaitForTheUserInterfaceThreadDoNotDeadlockTheHandOver) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(true), 1);
  FakeUiQueue ui;
  const std::thread::id uiThread = std::this_thread::get_id();
  std::atomic<int> served{0};
  std::atomic<int> elsewhere{0};
  std::atomic<int> stuck{0};
  auto onUi = [&] {
    const bool ran = ui.RunBlocking([&] {
      served.fetch_add(1);
      if (std::this_thread::get_id() != uiThread) elsewhere.fetch_add(1);
    });
    if (!ran) stuck.fetch_add(1);
  };
  const Facade::ClosedFirst closedFirst{f};
  f.recorder.onProgress = [&](int, int) { onUi(); };
  f.recorder.onParameters = [&](int, int) { onUi(); };
  SetPumpHook([&] { ui.RunPending(); });

  char reply[64] = {};
  int length = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.handler->SendMenuCommandWithResponse("C39ENA?.", reply, &length, sizeof reply, false, false), 1);
    EXPECT_EQ(std::string(reply), "C39ENA1\x06.");
  }
  EXPECT_GE(served.load(), 6);  // at least the begin and end of each request
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(stuck.load(), 0);
  SetPumpHook({});
  ui.RunPending();
}

TEST(DeviceHandlerWorker, ARequestFromACallbackRunsAtOnceUnlessOneRunsThere) {
  Facade f(Newer());
  // Between requests: received text reaches the handler on the worker, which may ask the facade at once.
  std::promise<std::pair<int, std::thread::id>> fromData;
  std::atomic<bool> askOnData{true};
  std::atomic<int> nested{-1};
  const Facade::ClosedFirst closedFirst{f};
  f.recorder.onData = [&](int) {
    if (askOnData.exchange(false)) fromData.set_value({f.handler->GetResponseTimeout(), std::this_thread::get_id()});
  };
  ASSERT_EQ(f.Open(true), 1);
  f.sim->Push(devsim::ToBytes("SCANNED"));
  auto answer = fromData.get_future();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  const auto [timeout, thread] = answer.get();
  EXPECT_EQ(timeout, kAnswerTimeoutMs);
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_TRUE(f.recorder.WaitForText("SCANNED", 5s));

  // Inside a running request: refused, and the running one is not disturbed.
  f.recorder.onParameters = [&](int type, int event) {
    if (type == TRANSFER_REQUEST && event == EVENT_REQUEST_BEGINS) nested = f.handler->GetResponseTimeout();
  };
  char reply[64] = {};
  int length = 0;
  EXPECT_EQ(f.handler->SendMenuCommandWithResponse("C39ENA?.", reply, &length, sizeof reply, false, false), 1);
  EXPECT_EQ(nested.load(), 0);
  EXPECT_EQ(std::string(reply), "C39ENA1\x06.");
}

// SYN, 0xFE, the body's length (32 bits, little-endian), CR, the body.
std::string TaggedMessage(const std::string& body) {
  std::string m = "\x16\xFE";
  for (int i = 0; i < 4; ++i) m.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
  return m + "\r" + body;
}

// The device sends tagged messages without ever leaving the line quiet as long as the parser waits for; requests
// and port loans still get their turn between two messages, while the messages keep coming.
TEST(DeviceHandlerWorker, RequestsAndLoansGetTheirTurnWhileTheDeviceNeverPauses) {
  Facade f(Newer());
  std::atomic<int> delivered{0};
  const Facade::ClosedFirst closedFirst{f};
  f.recorder.onData = [&](int) { delivered.fetch_add(1); };
  ASSERT_EQ(f.Open(true), 1);
  std::atomic<bool> stop{false};
  std::atomic<bool> feederEnded{false};
  std::thread feeder([&] {
    const auto cap = Clock::now() + 60s;
    while (!stop.load() && Clock::now() < cap) {
      f.sim->Push(devsim::ToBytes(TaggedMessage("VRFRESscan")));
      std::this_thread::sleep_for(2ms);
    }
    feederEnded = true;
  });
  for (const auto deadline = Clock::now() + 10s; delivered.load() < 3 && Clock::now() < deadline;) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(delivered.load(), 3);
  EXPECT_EQ(f.handler->SetResponseTimeout(900), 1);
  { CDeviceHandler::PortLoan loan(f.handler); }
  EXPECT_EQ(f.handler->GetResponseTimeout(), 900);
  EXPECT_FALSE(feederEnded.load());  // served while the device was still sending
  stop = true;
  feeder.join();
}

int g_plainCalls[16][5];
int g_plainCount = 0;
int RecordPlain(int type, int event, int delta, int position, int total) {
  if (g_plainCount < 16) {
    int* row = g_plainCalls[g_plainCount++];
    row[0] = type, row[1] = event, row[2] = delta, row[3] = position, row[4] = total;
  }
  return 1;
}

TEST(DeviceHandlerProgress, StatusCallsReachTheHandlersInOrderWithTheirValues) {
  Facade f;
  ASSERT_EQ(f.handler->OpenReaderSession(nullptr, 0), 1);
  ASSERT_EQ(f.handler->SetProgressCallback(&RecordPlain), 1);
  f.recorder.Clear();
  g_plainCount = 0;

  f.handler->SetTransferType(TRANSFER_FILE);
  TWSTRING name(u"flash.bin");
  f.handler->StartTransfer(&name);
  EXPECT_TRUE(f.handler->ReportProgress(100, 1000, true));
  f.handler->ReportProgress(50, 1000);  // the short form: checkOnly false
  f.handler->SetPosition(120);          // went back: no growth, total kept
  f.handler->SetPosition(400, 2000);
  f.handler->ReportSubPhase(2);
  f.handler->ReportSubPhase(7);  // unknown phase: event 0
  f.handler->EndTransfer();

  const std::vector<std::string> expected = {
      "A 0,4,0,0,0 '' check",  // the first transfer of no request begins one
      "P 12,0,0,0,1048576",
      "A 12,0,0,0,1048576 'flash.bin'",
      "W 100,1000",
      "P 12,2,100,100,1000",
      "A 12,2,100,100,1000 '' check",
      "W 150,1000",
      "P 12,2,50,150,1000",
      "A 12,2,50,150,1000 ''",
      "W 120,1000",
      "P 12,2,0,120,1000",
      "A 12,2,0,120,1000 ''",
      "W 400,2000",
      "P 12,2,280,400,2000",
      "A 12,2,280,400,2000 ''",
      "P 12,8,0,400,2000",
      "P 12,0,0,400,2000",
      "P 12,1,0,400,2000",
      "A 12,1,0,400,2000 ''",
      "A 0,5,0,0,0 '' check",
  };
  EXPECT_EQ(f.recorder.Lines(), expected);
  const int plain[][5] = {{12, 0, 0, 0, 1048576}, {12, 2, 0, 120, 1000}, {12, 2, 280, 400, 2000},
                          {12, 8, 0, 400, 2000},  {12, 0, 0, 400, 2000}, {12, 1, 0, 400, 2000}};
  ASSERT_EQ(g_plainCount, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(std::equal(plain[i], plain[i] + 5, g_plainCalls[i]));
  }
  f.handler->SetProgressCallback(nullptr);
}

TEST(DeviceHandlerProgress, TheAbortFlagStopsLongWorkAndANewRequestClearsIt) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(false), 1);  // no worker that could clear the flag on its own
  EXPECT_TRUE(f.handler->ReportProgress(0, 0, true));
  SetAbortFlag();
  EXPECT_FALSE(f.handler->ReportProgress(0, 0, true));
  EXPECT_EQ(f.handler->SetResponseTimeout(20000), 1);  // the new request cleared the flag
  EXPECT_TRUE(f.handler->ReportProgress(0, 0, true));

  // The device stays silent; a Cancel during the wait ends the request long before its limit.
  f.sim->Faults().Arm(devsim::Fault::Silence());
  std::atomic<bool> cancelled{false};
  f.recorder.onProgress = [&](int, int event) {
    if (event == EVENT_PROGRESS && !cancelled.exchange(true)) SetAbortFlag();
  };
  char reply[16] = {};
  int length = -1;
  const auto start = Clock::now();
  EXPECT_EQ(f.handler->SendMenuCommandWithResponse("C39ENA?.", reply, &length, sizeof reply, false, false), 0);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_TRUE(cancelled.load());
}

TEST(DeviceHandlerImaging, SensorSizeIsCachedAndFallsBackTo640x480) {
  struct Row {
    const char* name;
    std::shared_ptr<devsim::MenuDevice> device;
    int result;
    int width;
    int height;
  };
  const Row rows[] = {
      {"no imager", std::make_shared<devsim::LinearScanner>(), 0, 640, 480},
      {"newer imager", Newer(), 1, 1280, 800},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Facade f(row.device);
    ASSERT_EQ(f.Open(true), 1);
    EXPECT_EQ(f.handler->GetCachedSensorWidth(), 0);
    int width = -1;
    int height = -1;
    EXPECT_EQ(f.handler->GetImageSensorSize(&width, &height), row.result);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    EXPECT_EQ(f.handler->GetCachedSensorWidth(), row.width);
    EXPECT_EQ(f.handler->GetCachedSensorHeight(), row.height);
  }
}

TEST(DeviceHandlerPort, ALentPortIsNotParsedUntilItComesBack) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(true), 1);
  CCommunicationHandler* port = f.handler->GetCommunicationHandler();
  {
    CDeviceHandler::PortLoan loan(f.handler);
    f.sim->Push(devsim::ToBytes("DIRECT"));
    TSTRING direct;
    ASSERT_EQ(port->ReadString(&direct, 6, 2000), 1);
    EXPECT_EQ(std::string(direct.buffer, direct.size), "DIRECT");
  }
  f.sim->Push(devsim::ToBytes("PARSED"));
  EXPECT_TRUE(f.recorder.WaitForText("PARSED", 5s));
  EXPECT_EQ(f.recorder.Text(), "PARSED");
}

TEST(DeviceHandlerPort, AnEscapeBetweenRequestsDoesNotStopLaterScans) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(true), 1);
  SetAbortFlag();
  f.sim->Push(devsim::ToBytes("AFTER ESCAPE"));
  EXPECT_TRUE(f.recorder.WaitForText("AFTER ESCAPE", 5s));
}

TEST(DeviceHandlerUnthreaded, RequestsRunOnTheCallerAndParseOnlyWhenAsked) {
  Facade f(Newer());
  ASSERT_EQ(f.Open(false), 1);
  std::atomic<bool> onCaller{true};
  const std::thread::id caller = std::this_thread::get_id();
  f.recorder.onParameters = [&](int, int) {
    if (std::this_thread::get_id() != caller) onCaller = false;
  };
  char reply[32] = {};
  int length = 0;
  EXPECT_EQ(f.handler->QueryMenu("C39ENA", reply, &length, sizeof reply, 0), 1);
  EXPECT_EQ(std::string(reply), "1");
  EXPECT_TRUE(onCaller.load());
  // Nothing reads between requests; request 11 hands the parser bytes of the caller's.
  f.sim->Push(devsim::ToBytes("IGNORED"));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(f.recorder.Text(), "");
  EXPECT_EQ(f.handler->ParseReceivedData("GIVEN", 5, false), 1);
  EXPECT_NE(f.recorder.Text().find("GIVEN"), std::string::npos);
}

TEST(DeviceHandlerUnthreaded, ParsingGivenBytesIsRefusedInAThreadedSession) {
  Facade f;
  ASSERT_EQ(f.handler->OpenReaderSessionAndIdentifyDevice(true, nullptr, 0, "", nullptr, false, false, nullptr), 1);
  EXPECT_EQ(f.handler->ParseReceivedData("GIVEN", 5, false), 0);
  EXPECT_EQ(f.handler->GetResponseTimeout(), kAnswerTimeoutMs);
}

}  // namespace
