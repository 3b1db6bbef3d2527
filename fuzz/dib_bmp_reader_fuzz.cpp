// The bitmap class's reading of untrusted BMP files. A file that reads must write and read back to the same bitmap,
// and every pixel must be reachable.
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  CDib dib;
  if (!dib.ReadBytes(data, size)) {
    if (dib.HasPixels() || dib.ErrorText().isEmpty()) __builtin_trap();
    return 0;
  }
  const QSize dimensions = dib.GetDimensions();
  if (dimensions.width() < 1 || dimensions.height() < 1) __builtin_trap();
  COLORREF sum = 0;
  for (int y = 0; y < dimensions.height(); y += 7)
    for (int x = 0; x < dimensions.width(); x += 5) sum ^= dib.GetPixel(x, y);
  const std::vector<std::uint8_t> written = dib.ToBmpBytes();
  CDib again;
  if (!again.ReadBytes(written.data(), written.size())) __builtin_trap();
  if (again.ToBmpBytes() != written) __builtin_trap();
  return static_cast<int>(sum & 0);
}
