/*
 * The lookups build on each other: FindMarker locates a marker, FindDeviceTypeBitmap steps from it
 * to the bitmap, and FindImageTag starts where the bitmap ends and walks the tag records. The
 * named tag checks and the product class lookup rest on FindImageTag. Nothing is cached, so each
 * call searches the image again from its start. A step that fails yields false or -1, and the
 * caller gives up instead of reading further.
 */
#include "devicelink/session/firmware_image.h"

#include <cstdint>
#include <cstring>

namespace {

// The zero bytes take part in the comparison, so both markers must keep their padding to the full
// 24 bytes.
constexpr char kAppMarker[kFirmwareMarkerLength] = {'V', 'A', 'N', 'T', 'O', 'R', 'A', 'P', 'P', 0,   0, 0,
                                                    'D', 'E', 'V', 'I', 'C', 'E', 'T', 'Y', 'P', 'E', 0, 0};
constexpr char kBootMarker[kFirmwareMarkerLength] = {'V', 'A', 'N', 'T', 'O', 'R', 'B', 'O', 'O', 'T', 0, 0,
                                                     'D', 'E', 'V', 'I', 'C', 'E', 'T', 'Y', 'P', 'E', 0, 0};
constexpr uint32_t kTagListStart = 0xFFFFFFFFu;

struct ProductClassRow {
  const char* tag;
  int productClass;
  int mask;
  int groupMask;
};
// Order matters: GetImageProductClass takes the first row whose tag the image carries.
constexpr ProductClassRow kProductClasses[] = {
    {"CORDED", 1, 1, 1},     {"RFBASE", 2, 2, 6},     {"RFSCAN", 3, 4, 4},     {"PRODCFG", 4, -1, -1},
    {"AFCORDED", 5, 16, 16}, {"AFRFBASE", 6, 32, 96}, {"AFRFSCAN", 7, 64, 64},
};

bool Usable(const char* image, int length) {
  return image != nullptr && length > 0;
}

// The int32 at offset, when the image holds all four bytes.
bool ReadInt32(const char* image, int length, int64_t offset, int32_t* value) {
  // The sum is 64-bit, so an offset near INT_MAX cannot wrap. In a 10-byte image offset 6 is the
  // last one accepted.
  if (offset < 0 || offset + 4 > static_cast<int64_t>(length)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(image + offset);
  // Built byte by byte, so neither the host's byte order nor the alignment of offset matters;
  // unsigned char keeps bytes from 0x80 up from being sign-extended.
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  std::memcpy(value, &u, sizeof u);
  return true;
}

int FindMarker(const char* image, int length, const char (&marker)[kFirmwareMarkerLength]) {
  if (!Usable(image, length)) return -1;
  // At least one byte must follow the marker.
  for (int64_t pos = 0; pos + kFirmwareMarkerLength < static_cast<int64_t>(length); ++pos) {
    if (std::memcmp(image + pos, marker, kFirmwareMarkerLength) == 0) {
      return static_cast<int>(pos + kFirmwareMarkerLength);
    }
  }
  return -1;
}

// Where the application image's device-type bitmap lies; false when the marker is missing or E does not fit.
bool FindDeviceTypeBitmap(const char* image, int length, int64_t* bitmap, int64_t* bitmapLength) {
  const int marker = FindAppMarker(image, length);
  int32_t e = 0;
  if (marker < 0 || !ReadInt32(image, length, marker, &e) || e < 0) return false;
  // E may be 0: the bitmap is then empty and holds no device type, but the tag list behind it can
  // still be read.
  if (static_cast<int64_t>(marker) + 4 + e > static_cast<int64_t>(length)) return false;
  *bitmap = static_cast<int64_t>(marker) + 4;
  *bitmapLength = e;
  return true;
}

bool SameNameNoCase(const char* a, int64_t aLength, const char* b) {
  const std::size_t bLength = std::strlen(b);
  // Comparing lengths first keeps the loop inside both names and stops "BOOT" from matching
  // "BOOTACK".
  if (aLength < 0 || static_cast<uint64_t>(aLength) != bLength) return false;
  for (std::size_t i = 0; i < bLength; ++i) {
    // Folds only A to Z, so the result does not depend on the locale.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

int FindBootMarker(const char* image, int length) {
  return FindMarker(image, length, kBootMarker);
}

int FindAppMarker(const char* image, int length) {
  return FindMarker(image, length, kAppMarker);
}

int GetBootDeviceType(const char* image, int length) {
  const int marker = FindBootMarker(image, length);
  int32_t type = 0;
  if (marker < 0 || !ReadInt32(image, length, marker, &type)) return -1;
  return type;
}

bool IsDeviceTypeInAppImage(const char* image, int length, int deviceType) {
  int64_t bitmap = 0;
  int64_t bitmapLength = 0;
  if (deviceType <= 0 || !FindDeviceTypeBitmap(image, length, &bitmap, &bitmapLength)) return false;
  const int64_t bit = static_cast<int64_t>(deviceType) - 1;
  // Device type 9 is bit 8, which lies in byte 1; a one-byte bitmap ends before it, so the answer
  // is false.
  if (bit / 8 >= bitmapLength) return false;
  const auto byte = static_cast<unsigned char>(image[bitmap + bit / 8]);
  return (byte >> (bit % 8) & 1) != 0;
}

bool IsBootCompatibleWithApp(const char* app, int appLength, const char* boot, int bootLength) {
  // A boot image without a marker gives -1, which IsDeviceTypeInAppImage refuses along with every
  // other type below 1.
  return IsDeviceTypeInAppImage(app, appLength, GetBootDeviceType(boot, bootLength));
}

bool FindImageTag(const char* image, int length, const char* name, int* position) {
  int64_t bitmap = 0;
  int64_t bitmapLength = 0;
  if (name == nullptr || !FindDeviceTypeBitmap(image, length, &bitmap, &bitmapLength)) return false;
  int64_t pos = bitmap + bitmapLength;
  int32_t word = 0;
  int32_t count = 0;
  if (!ReadInt32(image, length, pos, &word) || static_cast<uint32_t>(word) != kTagListStart) return false;
  if (!ReadInt32(image, length, pos + 4, &count) || count < 0) return false;
  pos += 8;
  // Each record takes at least its four length bytes, so a huge count ends at the image's end.
  for (int32_t i = 0; i < count; ++i) {
    int32_t recordLength = 0;
    if (!ReadInt32(image, length, pos, &recordLength) || recordLength < 0) return false;
    const int64_t record = pos + 4;
    // Must precede the memchr below, which may look at all recordLength bytes. A record ending
    // exactly at the image's end is accepted.
    if (record + recordLength > static_cast<int64_t>(length)) return false;
    // A name must end inside its own record; one that does not marks the list as damaged.
    const void* end = std::memchr(image + record, 0, static_cast<std::size_t>(recordLength));
    if (end == nullptr) return false;
    const int64_t nameLength = static_cast<const char*>(end) - (image + record);
    if (SameNameNoCase(image + record, nameLength, name)) {
      if (position != nullptr) *position = static_cast<int>(record);
      return true;
    }
    // Advances by the declared length, so data after the name's zero is skipped without being
    // interpreted.
    pos = record + recordLength;
  }
  return false;
}

bool HasRamOnlyTag(const char* image, int length) {
  return FindImageTag(image, length, "RAMONLY", nullptr);
}

bool HasRunFromRomTag(const char* image, int length) {
  return FindImageTag(image, length, "RUNFROMROM", nullptr);
}

bool HasBootAckTag(const char* image, int length) {
  return FindImageTag(image, length, "BOOTACK", nullptr);
}

bool GetImageProductClass(const char* image, int length, int* productClass, int* mask, int* groupMask) {
  // Without the marker the outputs stay untouched. With the marker but a damaged tag list, the
  // result is still true, with the defaults from found.
  if (FindAppMarker(image, length) < 0) return false;
  ProductClassRow found{"", 0, -1, -1};
  for (const ProductClassRow& row : kProductClasses) {
    if (FindImageTag(image, length, row.tag, nullptr)) {
      found = row;
      break;
    }
  }
  if (productClass != nullptr) *productClass = found.productClass;
  if (mask != nullptr) *mask = found.mask;
  if (groupMask != nullptr) *groupMask = found.groupMask;
  return true;
}
