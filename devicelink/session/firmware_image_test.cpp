/*
 * Checks the image readers against small images assembled in memory as strings. AppImage and
 * BootImage build well-formed images from Int32 and Record, while the tests for damaged input join
 * the pieces by hand to spoil a chosen field. Table rows carry an index that is printed when an
 * expectation fails. Images contain zero bytes, so they are passed as data() with Len, never as C
 * strings.
 */
#include "devicelink/session/firmware_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The explicit length keeps the embedded zeros; without it the string would end after the 9
// characters of "VANTORAPP".
const std::string kApp("VANTORAPP\0\0\0DEVICETYPE\0\0", 24);
const std::string kBoot("VANTORBOOT\0\0DEVICETYPE\0\0", 24);

// The int64_t parameter takes both 0xFFFFFFFF and -1; either becomes four 0xFF bytes, lowest byte
// first in general.
std::string Int32(int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8 & 0xFF), static_cast<char>(u >> 16 & 0xFF),
          static_cast<char>(u >> 24 & 0xFF)};
}

// The length counts name, zero and data but not itself: Record("BOOTACK") declares 7 + 1 + 3 = 11
// and occupies 15 bytes.
std::string Record(const std::string& name, const std::string& data = "xyz") {
  const std::string body = name + std::string(1, '\0') + data;
  return Int32(static_cast<int64_t>(body.size())) + body;
}

// An application image: some code before the marker, the bitmap, the tag list and code after it.
std::string AppImage(const std::string& bitmap, const std::vector<std::string>& tags,
                     const std::string& lead = "code") {
  std::string image = lead + kApp + Int32(static_cast<int64_t>(bitmap.size())) + bitmap + Int32(0xFFFFFFFF) +
                      Int32(static_cast<int64_t>(tags.size()));
  for (const std::string& tag : tags) image += Record(tag);
  // The closing bytes are no record, so a search that ran past the declared count would take
  // "tail" for a record length.
  return image + "tail";
}

std::string BootImage(int32_t deviceType) {
  return "boot" + kBoot + Int32(deviceType) + "tail";
}

int Len(const std::string& s) {
  return static_cast<int>(s.size());
}

TEST(FirmwareImage, MarkersAreFoundWithAtLeastOneByteAfterThem) {
  struct Row {
    int index;
    std::string image;
    int app;
    int boot;
  };
  const std::string lead(7, 'z');
  // Expected offsets lie just past the marker. Row 1 has 7 lead bytes, so 7 + 24 = 31; in row 5
  // the application marker starts at 24 + 4 = 28 and ends at 52.
  const Row rows[] = {
      {0, kApp + "x", 24, -1},
      {1, lead + kBoot + "x", -1, 31},
      {2, kApp, -1, -1},                                      // nothing after the marker
      {3, kApp.substr(0, 23) + "x", -1, -1},                  // cut marker
      {4, "VANTORAPP" + std::string(15, 'x') + "y", -1, -1},  // text without the zero bytes
      {5, kBoot + "1234" + kApp + "5678", 52, 24},            // first occurrence of each
      {6, kApp + "a" + kApp + "b", 24, -1},
      {7, "", -1, -1},
  };
  // Both finders run on each image, which also shows that neither takes the other's marker for its
  // own.
  for (const Row& row : rows) {
    EXPECT_EQ(FindAppMarker(row.image.data(), Len(row.image)), row.app) << row.index;
    EXPECT_EQ(FindBootMarker(row.image.data(), Len(row.image)), row.boot) << row.index;
  }
  // A caller's length that is negative or shorter than the buffer is what counts.
  const std::string image = kApp + "x";
  EXPECT_EQ(FindAppMarker(image.data(), -5), -1);
  // The buffer holds 25 bytes, but a length of 24 hides the "x", leaving nothing after the marker.
  EXPECT_EQ(FindAppMarker(image.data(), 24), -1);
  EXPECT_EQ(FindAppMarker(nullptr, 100), -1);
}

TEST(FirmwareImage, BootDeviceTypeNeedsAllFourBytes) {
  const std::string image = BootImage(5);
  EXPECT_EQ(GetBootDeviceType(image.data(), Len(image)), 5);
  // The marker is intact here; only the last byte of the device type is missing.
  const std::string cut = "boot" + kBoot + Int32(5).substr(0, 3);
  EXPECT_EQ(GetBootDeviceType(cut.data(), Len(cut)), -1);
  const std::string app = AppImage("\x04", {});
  EXPECT_EQ(GetBootDeviceType(app.data(), Len(app)), -1);
}

