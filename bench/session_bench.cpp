// A menu-command round trip through the command engine to a simulated device over a pseudo-terminal, beside the
// same bytes written and read with plain POSIX calls: once to the same simulated device (the engine's own
// overhead) and once to a bare echo on a pseudo-terminal pair (the floor of any round trip).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "devicelink/session/device_session.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/devsim/pty_pair.h"
#include "tests/devsim/test_slave_port.h"

namespace {

using namespace std::chrono_literals;

const std::string kCommand = "C39ENA?.";
const std::string kRequest = "\x16M\r" + kCommand;
const std::string kReply = "C39ENA1\x06.";
// The device logs every byte it receives; the log is emptied now and then so that it does not grow.
constexpr int kLogClearEvery = 1024;

std::shared_ptr<devsim::NewerImager> Device() {
  return std::make_shared<devsim::NewerImager>();
}

void BM_SessionMenuRoundTrip(benchmark::State& state) {
  ClearAbortFlag();
  auto personality = Device();
  devsim::DeviceSimulator sim(personality->DefaultLine());
  sim.SetPersonality(personality);
  CDeviceSession session;
  session.SetResponseTimeout(2000);
  const std::string path = sim.SlavePath();
  const std::u16string wide(path.begin(), path.end());
  if (session.OpenPort(wide.c_str(), static_cast<int>(sim.Line().baud), "8N1") != 2) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  TSTRING reply;
  int n = 0;
  for (auto _ : state) {
    if (!session.SendMenuCommandWithResponse(kCommand.c_str(), &reply, false) ||
        std::string(reply.buffer, reply.size) != kReply) {
      state.SkipWithError("no reply");
      return;
    }
    if (++n % kLogClearEvery == 0) sim.Log().Clear();
  }
}

// Reference: the same request and reply with write() and poll()/read() on the slave, same simulated device.
void BM_RawRoundTripToDevice(benchmark::State& state) {
  auto personality = Device();
  devsim::DeviceSimulator sim(personality->DefaultLine());
  sim.SetPersonality(personality);
  TestSlavePort port(sim.SlavePath(), sim.Line().baud);
  if (!port.IsOpen()) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    if (!port.Write(kRequest) || port.Read(kReply.size(), 2000ms) != kReply) {
      state.SkipWithError("no reply");
      return;
    }
    if (++n % kLogClearEvery == 0) sim.Log().Clear();
  }
}

// The floor: a bare peer on the master answers each request with the reply.
void BM_RawRoundTripToEcho(benchmark::State& state) {
  devsim::PtyPair pty;
  TestSlavePort port(pty.SlavePath(), 115200);
  if (!port.IsOpen()) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    char buffer[256];
    std::size_t have = 0;
    while (!stop.load()) {
      pollfd p{pty.MasterFd(), POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t got = read(pty.MasterFd(), buffer, sizeof buffer);
      if (got <= 0) continue;
      have += static_cast<std::size_t>(got);
      while (have >= kRequest.size()) {
        have -= kRequest.size();
        if (write(pty.MasterFd(), kReply.data(), kReply.size()) < 0) return;
      }
    }
  });
  for (auto _ : state) {
    if (!port.Write(kRequest) || port.Read(kReply.size(), 2000ms) != kReply) {
      state.SkipWithError("no reply");
      break;
    }
  }
  stop = true;
  peer.join();
}

BENCHMARK(BM_SessionMenuRoundTrip)->UseRealTime();
BENCHMARK(BM_RawRoundTripToDevice)->UseRealTime();
BENCHMARK(BM_RawRoundTripToEcho)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
