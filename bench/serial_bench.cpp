// Serial reads over a pseudo-terminal pair: ReadString beside a plain read() loop moving the same megabyte, and the
// processor time an open, idle port costs while a read waits for data.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "devicelink/serial/pty_pair.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"

namespace {

constexpr size_t kTotal = 1 << 20;

// The device side: writes kTotal bytes into the master as fast as the reader takes them.
void Feed(const PtyPair& pty) {
  const std::string block(4096, 'U');
  size_t sent = 0;
  while (sent < kTotal) {
    const ssize_t n = write(pty.Master(), block.data(), std::min(block.size(), kTotal - sent));
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    pollfd p{pty.Master(), POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) return;
  }
}

void BM_ReadString(benchmark::State& state) {
  const auto chunk = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PtyPair pty;
    CSerialCommunicationHandler handler;
    TSTRING mode((pty.SlavePath() + ":921600,N,8,1").c_str());
    if (handler.Open(&mode, true, false, false, false) != 1) {
      state.SkipWithError("cannot open the pseudo-terminal");
      return;
    }
    TSTRING out(chunk, true);
    state.ResumeTiming();
    std::thread device([&] { Feed(pty); });
    size_t got = 0;
    while (got < kTotal) {
      handler.ReadString(&out, static_cast<unsigned>(std::min<size_t>(chunk, kTotal - got)), 1000);
      if (out.size == 0) break;
      got += out.size;
    }
    device.join();
    if (got != kTotal) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Reference: the same pair read with poll() and read() directly into a buffer.
void BM_PlainRead(benchmark::State& state) {
  const auto chunk = static_cast<size_t>(state.range(0));
  std::string buffer(chunk, '\0');
  for (auto _ : state) {
    state.PauseTiming();
    PtyPair pty;
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B921600);
    tcsetattr(fd, TCSANOW, &tio);
    state.ResumeTiming();
    std::thread device([&] { Feed(pty); });
    size_t got = 0;
    while (got < kTotal) {
      size_t want = std::min(chunk, kTotal - got);
      size_t have = 0;
      while (have < want) {
        const ssize_t n = read(fd, buffer.data() + have, want - have);
        if (n > 0) {
          have += static_cast<size_t>(n);
          continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) break;
      }
      if (have == 0) break;
      got += have;
    }
    device.join();
    close(fd);
    if (got != kTotal) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// An open port with a ReadString waiting for data that never comes; with the argument 1 on a thread with a pump
// hook (the user-interface thread), which wakes every slice. IMVARA_IDLE_WAIT_MS shortens the wait.
void BM_IdleReadCpu(benchmark::State& state) {
  if (state.range(0) != 0) SetPumpHook([] {});
  const char* env = std::getenv("IMVARA_IDLE_WAIT_MS");
  const unsigned waitMs = env != nullptr ? static_cast<unsigned>(std::atoi(env)) : 10000;
  PtyPair pty;
  CSerialCommunicationHandler handler;
  TSTRING mode((pty.SlavePath() + ":115200,N,8,1").c_str());
  if (handler.Open(&mode, true, false, false, false) != 1) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  TSTRING out(80u, true);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    handler.ReadString(&out, 80, waitMs);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu += ProcessCpuSeconds() - cpuStart;
  }
  state.counters["cpu_percent_of_core"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
  SetPumpHook({});
}

}  // namespace

BENCHMARK(BM_ReadString)->Arg(80)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Arg(80)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleReadCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
