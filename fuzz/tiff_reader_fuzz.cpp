// TIFF files from outside: the directory, every offset and count in it, and the strip, plain or Group 4 coded.
// Decoded pixels are capped lower than the reader's defaults so that each input stays quick.
#include <cstddef>
#include <cstdint>

#include "devicelink/image/tiff_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFF0u) return 0;
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
  TSTRING out(0u, true);
  TSTRING description(0u, true);
  int width = 0;
  int height = 0;
  int bits = 0;
  int compression = 0;
  TiffError error = TiffError::kNone;
  const bool ok = ReadTIFF(&in, &out, &width, &height, &bits, &compression, &description, &error,
                           TiffLimits{4096, 4096, std::uint64_t{1} << 22});
  if (ok && out.size != static_cast<unsigned>(width) * static_cast<unsigned>(height)) __builtin_trap();
  return 0;
}
