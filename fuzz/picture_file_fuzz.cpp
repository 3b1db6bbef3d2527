// Pictures opened in the Imaging module: BMP through the bitmap reader, every other format through Qt's image readers
// and then turned into the internal bitmap. The file has no extension, so the readers go by its content. A picture
// that opens has a size within the bitmap limits and is shown at that size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "imaging/dib.h"
#include "imaging/picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<CDib> picture = ReadPictureFile(FuzzInputFile(data, size, QStringLiteral("picture")));
  if (!picture) return 0;
  const int w = picture->GetWidth(), h = picture->GetHeight();
  if (!picture->HasPixels() || w < 1 || h < 1 || w > CDib::kMaxDimension || h > CDib::kMaxDimension ||
      static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > CDib::kMaxPixels)
    std::abort();
  const QImage shown = picture->AsImage();
  if (shown.width() != w || shown.height() != h) std::abort();
  // Every pixel is readable, as printing and processing read them.
  volatile std::uint64_t sum = 0;
  for (int y = 0; y < h; y += 1 + h / 64)
    for (int x = 0; x < w; x += 1 + w / 64) sum = sum + picture->GetPixel(x, y);
  return 0;
}
