// Untrusted image-transfer streams: header checks and the data behind it. An accepted header must hold fields in
// range, the output exactly width x height pixels, and the header written back must read the same.
#include <cstddef>
#include <cstdint>

#include "devicelink/image/image_transfer_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
  bool coded = true;
  int width = 16, height = 16, depth = 8, left = 0, top = 0, right = 15, bottom = 15, step = 1;
  BITSTRING out(16, true);
  const bool ok =
      DecodeImageTransferStream(&in, &out, &coded, &width, &height, &depth, &left, &top, &right, &bottom, &step);
  if (ok && out.size != static_cast<unsigned>(width * height)) __builtin_trap();

  // What a refused header announces is never negative nor beyond two four-digit fields.
  const long long announced = AnnouncedImageTransferPixels(data, static_cast<unsigned>(size));
  if (announced < 0 || announced > 9999LL * 9999LL) __builtin_trap();

  ImageTransferHeader header;
  if (!ParseImageTransferHeader(data, static_cast<unsigned>(size), &header)) return 0;
  if (announced != static_cast<long long>(header.width) * header.height) __builtin_trap();
  if (!IsValidImageTransferHeader(header)) __builtin_trap();
  TSTRING text;
  ImageTransferHeader again;
  if (!AppendImageTransferHeader(&text, header) ||
      !ParseImageTransferHeader(reinterpret_cast<const unsigned char*>(text.buffer), text.size, &again) ||
      !(again == header))
    __builtin_trap();
  return 0;
}