TEST(FirmwareImage, DeviceTypeBitmap) {
  // 0x04 is bit 2, hence device type 3, and 0x02 is bit 1, hence device type 2.
  const std::string three = AppImage("\x04", {});
  const std::string two = AppImage("\x02", {});
  EXPECT_TRUE(IsDeviceTypeInAppImage(three.data(), Len(three), 3));
  EXPECT_FALSE(IsDeviceTypeInAppImage(two.data(), Len(two), 3));
  EXPECT_TRUE(IsDeviceTypeInAppImage(two.data(), Len(two), 2));
  // Bits beyond the declared bitmap, and types that cannot exist, are never set.
  for (int type : {0, -1, 9, 17, 0x7FFFFFFF}) EXPECT_FALSE(IsDeviceTypeInAppImage(three.data(), Len(three), type));
  // In the second byte, 0x81 sets bits 0 and 7, which are types 9 and 16. Type 8 is the top bit of
  // the first byte, which is zero; the explicit length keeps that byte in the string.
  const std::string wide = AppImage(std::string("\x00\x81", 2), {});
  EXPECT_TRUE(IsDeviceTypeInAppImage(wide.data(), Len(wide), 9));
  EXPECT_TRUE(IsDeviceTypeInAppImage(wide.data(), Len(wide), 16));
  EXPECT_FALSE(IsDeviceTypeInAppImage(wide.data(), Len(wide), 8));

  const std::string boot3 = BootImage(3);
  EXPECT_TRUE(IsBootCompatibleWithApp(three.data(), Len(three), boot3.data(), Len(boot3)));
  EXPECT_FALSE(IsBootCompatibleWithApp(two.data(), Len(two), boot3.data(), Len(boot3)));
  // An application image passed as the boot image has no boot marker, so its device type reads as
  // -1 and matches nothing.
  EXPECT_FALSE(IsBootCompatibleWithApp(three.data(), Len(three), three.data(), Len(three)));
}

TEST(FirmwareImage, BitmapLengthThatLeavesTheImageIsRefused) {
  // E is read from the file: huge, negative or one past the end must not reach past the buffer.
  for (int64_t e : {int64_t{2}, int64_t{-1}, int64_t{0x7FFFFFFF}, int64_t{0x7FFFFFF0}}) {
    // One byte follows the length field, so even E = 2 is one too many. The marker ends at 25, and
    // 25 + 4 + 0x7FFFFFF0 exceeds INT_MAX, so that row needs the 64-bit sum.
    const std::string image = "c" + kApp + Int32(e) + "\x04";
    EXPECT_FALSE(IsDeviceTypeInAppImage(image.data(), Len(image), 3)) << e;
    EXPECT_FALSE(HasBootAckTag(image.data(), Len(image))) << e;
  }
}

TEST(FirmwareImage, TagsMatchWholeNamesIgnoringCase) {
  // "BOOTACKX" and "BOOT" are a longer and a shorter neighbour of "BOOTACK", so a prefix match in
  // either direction would make the HasBootAckTag check below fail.
  const std::string image = AppImage("\x01", {"RamOnly", "RUNFROMROM", "BOOTACKX", "BOOT"});
  int position = -1;
  ASSERT_TRUE(FindImageTag(image.data(), Len(image), "ramonly", &position));
  // The position is that of the name, past the record's length field, and the image's own letter
  // case is still there.
  EXPECT_EQ(image.substr(static_cast<std::size_t>(position), 8), std::string("RamOnly\0", 8));
  EXPECT_TRUE(FindImageTag(image.data(), Len(image), "BOOT", nullptr));
  EXPECT_FALSE(FindImageTag(image.data(), Len(image), "RAM", nullptr));
  EXPECT_FALSE(FindImageTag(image.data(), Len(image), "", nullptr));
  EXPECT_FALSE(FindImageTag(image.data(), Len(image), nullptr, nullptr));
  EXPECT_TRUE(HasRamOnlyTag(image.data(), Len(image)));
  EXPECT_TRUE(HasRunFromRomTag(image.data(), Len(image)));
  EXPECT_FALSE(HasBootAckTag(image.data(), Len(image)));
  // Tags belong to the application image only.
  const std::string boot = BootImage(1) + Record("BOOTACK");
  EXPECT_FALSE(HasBootAckTag(boot.data(), Len(boot)));
}

