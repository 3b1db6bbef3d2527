// KIM grey encode and decode of a 2560x1920 sensor-sized image, beside memcpy of the same pixels: the figure that
// matters is the ratio of each to the copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "devicelink/image/kim_codec.h"

namespace {

// Times a copy, an encode and a decode of one synthetic grey picture, which is built on first use
// and then shared. Each benchmark fetches it before its timed loop and counts raw pixel bytes, not
// compressed ones, so the reported rates can be divided by one another directly. The decoder's
// input comes from a single encoder call made ahead of its loop.
constexpr int kWidth = 2560;
constexpr int kHeight = 1920;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// A smooth scene with a little sensor noise: mostly delta codes, some escapes.
const TSTRING& Image() {
  static const TSTRING image = [] {
    std::vector<char> p(static_cast<size_t>(kPixels));
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // The low bits of such a generator repeat with short periods, so the noise is taken from
        // bit 16 up.
        noise = noise * 1103515245u + 12345u;
        // The ramp wraps at 256 and the noise adds -2 to 2, so v runs from -2 to 257 and needs the
        // clamp: at x = 2559, y = 0 the ramp is 255, and noise of +2 gives 257, stored as 255.
        const int v = (x * 255 / (kWidth - 1) + y / 16) % 256 + static_cast<int>((noise >> 16) % 5) - 2;
        p[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    return TSTRING(p.data(), static_cast<unsigned>(p.size()));
  }();
  return image;
}

void BM_Memcpy(benchmark::State& state) {
  const TSTRING& image = Image();
  std::vector<char> out(image.size);
  for (auto _ : state) {
    std::memcpy(out.data(), image.buffer, image.size);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels);
}

void BM_KimEncodeGrey(benchmark::State& state) {
  const TSTRING& image = Image();
  BITSTRING out(16, true);
  for (auto _ : state) {
    if (!EncodeKIMStream(&out, &image, kWidth, kHeight, 8, kKimDefaultThreshold)) state.SkipWithError("encode");
    benchmark::DoNotOptimize(out.buffer);
  }
  state.SetBytesProcessed(state.iterations() * kPixels);
  // Read after the loop, so it describes the stream left by the last encode; below 1 means smaller
  // than the picture.
  state.counters["bytes_per_pixel"] = static_cast<double>(out.size) / static_cast<double>(kPixels);
}

void BM_KimDecodeGrey(benchmark::State& state) {
  const TSTRING& image = Image();
  BITSTRING stream(16, true);
  // An error set before the loop keeps the loop from running, so no failed stream is timed.
  if (!EncodeKIMStream(&stream, &image, kWidth, kHeight, 8, kKimDefaultThreshold)) state.SkipWithError("encode");
  TSTRING out;
  for (auto _ : state) {
    if (!DecodeKIMStream(&stream, &out, kWidth, kHeight, 8, 0)) state.SkipWithError("decode");
    benchmark::DoNotOptimize(out.buffer);
  }
  state.SetBytesProcessed(state.iterations() * kPixels);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KimEncodeGrey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KimDecodeGrey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
