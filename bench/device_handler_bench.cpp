// The round trip of a request that does no device work (GetResponseTimeout) through the facade: handed over to the
// worker of a threaded session, and run on the caller's thread in an unthreaded session; beside the same call made
// directly on the command engine, and beside a bare hand-over between two threads with a mutex and a condition
// variable (the floor of any hand-over to a worker).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"

namespace {

// A session without a port; false (and the benchmark skipped) when it does not open.
bool OpenSession(benchmark::State& state, bool threaded) {
  ClearAbortFlag();
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  int openResult = 0;
  int baud = 0;
  if (h->OpenReaderSessionAndIdentifyDevice(threaded, nullptr, 0, "8N1", &openResult, false, false, &baud) != 1) {
    state.SkipWithError("the session did not open");
    return false;
  }
  return true;
}

void CloseSession() {
  CDeviceHandler::GetInstance()->CloseReaderSession();
  CDeviceHandler::CloseInstance();
}

void BM_FacadeThreadedRequest(benchmark::State& state) {
  if (!OpenSession(state, true)) return;
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  for (auto _ : state) benchmark::DoNotOptimize(h->GetResponseTimeout());
  CloseSession();
}
BENCHMARK(BM_FacadeThreadedRequest)->UseRealTime();

void BM_FacadeUnthreadedRequest(benchmark::State& state) {
  if (!OpenSession(state, false)) return;
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  for (auto _ : state) benchmark::DoNotOptimize(h->GetResponseTimeout());
  CloseSession();
}
BENCHMARK(BM_FacadeUnthreadedRequest)->UseRealTime();

void BM_DirectEngineCall(benchmark::State& state) {
  if (!OpenSession(state, false)) return;
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session);
    benchmark::DoNotOptimize(session->GetResponseTimeout());
  }
  CloseSession();
}
BENCHMARK(BM_DirectEngineCall)->UseRealTime();

// One request at a time handed to a waiting thread and its result handed back.
void BM_BareThreadHandOver(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable cv;
  bool pending = false;
  bool done = false;
  bool stop = false;
  int result = 0;
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      cv.wait(lock, [&] { return pending || stop; });
      if (stop) return;
      pending = false;
      result = 10000;
      done = true;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(mutex);
    pending = true;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
    done = false;
    benchmark::DoNotOptimize(result);
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  cv.notify_all();
  worker.join();
}
BENCHMARK(BM_BareThreadHandOver)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
