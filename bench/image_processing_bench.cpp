// The image-processing filters beside OpenCV doing the same work on the same grey pictures in the same run: the 3x3
// edge sharpening and the 9x9 filter beside cv::filter2D with replicated borders, gamma beside cv::LUT, the histogram
// stretch beside cv::calcHist and cv::LUT, the rotations beside cv::rotate. OpenCV runs on one thread, as ours does.
// Ours works in place, so the picture is put back outside the timed part of every iteration.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/image_processing.h"

namespace {

// A smooth scene with edges and a little sensor noise.
cv::Mat Scene(int width, int height) {
  cv::Mat image(height, width, CV_8UC1);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = image.ptr<std::uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int band = ((x / 64) + (y / 48)) % 2 != 0 ? 60 : 0;
      const int v = 40 + (x * 150 / width) + band + static_cast<int>((noise >> 16) % 9) - 4;
      row[x] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return image;
}

// Runs work(pixels) on a fresh copy of the scene in every iteration; the copying is not timed.
template <typename Work>
void RunOurs(benchmark::State& state, Work work) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const cv::Mat scene = Scene(width, height);
  std::vector<std::uint8_t> pixels(scene.total());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(pixels.data(), scene.data, pixels.size());
    state.ResumeTiming();
    if (!work(pixels.data(), width, height)) state.SkipWithError("filter refused the picture");
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

template <typename Work>
void RunOpenCv(benchmark::State& state, Work work) {
  const cv::Mat scene = Scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  cv::Mat out;
  for (auto _ : state) {
    work(scene, out);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.total()));
}

// Edge sharpening at strength 12: centre 21, divisor 13.
constexpr int kSharpenStrength = 12;
constexpr int kSharpenCentre = 33 - kSharpenStrength;
constexpr int kSharpenDivisor = kSharpenCentre - 8;

cv::Mat SharpenKernel() {
  cv::Mat k(3, 3, CV_32F, cv::Scalar(-1.0f / kSharpenDivisor));
  k.at<float>(1, 1) = static_cast<float>(kSharpenCentre) / kSharpenDivisor;
  return k;
}

cv::Mat InfinityKernel() {
  // The 9x9 filter's kernel over its divisor 512.
  cv::Mat k(9, 9, CV_32F);
  const int taps[81] = {
      -1,  -5,  -19, -38, -48, -38, -19, -5,  -1, -5, -24, -35, -12, 10,  -12, -35, -24, -5,  -19, -35, -3,
      1,   -25, 1,   -3,  -35, -19, -38, -12, 1,  94, 239, 94,  1,   -12, -38, -48, 10,  -25, 239, 419, 239,
      -25, 10,  -48, -38, -12, 1,   94,  239, 94, 1,  -12, -38, -19, -35, -3,  1,   -25, 1,   -3,  -35, -19,
      -5,  -24, -35, -12, 10,  -12, -35, -24, -5, -1, -5,  -19, -38, -48, -38, -19, -5,  -1,
  };
  for (int i = 0; i < 81; ++i) k.at<float>(i / 9, i % 9) = static_cast<float>(taps[i]) / 512.0f;
  return k;
}

void BM_Sharpen3x3_Ours(benchmark::State& state) {
  RunOurs(state,
          [](std::uint8_t* p, int w, int h) { return CImageProcessing::SharpenEdges(p, w, h, kSharpenStrength); });
}

