/*
 * Builds repeatable firmware images for download tests. The two declaration functions write the
 * marker block, and Place inserts it into a pseudo-random body, so the image grows by the block's
 * length and no body byte is overwritten.
 */
#include "tests/devsim/firmware_test_image.h"

#include <algorithm>
#include <stdexcept>

namespace devsim {
namespace {

void PutInt32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(Bytes& out, const char* text, std::size_t zeros) {
  for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<std::uint8_t>(*p));
  out.insert(out.end(), zeros, 0);
}

// xorshift32: the same seed gives the same image on every machine.
Bytes RandomBody(std::size_t length, std::uint32_t seed) {
  // xorshift maps zero to zero, so seed 0 is swapped for a nonzero start.
  std::uint32_t state = seed == 0 ? 0x9E3779B9u : seed;
  Bytes body(length);
  for (auto& b : body) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<std::uint8_t>(state >> 24);
    // The byte is changed but not the state, so the bytes that follow stay the same.
    if (b == 'V') b = 'v';
  }
  return body;
}

Bytes Place(std::size_t bodyBytes, std::size_t markerOffset, std::uint32_t seed, const Bytes& declarations) {
  Bytes image = RandomBody(bodyBytes, seed);
  const auto at = static_cast<std::ptrdiff_t>(std::min(markerOffset, bodyBytes));
  image.insert(image.begin() + at, declarations.begin(), declarations.end());
  return image;
}

}  // namespace

Bytes AppDeclarations(const std::vector<int>& deviceTypes, const std::vector<std::string>& tags) {
  Bytes out;
  PutText(out, "VANTORAPP", 3);
  PutText(out, "DEVICETYPE", 2);
  int highest = 0;
  for (int type : deviceTypes) {
    if (type < 1) throw std::invalid_argument("device types start at 1");
    highest = std::max(highest, type);
  }
  // One bit for each type, rounded up to whole bytes: a highest type of 9 gives (9 + 7) / 8 = 2
  // bytes, and no types give an empty bitmap.
  Bytes bitmap(static_cast<std::size_t>((highest + 7) / 8), 0);
  // Types start at 1 but bits at 0: type 9 is byte 1, bit 0.
  for (int type : deviceTypes) bitmap[static_cast<std::size_t>(type - 1) / 8] |= 1u << ((type - 1) % 8);
  PutInt32(out, static_cast<std::uint32_t>(bitmap.size()));
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  PutInt32(out, 0xFFFFFFFFu);
  PutInt32(out, static_cast<std::uint32_t>(tags.size()));
  for (const auto& tag : tags) {
    // The length counts the closing zero: "BOOTACK" gives 8.
    PutInt32(out, static_cast<std::uint32_t>(tag.size() + 1));
    PutText(out, tag.c_str(), 1);
  }
  return out;
}

Bytes BootDeclarations(int deviceType) {
  Bytes out;
  PutText(out, "VANTORBOOT", 2);
  PutText(out, "DEVICETYPE", 2);
  PutInt32(out, static_cast<std::uint32_t>(deviceType));
  return out;
}

Bytes MakeApplicationImage(const AppImageLayout& layout) {
  return Place(layout.bodyBytes, layout.markerOffset, layout.seed, AppDeclarations(layout.deviceTypes, layout.tags));
}

Bytes MakeBootImage(int deviceType, std::size_t bodyBytes, std::size_t markerOffset, std::uint32_t seed) {
  return Place(bodyBytes, markerOffset, seed, BootDeclarations(deviceType));
}

}  // namespace devsim
