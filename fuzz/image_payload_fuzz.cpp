// Image messages from the device: the payload detection of the image tag (raw "]!!)" form, JPEG, BMP and TIFF with
// the echoed command, or a tagged frame) and the conversion of whatever loaded into the working form. The first byte
// picks the size the object expects before loading (as image processing presets the sensor size).
#include <cstddef>
#include <cstdint>

#include "devicelink/image/timage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TIMAGE image;
  image.m_nWidth = 1 + (data[0] & 0x0F) * 4;
  image.m_nHeight = 1 + (data[0] >> 4) * 3;
  // The loader converts a protocol-1 payload in place, so it gets its own copy.
  TSTRING message(reinterpret_cast<const char*>(data + 1), static_cast<unsigned>(size - 1));
  const int result = image.LoadTaggedImage(&message);
  if (!TagResultContinues(result)) return 0;
  const int format = image.m_nFormat;
  if (format < 0 || format > kTimageMaxFormat) return 0;
  const unsigned before = image.m_pImageData->size;
  if (!image.UnformatImage()) {
    // A refused conversion leaves the image as it was.
    if (image.m_nFormat != format || image.m_pImageData->size != before) __builtin_trap();
    return 0;
  }
  if (image.m_nFormat != TIMAGE_FORMAT_RAW_GREY ||
      image.m_pImageData->size != static_cast<uint64_t>(image.m_nWidth) * static_cast<uint64_t>(image.m_nHeight))
    __builtin_trap();
  // The working form formats again (a binary run code may refuse a single white first pixel).
  image.FormatImage(format);
  return 0;
}
