// Expansion of untrusted mode 1 streams: with no length, and with a small announced length.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace imvara::compression;
  const std::span<const std::uint8_t> stream(data, size);
  std::vector<std::uint8_t> out;
  (void)ExpandBytes(1, stream, {true, 0}, out);
  (void)ExpandBytes(1, stream, {true, 4096}, out);
  return 0;
}
