// Firmware images built at test time: a pseudo-random body with the application or boot-code marker and its
// declarations placed inside. Written from the image layout alone, without device-link code.
//
// Layout of what is placed at markerOffset (integers 32-bit little-endian):
//   application: "VANTORAPP" 0 0 0 "DEVICETYPE" 0 0, E, E bytes of device-type bitmap, 0xFFFFFFFF, n, then n tag
//                records (int32 L, then L bytes: the tag name and its zero);
//   boot code:   "VANTORBOOT" 0 0 "DEVICETYPE" 0 0, the device type.
// The body never contains the byte 'V', so no stray marker can appear in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/devsim/bytes.h"

namespace devsim {

struct AppImageLayout {
  std::vector<int> deviceTypes;    // 1, 2, ...; the bitmap is as long as the largest needs
  std::vector<std::string> tags;   // e.g. "CORDED", "BOOTACK"
  std::size_t bodyBytes = 4096;    // pseudo-random bytes around the declarations
  std::size_t markerOffset = 256;  // clamped to bodyBytes
  std::uint32_t seed = 1;
};

// Image length is bodyBytes plus the declarations' length.
Bytes MakeApplicationImage(const AppImageLayout& layout);
// Image length is bodyBytes + 28.
Bytes MakeBootImage(int deviceType, std::size_t bodyBytes = 2048, std::size_t markerOffset = 128,
                    std::uint32_t seed = 1);

// The declarations alone (marker included), as placed into the images above.
Bytes AppDeclarations(const std::vector<int>& deviceTypes, const std::vector<std::string>& tags);
Bytes BootDeclarations(int deviceType);

}  // namespace devsim
