// BMP files from outside: the headers, the palette, the data offset and the rows, bottom-up or top-down, of 1, 4, 8
// or 24 bits. A file that reads must write back (1 bit as 1 bit, any other depth as 8-bit grey) and read again to the
// same pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devicelink/image/bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  // A read-only view: the reader must not touch a byte past the input.
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
  TSTRING pixels(0u, true);
  int width = 0, height = 0, bits = 0;
  BmpError error = BmpError::kNone;
  if (!ReadBMP(&in, &pixels, &width, &height, &bits, &error)) {
    if (error == BmpError::kNone) __builtin_trap();
    return 0;
  }
  if (pixels.size != static_cast<uint64_t>(width) * static_cast<uint64_t>(height)) __builtin_trap();

  const int written = bits == 1 ? 1 : 8;
  BITSTRING file(0u, true);
  if (!WriteBMP(&file, &pixels, width, height, written, 128)) __builtin_trap();
  TSTRING again(0u, true);
  int width2 = 0, height2 = 0, bits2 = 0;
  if (!ReadBMP(&file, &again, &width2, &height2, &bits2)) __builtin_trap();
  if (width2 != width || height2 != height || bits2 != written) __builtin_trap();
  // 1-bit files read as 0 and 255, which binarise to themselves.
  if (again.size != pixels.size || std::memcmp(again.buffer, pixels.buffer, pixels.size) != 0) __builtin_trap();
  return 0;
}
