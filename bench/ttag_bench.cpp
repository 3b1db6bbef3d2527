// Building a framed tagged message around a 1 MiB payload and loading it back, beside memcpy of the same payload
// twice (once into the frame, once out of it): the copies are the least the work can cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicelink/protocol/tag_classes.h"
#include "devicelink/strings/tstring.h"

namespace {

constexpr unsigned kPayloadSize = 1u << 20;

std::string Payload() {
  std::string p(kPayloadSize, '\0');
  for (unsigned i = 0; i < kPayloadSize; ++i) p[i] = static_cast<char>((i * 131u + 7u) >> 3);
  return p;
}

void BM_TagBuildAndLoad(benchmark::State& state) {
  const std::string payload = Payload();
  TTAG_FILE sender("FILSTO", nullptr, nullptr, nullptr);
  sender.SetStringParameter("FILE", "image.bin");
  TTAG_FILE receiver("FILSTO", nullptr, nullptr, nullptr);
  receiver.Data()->Resize(kPayloadSize + 16, false);
  TSTRING frame(kPayloadSize + 256);
  for (auto _ : state) {
    if (!sender.BuildTaggedMessage(&frame, payload.data(), kPayloadSize, true)) state.SkipWithError("build failed");
    if (receiver.LoadTaggedImage(&frame) != TTAG_OK) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(receiver.Data()->buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_TagBuildAndLoad);

void BM_MemcpyTwice(benchmark::State& state) {
  const std::string payload = Payload();
  std::vector<char> frame(kPayloadSize + 256), out(kPayloadSize + 16);
  for (auto _ : state) {
    std::memcpy(frame.data() + 40, payload.data(), kPayloadSize);
    benchmark::ClobberMemory();
    std::memcpy(out.data(), frame.data() + 40, kPayloadSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_MemcpyTwice);

}  // namespace

BENCHMARK_MAIN();
