// The image object's conversions from the working form (640 x 480 8-bit grey) into every format code 0-9, beside
// memcpy of the same pixels: the figure that matters is each conversion's ratio to the copy. Each conversion starts
// from a fresh working form, so its time includes one copy of the pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/image/timage.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

const std::vector<std::uint8_t>& Scene() {
  static const std::vector<std::uint8_t> scene = imvara::compression::testing::GreyImage(kWidth, kHeight);
  return scene;
}

void BM_Memcpy(benchmark::State& state) {
  const auto& scene = Scene();
  std::vector<std::uint8_t> out(scene.size());
  for (auto _ : state) {
    std::memcpy(out.data(), scene.data(), scene.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels);
}

void BM_FormatImage(benchmark::State& state) {
  const auto format = static_cast<int>(state.range(0));
  const auto& scene = Scene();
  TIMAGE image(scene.data(), kWidth, kHeight);
  // A binary run code cannot start with a single white pixel; the scene's corner is dark, so every format succeeds.
  for (auto _ : state) {
    image.m_pImageData->Copy(reinterpret_cast<const char*>(scene.data()), static_cast<unsigned>(scene.size()));
    image.m_nFormat = TIMAGE_FORMAT_RAW_GREY;
    if (!image.FormatImage(format)) state.SkipWithError("format failed");
    benchmark::DoNotOptimize(image.m_pImageData->buffer);
  }
  state.SetBytesProcessed(state.iterations() * kPixels);
  state.counters["bytes_per_pixel"] = static_cast<double>(image.m_pImageData->size) / static_cast<double>(kPixels);
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_FormatImage)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
