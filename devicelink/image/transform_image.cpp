/*
 * Cuts a window out of an 8-bit grey image and writes it reversed, turned by 180 degrees, reduced
 * by a whole step or smoothed, in one pass. MakePlan turns the options into checked source
 * coordinates and an output size, and Run computes the output pixels from that plan. The pointer
 * version of TransformImage adds the rules on overlapping buffers, and the string version checks
 * and adjusts lengths around it. Width and height go in as the source size and come back as the
 * output size on success.
 */
#include "devicelink/image/transform_image.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kBoxRadius = 2;  // 5 x 5 neighbourhood

// The normalised, checked window and what to do with it.
struct Plan {
  int width = 0, height = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  int step = 1;
  bool reverseRows = false, reverseColumns = false;
  bool filter = false, boxFilter = false;
  int outWidth = 0, outHeight = 0;
  bool nothingToDo = false;
};

bool MakePlan(int width, int height, const TransformOptions& o, Plan* plan) {
  if (width < 1 || height < 1 || width > kTransformMaxDimension || height > kTransformMaxDimension) return false;
  Plan p;
  p.width = width;
  p.height = height;
  p.step = o.step < 1 ? 1 : o.step;
  // Above kTransformMaxKernelStep the tent filter is dropped and pixels are merely sampled, unless
  // the box filter is asked for, whose size does not depend on the step.
  p.filter = o.filter && (p.step <= kTransformMaxKernelStep || o.boxFilter);
  p.boxFilter = p.filter && o.boxFilter;
  const int64_t margin = o.margin < 0 ? 0 : o.margin;
  const int64_t left = o.left < 0 ? 0 : o.left;
  const int64_t top = o.top < 0 ? 0 : o.top;
  const int64_t right = o.right < 0 ? width - 1 : o.right;
  const int64_t bottom = o.bottom < 0 ? height - 1 : o.bottom;
  // The halves are integer divisions, so a side of 1 is refused even with margin 0.
  if (margin >= width / 2 || margin >= height / 2) return false;
  const int64_t l = left + margin, r = right - margin, t = top + margin, b = bottom - margin;
  // The window needs at least step + 1 pixels each way, which guarantees an output side of 1 or
  // more. With step 4, columns 0 to 4 pass and 0 to 3 do not.
  if (l < 0 || t < 0 || r > width - 1 || b > height - 1 || r - l < p.step || b - t < p.step) return false;
  p.reverseRows = o.reverseRows;
  p.reverseColumns = o.reverseColumns;
  if (o.rotate180) {
    // Turning the image is reading the mirrored window backwards in both directions.
    p.reverseRows = !p.reverseRows;
    p.reverseColumns = !p.reverseColumns;
    // The window is given in the turned image. For a width of 10, its columns 1 to 3 are source
    // columns 6 to 8, and reading backwards starts at 8, the source of column 1.
    p.left = static_cast<int>(width - 1 - r);
    p.right = static_cast<int>(width - 1 - l);
    p.top = static_cast<int>(height - 1 - b);
    p.bottom = static_cast<int>(height - 1 - t);
  } else {
    p.left = static_cast<int>(l);
    p.right = static_cast<int>(r);
    p.top = static_cast<int>(t);
    p.bottom = static_cast<int>(b);
  }
  // Pixels that do not fill a whole step are dropped at the end where reading stops: 10 columns at
  // step 3 give 3, leaving one unused.
  p.outWidth = (p.right - p.left + 1) / p.step;
  p.outHeight = (p.bottom - p.top + 1) / p.step;
  p.nothingToDo = p.step == 1 && p.left == 0 && p.top == 0 && p.right == width - 1 && p.bottom == height - 1 &&
                  !p.reverseRows && !p.reverseColumns;
  *plan = p;
  return true;
}

bool Overlaps(const unsigned char* a, const unsigned char* b, std::size_t length) {
  // std::less orders pointers into unrelated buffers, which the built-in comparison does not
  // promise. Buffers that merely touch do not count as overlapping.
  const std::less<const unsigned char*> before;
  return before(a, b + length) && before(b, a + length);
}

// Tent weights across a block of step pixels: normalised low-pass, symmetric, so reading backwards changes nothing.
std::vector<int> Kernel(int step) {
  std::vector<int> k(static_cast<std::size_t>(step));
  // Step 3 gives 1, 2, 1 and step 4 gives 1, 2, 2, 1; Run divides by the sum of the weights used.
  for (int i = 0; i < step; ++i) k[static_cast<std::size_t>(i)] = std::min(i + 1, step - i);
  return k;
}

