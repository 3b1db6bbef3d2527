// Every firmware-image inspection over any bytes. The first input byte picks the device type asked about; the rest
// is the image, and is also split in two for the boot-code/application pairing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devicelink/session/firmware_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 24)) return 0;
  const int deviceType = data[0];
  // An exact-size copy so that any read past the given length is caught.
  const std::vector<char> copy(data + 1, data + size);
  const char* image = copy.data();
  const int length = static_cast<int>(copy.size());

  const int app = FindAppMarker(image, length);
  const int boot = FindBootMarker(image, length);
  if (app != -1 && (app < 24 || app >= length)) std::abort();
  if (boot != -1 && (boot < 24 || boot >= length)) std::abort();
  (void)GetBootDeviceType(image, length);
  (void)IsDeviceTypeInAppImage(image, length, deviceType);
  const int half = length / 2;
  (void)IsBootCompatibleWithApp(image, half, image + half, length - half);
  (void)IsBootCompatibleWithApp(image, length, image, length);
  int position = -1;
  if (FindImageTag(image, length, "BootAck", &position)) {
    if (position < 0 || position + 8 > length) std::abort();
  }
  (void)HasRamOnlyTag(image, length);
  (void)HasRunFromRomTag(image, length);
  (void)HasBootAckTag(image, length);
  int productClass = 0;
  int mask = 0;
  int groupMask = 0;
  if (GetImageProductClass(image, length, &productClass, &mask, &groupMask) != (app != -1)) std::abort();
  if (app != -1 && (productClass < 0 || productClass > 7)) std::abort();
  return 0;
}
