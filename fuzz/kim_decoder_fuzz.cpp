// Decoding of untrusted KIM streams. The first four bytes pick width, height, depth and offset; the rest is the
// stream. A stream that decodes must re-encode and decode to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devicelink/image/kim_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const bool large = (data[2] & 2) != 0;
  const int width = large ? 1 + (data[0] << 8 | data[1]) % kKimMaxDimension : 1 + data[0] % 64;
  const int height = large ? 1 + (data[1] << 8 | data[0]) % kKimMaxDimension : 1 + data[1] % 64;
  const int depth = (data[2] & 1) != 0 ? 8 : 1;
  const unsigned offset = data[3] % 16;
  // A read-only view: the decoder must not touch a byte past the input.
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(data + 4), static_cast<unsigned>(size - 4));
  TSTRING pixels;
  if (!DecodeKIMStream(&in, &pixels, width, height, depth, offset)) return 0;
  if (pixels.size != static_cast<unsigned>(width * height)) __builtin_trap();

  // A decoded binary image never starts with a single white pixel, so it always has a run code.
  BITSTRING again(16, true);
  if (!EncodeKIMStream(&again, &pixels, width, height, depth, kKimDefaultThreshold)) __builtin_trap();
  TSTRING back;
  if (!DecodeKIMStream(&again, &back, width, height, depth, 0)) __builtin_trap();
  if (back.size != pixels.size || std::memcmp(back.buffer, pixels.buffer, pixels.size) != 0) __builtin_trap();
  return 0;
}
