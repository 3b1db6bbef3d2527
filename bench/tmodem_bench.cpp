// The block transfer moving 1 MiB through a pseudo-terminal pair, beside a plain write/read copy of the same bytes
// through the same kind of pair. Our side runs on the serial communication handler; the other end is the
// independent peer of the end-to-end tests. The counter "overhead" is the line bytes per payload byte beyond one.
// A second reference, the block-exchange floor, moves the same blocks and answers with plain calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "devicelink/protocol/tmodem.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "tests/devsim/pty_pair.h"
#include "tests/e2e/tmodem_peer.h"

namespace {

constexpr std::size_t kTotal = 1 << 20;

const std::vector<uint8_t>& Payload() {
  static const std::vector<uint8_t> data = [] {
    std::mt19937 random(42);
    std::vector<uint8_t> d(kTotal);
    for (auto& b : d) b = static_cast<uint8_t>(random());
    return d;
  }();
  return data;
}

// Our end on the serial handler at the slave, the peer on the master.
struct PtyLine {
  devsim::PtyPair pty;
  CSerialCommunicationHandler port;
  bool Open() {
    TSTRING mode((pty.SlavePath() + ":921600,N,8,1").c_str());
    return port.Open(&mode, true, false, false, false) == 1;
  }
};

void BM_Tmodem(benchmark::State& state, bool weSend) {
  uint64_t lineBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto line = std::make_unique<PtyLine>();
    if (!line->Open()) {
      state.SkipWithError("cannot open the pseudo-terminal");
      return;
    }
    TMODEM modem(&line->port, nullptr, nullptr);
    TSTRING out(64, true);
    const int fd = line->pty.MasterFd();
    state.ResumeTiming();
    bool ok = false;
    if (weSend) {
      auto peer = std::async(std::launch::async, [&] { return tmodem_peer::RunReceiver(fd, {}); });
      const int result =
          modem.Send(reinterpret_cast<const char*>(Payload().data()), kTotal, nullptr, 0, false, true, 0);
      const tmodem_peer::ReceiverResult received = peer.get();
      ok = result == TMODEM_SUCCESS && received.completed;
      lineBytes = received.lineBytes;
    } else {
      // The peer streams as our sender does, so the figure measures our receiver and not the peer's pauses.
      tmodem_peer::SenderOptions options;
      options.streaming = true;
      auto peer = std::async(std::launch::async, [&] { return tmodem_peer::RunSender(fd, Payload(), options); });
      const int result = modem.Receive(&out, TMODEM_MAX_MESSAGE_SIZE);
      const tmodem_peer::SenderResult sent = peer.get();
      ok = result == TMODEM_SUCCESS && out.size == kTotal;
      lineBytes = sent.lineBytes;
    }
    if (!ok) state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
  state.counters["overhead"] = static_cast<double>(lineBytes) / kTotal - 1.0;
}

// The slave end opened raw with plain calls; -1 when it cannot be.
int OpenRawSlave(const devsim::PtyPair& pty) {
  const int slave = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  if (slave < 0 || tcgetattr(slave, &raw) != 0) {
    if (slave >= 0) close(slave);
    return -1;
  }
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  return slave;
}

// Reads exactly n bytes (false when the line stays silent for a second).
bool ReadAll(int fd, uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t k = read(fd, out + got, n - got);
    if (k > 0) {
      got += static_cast<std::size_t>(k);
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return false;
  }
  return true;
}

// One measured exchange per iteration on a fresh pair whose slave is opened raw; exchange(master, slave) says
// whether it succeeded.
void MeasureRawPair(benchmark::State& state, const std::function<bool(int, int)>& exchange) {
  for (auto _ : state) {
    state.PauseTiming();
    devsim::PtyPair pty;
    const int slave = OpenRawSlave(pty);
    if (slave < 0) {
      state.SkipWithError("cannot open the pseudo-terminal");
      return;
    }
    state.ResumeTiming();
    const bool ok = exchange(pty.MasterFd(), slave);
    close(slave);
    if (!ok) state.SkipWithError("exchange failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// The reference: the same megabyte written into the slave and read from the master with plain calls.
void BM_RawCopy(benchmark::State& state) {
  MeasureRawPair(state, [](int master, int slave) {
    std::thread writer([&] {
      const auto& data = Payload();
      std::size_t done = 0;
      while (done < kTotal) {
        const ssize_t n = write(slave, data.data() + done, std::min<std::size_t>(4096, kTotal - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    });
    std::vector<uint8_t> in(kTotal);
    std::size_t got = 0;
    while (got < kTotal) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = read(master, in.data() + got, kTotal - got);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    writer.join();
    return got == kTotal;
  });
}

// The floor of any engine with this line discipline: 1029-byte blocks each answered by one byte, one block in
// flight, with plain calls and no checking at all. Ours beside it shows what the engine itself costs; the raw
// copy beside it shows what the one-block-in-flight rule costs on a pseudo-terminal.
void BM_BlockExchangeFloor(benchmark::State& state) {
  MeasureRawPair(state, [](int master, int slave) {
    constexpr std::size_t kBlock = 1029;
    constexpr int kBlocks = kTotal / 1024;
    std::thread receiver([&] {
      std::vector<uint8_t> block(kBlock);
      const uint8_t ack = 0x06;
      for (int i = 0; i < kBlocks && ReadAll(master, block.data(), kBlock); ++i)
        if (write(master, &ack, 1) != 1) break;
    });
    std::vector<uint8_t> block(kBlock, 0x55);
    int written = 0, acked = 0;
    bool ok = true;
    while (ok && acked < kBlocks) {
      if (written < kBlocks && written <= acked + 1) {
        ok = write(slave, block.data(), kBlock) == static_cast<ssize_t>(kBlock);
        ++written;
        continue;
      }
      uint8_t answer = 0;
      ok = ReadAll(slave, &answer, 1);
      ++acked;
    }
    receiver.join();
    return ok;
  });
}

BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockExchangeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tmodem, send, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tmodem, receive, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
