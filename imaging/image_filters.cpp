// The pixel filters of image processing. Every inner loop runs over a whole row with no branches so that the compiler
// vectorises it; where the processor has AVX2 a second copy of each loop uses it (chosen once, at load time).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/image_processing.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IMVARA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define IMVARA_VECTOR_CLONES
#endif

namespace imaging_filters {

using std::int16_t;
using std::int32_t;
using std::size_t;
using std::uint8_t;

// acc[x] += k * row[x] for x < n; 16-bit sums where the kernel cannot overflow them.
IMVARA_VECTOR_CLONES void AddTap16(int16_t* __restrict acc, const uint8_t* __restrict row, int16_t k, size_t n) {
  for (size_t x = 0; x < n; ++x) acc[x] = static_cast<int16_t>(acc[x] + k * row[x]);
}

IMVARA_VECTOR_CLONES void AddTap32(int32_t* __restrict acc, const uint8_t* __restrict row, int32_t k, size_t n) {
  for (size_t x = 0; x < n; ++x) acc[x] += k * row[x];
}

IMVARA_VECTOR_CLONES void Widen16(int32_t* __restrict out, const int16_t* __restrict in, size_t n) {
  for (size_t x = 0; x < n; ++x) out[x] = in[x];
}

// trunc(a / d) for d > 0 and |a| < 2^22, from inverse = 1 / d in single precision. Moving a half away from zero keeps
// the true quotient at least 0.5 / d from every integer, more than the rounding error of the product, so truncating the
// product gives the exact quotient.
[[gnu::always_inline]] inline int32_t DivideTruncated(int32_t a, float inverse) {
  const float half = a < 0 ? -0.5f : 0.5f;
  return static_cast<int32_t>((static_cast<float>(a) + half) * inverse);
}

[[gnu::always_inline]] inline uint8_t Clamp255(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// out[x] = clamp(bias + trunc(sum[x] / d), 0, 255) for d > 0 and sums below 2^22.
IMVARA_VECTOR_CLONES void DivideClamp(uint8_t* __restrict out, const int32_t* __restrict sum, int32_t d, int32_t bias,
                                      size_t n) {
  const float inverse = 1.0f / static_cast<float>(d);
  for (size_t x = 0; x < n; ++x) out[x] = Clamp255(bias + DivideTruncated(sum[x], inverse));
}

// One output row of a KH x KW kernel in a single pass: every tap summed in a register of Acc, then divided and
// clamped. For the kernel sizes the filters use; sums below 2^22.
template <int KH, int KW, typename Acc>
[[gnu::always_inline]] inline void ConvolveRowFixed(uint8_t* __restrict out, const uint8_t* __restrict top,
                                                    size_t pitch, const Acc* __restrict k, int32_t d, int32_t bias,
                                                    size_t n) {
  const float inverse = 1.0f / static_cast<float>(d);
  for (size_t x = 0; x < n; ++x) {
    Acc s = 0;
    for (int i = 0; i < KH; ++i) {
      const uint8_t* row = top + static_cast<size_t>(i) * pitch + x;
      for (int j = 0; j < KW; ++j) s = static_cast<Acc>(s + k[i * KW + j] * row[j]);
    }
    out[x] = Clamp255(bias + DivideTruncated(s, inverse));
  }
}

IMVARA_VECTOR_CLONES void ConvolveRow3x3(uint8_t* out, const uint8_t* top, size_t pitch, const int16_t* k, int32_t d,
                                         int32_t bias, size_t n) {
  ConvolveRowFixed<3, 3>(out, top, pitch, k, d, bias, n);
}

// Column sums, minima and maxima of rows rows of a padded copy, width n.
IMVARA_VECTOR_CLONES void ColumnStats(const uint8_t* first, size_t pitch, int rows, size_t n, int32_t* __restrict sum,
                                      uint8_t* __restrict lo, uint8_t* __restrict hi) {
  for (size_t c = 0; c < n; ++c) {
    sum[c] = first[c];
    lo[c] = first[c];
    hi[c] = first[c];
  }
  for (int i = 1; i < rows; ++i) {
    const uint8_t* row = first + static_cast<size_t>(i) * pitch;
    for (size_t c = 0; c < n; ++c) {
      sum[c] += row[c];
      lo[c] = std::min(lo[c], row[c]);
      hi[c] = std::max(hi[c], row[c]);
    }
  }
}

// Window sums, minima and maxima from the column statistics: one pass per kernel column.
IMVARA_VECTOR_CLONES void WindowStats(const int32_t* __restrict columnSum, const uint8_t* __restrict columnLo,
                                      const uint8_t* __restrict columnHi, int kw, size_t n, int32_t* __restrict sum,
                                      uint8_t* __restrict lo, uint8_t* __restrict hi) {
  for (size_t x = 0; x < n; ++x) {
    sum[x] = columnSum[x];
    lo[x] = columnLo[x];
    hi[x] = columnHi[x];
  }
  for (int j = 1; j < kw; ++j) {
    const size_t o = static_cast<size_t>(j);
    for (size_t x = 0; x < n; ++x) {
      sum[x] += columnSum[x + o];
      lo[x] = std::min(lo[x], columnLo[x + o]);
      hi[x] = std::max(hi[x], columnHi[x + o]);
    }
  }
}

// Where a window's contrast is below the threshold, its mean (sum / area, truncated) replaces the kernel's result.
IMVARA_VECTOR_CLONES void FlatToMean(uint8_t* __restrict out, const int32_t* __restrict sum,
                                     const uint8_t* __restrict lo, const uint8_t* __restrict hi, int32_t area,
                                     int32_t threshold, size_t n) {
  const float inverse = 1.0f / static_cast<float>(area);
  for (size_t x = 0; x < n; ++x) {
    const auto mean = static_cast<uint8_t>(DivideTruncated(sum[x], inverse));
    const int32_t contrast = hi[x] - lo[x];
    out[x] = contrast >= threshold ? out[x] : mean;
  }
}

// The exact form of DivideClamp for sums too large for the single-precision estimate.
void DivideClampExact(uint8_t* out, const int32_t* sum, int32_t d, int32_t bias, size_t n) {
  for (size_t x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(std::clamp(bias + sum[x] / d, 0, 255));
}

IMVARA_VECTOR_CLONES void ApplyTable(uint8_t* __restrict pixels, size_t n, const uint8_t* __restrict table) {
  for (size_t i = 0; i < n; ++i) pixels[i] = table[pixels[i]];
}

// Reverses the order of length bytes in place, a block from each end at a time.
IMVARA_VECTOR_CLONES void ReverseBytes(uint8_t* p, size_t length) {
  constexpr size_t kBlock = 64;
  size_t i = 0, j = length;
  while (j - i >= 2 * kBlock) {
    uint8_t a[kBlock], b[kBlock];
    std::memcpy(a, p + i, kBlock);
    std::memcpy(b, p + j - kBlock, kBlock);
    for (size_t k = 0; k < kBlock; ++k) p[i + k] = b[kBlock - 1 - k];
    for (size_t k = 0; k < kBlock; ++k) p[j - kBlock + k] = a[kBlock - 1 - k];
    i += kBlock;
    j -= kBlock;
  }
  for (; i + 1 < j; ++i, --j) std::swap(p[i], p[j - 1]);
}

// Turns a width x height picture by a quarter: clockwise, row y becomes column height - 1 - y; counter-clockwise,
// row y becomes column y read upwards. Tiles keep both pictures in the cache.
void Transpose(const uint8_t* __restrict in, uint8_t* __restrict out, int width, int height, bool clockwise) {
  constexpr int kTile = 32;
  const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  for (int y0 = 0; y0 < height; y0 += kTile) {
    const int y1 = std::min(height, y0 + kTile);
    for (int x0 = 0; x0 < width; x0 += kTile) {
      const int x1 = std::min(width, x0 + kTile);
      for (int x = x0; x < x1; ++x) {
        // Output row: clockwise column x of the input from the bottom; counter-clockwise column width-1-x.
        const size_t outRow = clockwise ? static_cast<size_t>(x) : w - 1 - static_cast<size_t>(x);
        uint8_t* dst = out + outRow * h;
        for (int y = y0; y < y1; ++y) {
          const size_t outColumn = clockwise ? h - 1 - static_cast<size_t>(y) : static_cast<size_t>(y);
          dst[outColumn] = in[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
        }
      }
    }
  }
}

}  // namespace imaging_filters

using namespace imaging_filters;

bool CImageProcessing::ConvolveImage(std::uint8_t* pixels, QSize size, const int* kernel, int kernelHeight,
                                     int kernelWidth, int divisor, int bias, int threshold) {
  const int W = size.width(), H = size.height();
  if (IsValidAddress(pixels) != RESULT_ADDRESS_OKAY || IsValidAddress(kernel) != RESULT_ADDRESS_OKAY || W < 1 ||
      H < 1 || divisor == 0 || kernelHeight < 1 || kernelWidth < 1 || kernelHeight > kMaxKernelSide ||
      kernelWidth > kMaxKernelSide)
    return false;
  const int hh = kernelHeight / 2, hw = kernelWidth / 2;
  const size_t w = static_cast<size_t>(W);
  const size_t pitch = w + 2 * static_cast<size_t>(hw);
  const size_t paddedRows = static_cast<size_t>(H) + 2 * static_cast<size_t>(hh);
  // A negative divisor divides the negated sum by its size: the same truncated quotient.
  std::vector<int> k(kernel, kernel + kernelHeight * kernelWidth);
  if (divisor < 0) {
    divisor = -divisor;
    for (int& v : k) v = -v;
  }
  long long absSum = 0;
  for (const int v : k) absSum += std::llabs(v);
  if (absSum * 255 > INT32_MAX) return false;    // the sums would not fit their 32 bits
  bias = std::clamp(bias, -(1 << 24), 1 << 24);  // beyond this every result saturates anyway
  const bool narrow = absSum * 255 <= 32767;
  const bool estimate = absSum * 255 < (1ll << 22);  // quotients estimated in single precision stay within one

  std::vector<uint8_t> padded;
  std::vector<int16_t> acc16;
  std::vector<int32_t> acc32, columnSum, windowSum;
  std::vector<uint8_t> columnLo, columnHi, windowLo, windowHi;
  try {
    padded.resize(pitch * paddedRows);
    acc32.resize(w);
    if (narrow) acc16.resize(w);
    if (threshold != 0) {
      columnSum.resize(pitch);
      columnLo.resize(pitch);
      columnHi.resize(pitch);
      windowSum.resize(w);
      windowLo.resize(w);
      windowHi.resize(w);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The padded copy: image rows in the middle, the first and last rows repeated above and below, then every row's
  // first and last pixel repeated to the left and right.
  for (size_t r = 0; r < paddedRows; ++r) {
    const size_t y =
        r < static_cast<size_t>(hh) ? 0 : std::min(r - static_cast<size_t>(hh), static_cast<size_t>(H) - 1);
    uint8_t* row = padded.data() + r * pitch;
    std::memcpy(row + hw, pixels + y * w, w);
    std::memset(row, row[hw], static_cast<size_t>(hw));
    std::memset(row + hw + w, row[hw + w - 1], static_cast<size_t>(hw));
  }
  const bool fixed3x3 = narrow && kernelHeight == 3 && kernelWidth == 3;
  int16_t k16[9] = {};
  if (fixed3x3)
    for (size_t i = 0; i < 9; ++i) k16[i] = static_cast<int16_t>(k[i]);
  for (int y = 0; y < H; ++y) {
    const uint8_t* top = padded.data() + static_cast<size_t>(y) * pitch;
    uint8_t* out = pixels + static_cast<size_t>(y) * w;
    if (fixed3x3) {
      ConvolveRow3x3(out, top, pitch, k16, divisor, bias, w);
    } else {
      if (narrow) {
        std::fill(acc16.begin(), acc16.end(), int16_t{0});
        for (int i = 0; i < kernelHeight; ++i)
          for (int j = 0; j < kernelWidth; ++j)
            if (const int v = k[static_cast<size_t>(i * kernelWidth + j)]; v != 0)
              AddTap16(acc16.data(), top + static_cast<size_t>(i) * pitch + static_cast<size_t>(j),
                       static_cast<int16_t>(v), w);
        Widen16(acc32.data(), acc16.data(), w);
      } else {
        std::fill(acc32.begin(), acc32.end(), 0);
        for (int i = 0; i < kernelHeight; ++i)
          for (int j = 0; j < kernelWidth; ++j)
            if (const int v = k[static_cast<size_t>(i * kernelWidth + j)]; v != 0)
              AddTap32(acc32.data(), top + static_cast<size_t>(i) * pitch + static_cast<size_t>(j), v, w);
      }
      if (estimate) {
        DivideClamp(out, acc32.data(), divisor, bias, w);
      } else {
        DivideClampExact(out, acc32.data(), divisor, bias, w);
      }
    }
    if (threshold != 0) {
      ColumnStats(top, pitch, kernelHeight, pitch, columnSum.data(), columnLo.data(), columnHi.data());
      WindowStats(columnSum.data(), columnLo.data(), columnHi.data(), kernelWidth, w, windowSum.data(), windowLo.data(),
                  windowHi.data());
      FlatToMean(out, windowSum.data(), windowLo.data(), windowHi.data(), kernelHeight * kernelWidth, threshold, w);
    }
  }
  return true;
}

bool CImageProcessing::UltraTextImage(std::uint8_t* pixels, int width, int height, int threshold) {
  static constexpr int kKernel[9] = {-1, -2, -1, -2, 16, -2, -1, -2, -1};
  return ConvolveImage(pixels, QSize(width, height), kKernel, 3, 3, 4, 0, threshold);
}

bool CImageProcessing::SharpenEdges(std::uint8_t* pixels, int width, int height, int strength) {
  const int centre = 33 - std::clamp(strength, 1, 24);
  const int kernel[9] = {-1, -1, -1, -1, centre, -1, -1, -1, -1};
  return ConvolveImage(pixels, QSize(width, height), kernel, 3, 3, centre - 8, 0, 0);
}

bool CImageProcessing::InfinityFilterImage(std::uint8_t* pixels, QSize size) {
  static constexpr int kKernel[81] = {
      -1,  -5,  -19, -38, -48, -38, -19, -5,  -1,   //
      -5,  -24, -35, -12, 10,  -12, -35, -24, -5,   //
      -19, -35, -3,  1,   -25, 1,   -3,  -35, -19,  //
      -38, -12, 1,   94,  239, 94,  1,   -12, -38,  //
      -48, 10,  -25, 239, 419, 239, -25, 10,  -48,  //
      -38, -12, 1,   94,  239, 94,  1,   -12, -38,  //
      -19, -35, -3,  1,   -25, 1,   -3,  -35, -19,  //
      -5,  -24, -35, -12, 10,  -12, -35, -24, -5,   //
      -1,  -5,  -19, -38, -48, -38, -19, -5,  -1,   //
  };
  return ConvolveImage(pixels, size, kKernel, 9, 9, 512, 0, 0);
}

bool CImageProcessing::GammaImage(std::uint8_t* pixels, int width, int height, int gamma) {
  if (IsValidAddress(pixels) != RESULT_ADDRESS_OKAY || width < 1 || height < 1) return false;
  const double exponent = gamma * 0.01;
  uint8_t table[256];
  table[0] = 0;
  table[255] = 255;
  for (int i = 1; i < 255; ++i) {
    const double v = std::trunc(std::pow(i / 256.0, exponent) * 255.0);
    table[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  ApplyTable(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), table);
  return true;
}

bool CImageProcessing::StretchImage(std::uint8_t* pixels, int width, int height, int sampleWidth, int sampleHeight) {
  if (IsValidAddress(pixels) != RESULT_ADDRESS_OKAY || width < 1 || height < 1 || sampleWidth < 1 || sampleHeight < 1 ||
      sampleWidth > width || sampleHeight > height)
    return false;
  const int sw = sampleWidth, sh = sampleHeight;
  // Four histograms, so that neighbouring equal pixels do not wait on one counter.
  std::uint32_t counts[4][256] = {};
  const int x0 = sw >> 4, x1 = sw - (sw >> 4), y0 = sh >> 4, y1 = sh - (sh >> 4);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(sw);
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
      ++counts[0][row[x]];
      ++counts[1][row[x + 1]];
      ++counts[2][row[x + 2]];
      ++counts[3][row[x + 3]];
    }
    for (; x < x1; ++x) ++counts[0][row[x]];
  }
  std::int64_t histogram[256];
  for (int i = 0; i < 256; ++i) histogram[i] = counts[0][i] + counts[1][i] + counts[2][i] + counts[3][i];
  const std::int64_t t = (std::int64_t{sw - sw / 8} * (sh - sh / 8)) / 100;
  int lo = 255, hi = 0;
  std::int64_t sum = 0;
  for (int i = 0; i < 256; ++i) {
    sum += histogram[i];
    if (sum > t) {
      lo = i;
      break;
    }
  }
  sum = 0;
  for (int i = 255; i >= 0; --i) {
    sum += histogram[i];
    if (sum > t) {
      hi = i;
      break;
    }
  }
  const int r = hi - lo != 0 ? hi - lo : 1;
  uint8_t table[256];
  for (int p = 0; p < 256; ++p) table[p] = static_cast<uint8_t>(std::clamp((p - lo) * 255 / r, 0, 255));
  ApplyTable(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), table);
  return true;
}

bool CImageProcessing::RotateImage(std::uint8_t* pixels, int width, int height, ImageRotation_t rotation) {
  if (IsValidAddress(pixels) != RESULT_ADDRESS_OKAY || width < 1 || height < 1) return false;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (rotation == ROTATE_180) {
    ReverseBytes(pixels, n);
    return true;
  }
  if (rotation != ROTATE_90 && rotation != ROTATE_270) return false;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[n]);
  if (!copy) return false;
  std::memcpy(copy.get(), pixels, n);
  Transpose(copy.get(), pixels, width, height, rotation == ROTATE_90);
  return true;
}

bool CImageProcessing::HistogramImage(const std::uint8_t* pixels, int width, int height,
                                      std::vector<std::uint8_t>* plot) {
  if (IsValidAddress(pixels) != RESULT_ADDRESS_OKAY || plot == nullptr || width < 1 || height < 1) return false;
  std::uint64_t histogram[256] = {};
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) ++histogram[pixels[i]];
  const std::uint64_t largest = *std::max_element(std::begin(histogram), std::end(histogram));
  plot->assign(static_cast<size_t>(kHistogramWidth) * kHistogramHeight, 0);
  for (size_t i = 0; i < 256; ++i) {
    const auto scaled = static_cast<size_t>(histogram[i] * 255 / largest);
    uint8_t* row = plot->data() + (255 - scaled) * static_cast<size_t>(kHistogramWidth);
    row[2 * i + 1] = 255;
    row[2 * i + 2] = 255;
  }
  return true;
}

CImageProcessing::Result_t CImageProcessing::IsValidAddress(const void* address) {
  return address == nullptr ? RESULT_ADDRESS_NULL : RESULT_ADDRESS_OKAY;
}
