// What the facade's end-to-end tests and its benchmark share: a recording application handler, a fake
// user-interface queue served by the pump hook, and a simulated device on its own line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/handler/event_handler.h"
#include "devicelink/handler/image_parameter_block.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace facade_e2e {

using namespace std::chrono_literals;

// Limits for answers that do come: generous, because a loaded machine may leave the device's thread waiting, and a
// request that goes right ends as soon as its answer is in.
inline constexpr int kAnswerTimeoutMs = 5000;
inline constexpr int kProbeByteTimeoutMs = 2000;

inline const std::string kMenu = "\x16M\r";
inline const std::string ACK = "\x06", ENQ = "\x05", NAK = "\x15";

inline std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

inline std::string Printable(const std::string& s) {
  return devsim::ToPrintable(devsim::ToBytes(s));
}

// One call of ProcessReceivedData, copied while the data was valid.
struct ReceivedData {
  int type = -1;
  std::string bytes;                   // types 0 to 2
  IMAGE_PARAMETER_BLOCK block;         // type 3; the pointers are stale after the call
  std::string image, bitmap, message;  // type 3: what the pointers showed
  std::thread::id thread;
};

struct ProgressEvent {
  int type, event, delta, position, total;
  bool withParameters;  // reported through UpdateProgressWithParametersArray
};

// The application's handler for all four slots. Thread-safe: the worker calls it while the test thread reads.
class RecordingHandler : public XEventHandler {
 public:
  // Runs inside ProcessReceivedData (on the thread that delivers), before the data is recorded.
  void SetOnData(std::function<void(int type)> hook);
  // Runs inside UpdateProgress, after the report is recorded.
  void SetOnProgress(std::function<void(const ProgressEvent&)> hook);

  int UpdateProgress(int type, int event, int delta, int position, int total) override;
  int UpdateProgressWithParametersArray(int type, int event, int delta, int position, int total, char16_t* name,
                                        bool checkOnly, void** parameters, int count) override;
  int UpdateProgressWithoutTransferType(unsigned position, unsigned total) override;
  int ProcessReceivedData(int type, void* data, int size) override;

  // Waits until condition() holds under the handler's lock; re-checked on every call into the handler.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms);
  std::vector<ReceivedData> Data(int type) const;
  std::vector<ProgressEvent> Progress(int type) const;
  // Every text block (type 0) joined.
  std::string Text() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<ReceivedData> m_data;
  std::vector<ProgressEvent> m_progress;
  std::uint64_t m_generation = 0;  // counts the recorded calls
  std::function<void(int)> m_onData;
  std::function<void(const ProgressEvent&)> m_onProgress;
};

// The user-interface thread's event queue: work posted from another thread runs when the pump hook serves the queue,
// as a blocking queued invocation in the application does.
class UiQueue {
 public:
  // Runs every pending item; the pump hook of the user-interface thread.
  void Serve();
  // Posts work and waits until the user-interface thread has run it; false when it did not within the timeout.
  bool RunAndWait(std::function<void()> work, std::chrono::milliseconds timeout = 5000ms);

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_items;
};

// A simulated device on its own line at the personality's rate. A probe at a wrong rate gets a garbled NAK back, so a
// rate search moves on once the device has heard it.
struct Device {
  explicit Device(std::shared_ptr<devsim::MenuDevice> p) : personality(std::move(p)), sim(personality->DefaultLine()) {
    sim.SetPersonality(personality);
    sim.SetNoiseAnswer({0x15});
    path = Wide(sim.SlavePath());
  }
  [[nodiscard]] int Baud() const { return static_cast<int>(sim.Line().baud); }
  // Everything the device received, once the tail has arrived.
  std::string Received(const std::string& tail);
  // A menu request answered once with a fixed reply.
  void Answer(const std::string& command, const std::string& reply);

  std::shared_ptr<devsim::MenuDevice> personality;
  devsim::DeviceSimulator sim;
  std::u16string path;
};

}  // namespace facade_e2e
