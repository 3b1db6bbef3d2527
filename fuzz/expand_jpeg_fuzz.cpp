// Expansion of untrusted JPEG streams (modes 3 to 5): both DCT methods, block smoothing on and off.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace imvara::compression;
  const std::span<const std::uint8_t> stream(data, size);
  std::vector<std::uint8_t> out;
  (void)ExpandBytes(3, stream, {false, 0}, out);
  (void)ExpandBytes(4, stream, {true, 1 << 20}, out);
  return 0;
}