TEST(FirmwareImage, DamagedTagListEndsTheSearch) {
  // Ends right after a one-byte bitmap, so the bytes each row adds begin where the list start word
  // is expected.
  const std::string head = "c" + kApp + Int32(1) + "\x01";
  const std::string start = Int32(0xFFFFFFFF);
  struct Row {
    int index;
    std::string image;
    bool found;
  };
  // Row 3 succeeds because the match returns before the count runs out; row 4 passes "X" and fails
  // when no four bytes remain for another length. In row 5 a length of -4, if accepted, would lead
  // the walk back to the same record. Row 9's record has no room even for a name's closing zero.
  const Row rows[] = {
      {0, head + start + Int32(1) + Record("BOOTACK"), true},
      {1, head + Int32(0) + Int32(1) + Record("BOOTACK"), false},                         // no list start word
      {2, head + start + Int32(-1) + Record("BOOTACK"), false},                           // negative count
      {3, head + start + Int32(0x7FFFFFFF) + Record("BOOTACK"), true},                    // count beyond the records
      {4, head + start + Int32(0x7FFFFFFF) + Record("X"), false},                         // ... runs into the end
      {5, head + start + Int32(2) + Int32(-4) + Record("BOOTACK"), false},                // negative record length
      {6, head + start + Int32(2) + Int32(0x7FFFFFFF) + "A" + Record("BOOTACK"), false},  // record past the end
      {7, head + start + Int32(1) + Int32(7) + "BOOTACK", false},                         // name not terminated
      {8, head + start + Int32(2) + Record("RAMONLY") + Int32(0x7FFFFFFC), false},        // cut after a good record
      {9, head + start + Int32(1) + Int32(0) + "BOOTACK", false},                         // empty record
      {10, head + start.substr(0, 2), false},
  };
  for (const Row& row : rows) EXPECT_EQ(HasBootAckTag(row.image.data(), Len(row.image)), row.found) << row.index;
  // A good tag ahead of the damage is still found.
  EXPECT_TRUE(HasRamOnlyTag(rows[8].image.data(), Len(rows[8].image)));
}

TEST(FirmwareImage, ProductClassIsTheFirstTagInTableOrder) {
  struct Row {
    int index;
    std::vector<std::string> tags;
    int productClass;
    int mask;
    int groupMask;
  };
  // Row 0 shows that the marker alone is enough for a true result. In row 9 "CORDEDX" must not
  // count as "CORDED", and "RAMONLY" is no product-class tag.
  const Row rows[] = {
      {0, {}, 0, -1, -1},
      {1, {"CORDED"}, 1, 1, 1},
      {2, {"RFBASE"}, 2, 2, 6},
      {3, {"rfscan"}, 3, 4, 4},
      {4, {"PRODCFG"}, 4, -1, -1},
      {5, {"AFCORDED"}, 5, 16, 16},
      {6, {"AFRFBASE"}, 6, 32, 96},
      {7, {"AFRFSCAN"}, 7, 64, 64},
      {8, {"AFRFSCAN", "RFSCAN", "BOOTACK"}, 3, 4, 4},  // table order, not image order
      {9, {"CORDEDX", "RAMONLY"}, 0, -1, -1},
  };
  for (const Row& row : rows) {
    const std::string image = AppImage("\x01", row.tags);
    // 99 is expected in no row, so an output that was never written fails the comparison.
    int productClass = 99;
    int mask = 99;
    int groupMask = 99;
    ASSERT_TRUE(GetImageProductClass(image.data(), Len(image), &productClass, &mask, &groupMask)) << row.index;
    EXPECT_EQ(productClass, row.productClass) << row.index;
    EXPECT_EQ(mask, row.mask) << row.index;
    EXPECT_EQ(groupMask, row.groupMask) << row.index;
  }
  const std::string boot = BootImage(2);
  int productClass = 99;
  // Also passes null for two outputs; the refusal must leave the third at 99.
  EXPECT_FALSE(GetImageProductClass(boot.data(), Len(boot), &productClass, nullptr, nullptr));
  EXPECT_EQ(productClass, 99);
}

}  // namespace