void BM_Sharpen3x3_OpenCV(benchmark::State& state) {
  const cv::Mat kernel = SharpenKernel();
  RunOpenCv(state, [&](const cv::Mat& in, cv::Mat& out) {
    cv::filter2D(in, out, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  });
}

void BM_Filter9x9_Ours(benchmark::State& state) {
  RunOurs(state, [](std::uint8_t* p, int w, int h) { return CImageProcessing::InfinityFilterImage(p, QSize(w, h)); });
}

void BM_Filter9x9_OpenCV(benchmark::State& state) {
  const cv::Mat kernel = InfinityKernel();
  RunOpenCv(state, [&](const cv::Mat& in, cv::Mat& out) {
    cv::filter2D(in, out, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  });
}

// Gamma setting 35 %: the filter's table is built in every call, the peer's once.
constexpr int kGamma = 350;

void BM_Gamma_Ours(benchmark::State& state) {
  RunOurs(state, [](std::uint8_t* p, int w, int h) { return CImageProcessing::GammaImage(p, w, h, kGamma); });
}

void BM_Gamma_OpenCV(benchmark::State& state) {
  cv::Mat table(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i)
    table.at<std::uint8_t>(i) = static_cast<std::uint8_t>(std::pow(i / 256.0, kGamma * 0.01) * 255.0);
  table.at<std::uint8_t>(255) = 255;
  RunOpenCv(state, [&](const cv::Mat& in, cv::Mat& out) { cv::LUT(in, table, out); });
}

void BM_Stretch_Ours(benchmark::State& state) {
  RunOurs(state, [](std::uint8_t* p, int w, int h) { return CImageProcessing::StretchImage(p, w, h, w, h); });
}

// The same steps with OpenCV: histogram of the sample region, the 1 % bounds, the stretch as a table.
void BM_Stretch_OpenCV(benchmark::State& state) {
  RunOpenCv(state, [](const cv::Mat& in, cv::Mat& out) {
    const int w = in.cols, h = in.rows;
    const cv::Mat sample = in(cv::Rect(w >> 4, h >> 4, w - 2 * (w >> 4), h - 2 * (h >> 4)));
    cv::Mat histogram;
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&sample, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
    const double t = static_cast<double>((std::int64_t{w - w / 8} * (h - h / 8)) / 100);
    int lo = 255, hi = 0;
    double sum = 0;
    for (int i = 0; i < 256; ++i)
      if ((sum += histogram.at<float>(i)) > t) {
        lo = i;
        break;
      }
    sum = 0;
    for (int i = 255; i >= 0; --i)
      if ((sum += histogram.at<float>(i)) > t) {
        hi = i;
        break;
      }
    const int r = hi - lo != 0 ? hi - lo : 1;
    cv::Mat table(1, 256, CV_8U);
    for (int p = 0; p < 256; ++p) table.at<std::uint8_t>(p) = cv::saturate_cast<std::uint8_t>((p - lo) * 255 / r);
    cv::LUT(in, table, out);
  });
}

void BM_Rotate90_Ours(benchmark::State& state) {
  RunOurs(state, [](std::uint8_t* p, int w, int h) {
    return CImageProcessing::RotateImage(p, w, h, CImageProcessing::ROTATE_90);
  });
}

void BM_Rotate90_OpenCV(benchmark::State& state) {
  RunOpenCv(state, [](const cv::Mat& in, cv::Mat& out) { cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); });
}

void BM_Rotate180_Ours(benchmark::State& state) {
  RunOurs(state, [](std::uint8_t* p, int w, int h) {
    return CImageProcessing::RotateImage(p, w, h, CImageProcessing::ROTATE_180);
  });
}

void BM_Rotate180_OpenCV(benchmark::State& state) {
  RunOpenCv(state, [](const cv::Mat& in, cv::Mat& out) { cv::rotate(in, out, cv::ROTATE_180); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 1024})->Args({2560, 1920})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Sharpen3x3_Ours)->Apply(Sizes);
BENCHMARK(BM_Sharpen3x3_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Filter9x9_Ours)->Apply(Sizes);
BENCHMARK(BM_Filter9x9_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Gamma_Ours)->Apply(Sizes);
BENCHMARK(BM_Gamma_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Stretch_Ours)->Apply(Sizes);
BENCHMARK(BM_Stretch_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Rotate90_Ours)->Apply(Sizes);
BENCHMARK(BM_Rotate90_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Rotate180_Ours)->Apply(Sizes);
BENCHMARK(BM_Rotate180_OpenCV)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
