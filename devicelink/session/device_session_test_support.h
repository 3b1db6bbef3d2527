// A command engine on the program's end of a simulated device's line, for the engine's end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace device_session_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline const std::string kMenu = "\x16M\r";
inline const std::string kThird = "\x16Y\r";
inline const std::string ACK = "\x06", ENQ = "\x05", NAK = "\x15";

inline std::string Text(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}

inline std::string Printable(const std::string& s) {
  return devsim::ToPrintable(devsim::ToBytes(s));
}

inline std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

inline long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Limits for answers that do come: generous, because a loaded machine may leave the device's thread waiting, and an
// exchange that goes right ends as soon as its answer is in. Tests that expect silence set short limits themselves.
inline constexpr int kAnswerTimeoutMs = 5000;
inline constexpr int kProbeByteTimeoutMs = 2000;

// One personality on its own line and an engine opened at the device's rate.
struct Bench {
  explicit Bench(std::shared_ptr<devsim::MenuDevice> p, const DeviceSessionLinks& links = {})
      : personality(std::move(p)), sim(personality->DefaultLine()), session(links) {
    ClearAbortFlag();
    sim.SetPersonality(personality);
    session.SetResponseTimeout(kAnswerTimeoutMs);
    session.SetByteTimeout(kProbeByteTimeoutMs);
    const std::u16string path = Wide(sim.SlavePath());
    opened = session.OpenPort(path.c_str(), static_cast<int>(sim.Line().baud), "8N1") == 2;
  }

  // Everything the device received, once the expected tail has arrived.
  std::string Received(const std::string& tail) {
    EXPECT_TRUE(sim.WaitForReceived(devsim::ToBytes(tail), std::chrono::milliseconds(kAnswerTimeoutMs)))
        << sim.Log().Dump();
    const devsim::Bytes bytes = sim.Log().Received();
    return std::string(bytes.begin(), bytes.end());
  }
  void ClearLog() { sim.Log().Clear(); }

  std::shared_ptr<devsim::MenuDevice> personality;
  devsim::DeviceSimulator sim;
  CDeviceSession session;
  bool opened = false;
};

}  // namespace device_session_test
