// The KIM image class's reading of untrusted KIM files. A picture that reads is encoded again by the KIM encoder (from
// a copy without the stream it was read from) and must read back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/dib.h"
#include "imaging/kim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CKim kim;
  if (!kim.ReadBytes(data, size)) {
    if (kim.HasPixels() || kim.ErrorText().isEmpty()) __builtin_trap();
    return 0;
  }
  // A bitmap copy loses the stream that was read, so writing it runs the encoder.
  const CDib plain(&kim);
  CKim encoder(&plain);
  if (encoder.HasCurrentStream()) __builtin_trap();
  const std::vector<std::uint8_t> written = encoder.FileBytes();
  CKim again;
  if (!again.ReadBytes(written.data(), written.size())) __builtin_trap();
  const auto pixels = static_cast<std::size_t>(kim.GetWidth()) * static_cast<std::size_t>(kim.GetHeight());
  std::vector<std::uint8_t> a(pixels), b(pixels);
  kim.GetGrayBytes(a.data());
  again.GetGrayBytes(b.data());
  if (a != b) __builtin_trap();
  return 0;
}