void Run(const Plan& p, const unsigned char* src, unsigned char* out) {
  const auto stride = static_cast<std::size_t>(p.width);
  const std::vector<int> kernel = Kernel(p.step);
  for (int oy = 0; oy < p.outHeight; ++oy) {
    const int sy = p.reverseRows ? p.bottom - oy * p.step : p.top + oy * p.step;
    // A reversed block reaches up from sy instead of down: with bottom 9 and step 3, the second
    // output row has sy 6 and filters rows 4 to 6.
    const int blockTop = p.reverseRows ? sy - p.step + 1 : sy;
    for (int ox = 0; ox < p.outWidth; ++ox) {
      const int sx = p.reverseColumns ? p.right - ox * p.step : p.left + ox * p.step;
      const int blockLeft = p.reverseColumns ? sx - p.step + 1 : sx;
      unsigned value = src[static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(sx)];
      if (p.boxFilter) {
        // Clipped to the image, not the window, so pixels outside the window can contribute. In an
        // image corner 3 x 3 = 9 pixels remain; a sum of 14 then rounds to (14 + 4) / 9 = 2.
        const int x0 = std::max(sx - kBoxRadius, 0), x1 = std::min(sx + kBoxRadius, p.width - 1);
        const int y0 = std::max(sy - kBoxRadius, 0), y1 = std::min(sy + kBoxRadius, p.height - 1);
        unsigned sum = 0;
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) sum += src[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
        const auto count = static_cast<unsigned>((x1 - x0 + 1) * (y1 - y0 + 1));
        value = (sum + count / 2) / count;
      } else if (p.filter && p.step > 1) {
        unsigned sum = 0;
        unsigned total = 0;
        for (int j = 0; j < p.step; ++j) {
          const int y = blockTop + j;
          if (y < 0 || y >= p.height) continue;  // kernel shortened at the image edge
          for (int i = 0; i < p.step; ++i) {
            const int x = blockLeft + i;
            if (x < 0 || x >= p.width) continue;
            const auto weight =
                static_cast<unsigned>(kernel[static_cast<std::size_t>(i)] * kernel[static_cast<std::size_t>(j)]);
            sum += weight * src[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
            total += weight;
          }
        }
        value = (sum + total / 2) / total;
      }
      out[static_cast<std::size_t>(oy) * static_cast<std::size_t>(p.outWidth) + static_cast<std::size_t>(ox)] =
          static_cast<unsigned char>(value);
    }
  }
}

}  // namespace

bool TransformImage(const unsigned char* source, unsigned char* destination, int* width, int* height,
                    const TransformOptions& options) {
  if (source == nullptr || destination == nullptr || width == nullptr || height == nullptr) return false;
  Plan plan;
  if (!MakePlan(*width, *height, options, &plan)) return false;
  const std::size_t length = static_cast<std::size_t>(plan.width) * static_cast<std::size_t>(plan.height);
  // A partial overlap is refused, judged over the full source length even when the output is
  // smaller.
  if (destination != source && Overlaps(source, destination, length)) return false;
  if (destination != source) {
    Run(plan, source, destination);
  } else if (!plan.nothingToDo) {
    // In place the output is built aside: the filters read neighbours that a direct write would already have replaced.
    std::vector<unsigned char> out(static_cast<std::size_t>(plan.outWidth) * static_cast<std::size_t>(plan.outHeight));
    Run(plan, source, out.data());
    std::memcpy(destination, out.data(), out.size());
  }
  *width = plan.outWidth;
  *height = plan.outHeight;
  return true;
}

bool TransformImage(const unsigned char* source, unsigned char* destination, int* width, int* height, bool rotate180,
                    bool reverseRows, bool reverseColumns, int step, int left, int right, int top, int bottom,
                    int margin, bool filter, bool boxFilter) {
  // Filled by position, so this order has to match the members of TransformOptions.
  const TransformOptions options{rotate180, reverseRows, reverseColumns, step,   left,     right,
                                 top,       bottom,      margin,         filter, boxFilter};
  return TransformImage(source, destination, width, height, options);
}

bool TransformImage(const TSTRING* source, TSTRING* destination, int* width, int* height,
                    const TransformOptions& options) {
  if (source == nullptr || destination == nullptr || width == nullptr || height == nullptr) return false;
  Plan plan;
  if (!MakePlan(*width, *height, options, &plan)) return false;
  if (uint64_t{source->size} != uint64_t{static_cast<unsigned>(plan.width)} * static_cast<unsigned>(plan.height))
    return false;
  // Sized for the whole source first, as the output is never larger, and cut to the real size at
  // the end. The buffer pointers are fetched after this, since resizing may move them.
  if (destination != source && !destination->SetSize(source->size)) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(source->buffer);
  auto* out = reinterpret_cast<unsigned char*>(destination->buffer);
  if (!TransformImage(in, out, width, height, options)) return false;
  return destination->SetSize(static_cast<unsigned>(*width * *height));
}
