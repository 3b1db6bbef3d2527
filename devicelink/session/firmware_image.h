// Reading the declarations inside a firmware image: the application and boot-code markers, the device types an
// image is for, and the named tags of an application image.
//
// Application image: somewhere the 24-byte marker "VANTORAPP\0\0\0DEVICETYPE\0\0", then E (int32), E bytes of
// device-type bitmap (device type D is bit (D - 1) % 8 of byte (D - 1) / 8), the word 0xFFFFFFFF, n (int32) and
// n tag records (int32 length L, then L bytes that begin with the zero-terminated tag name).
// Boot-code image: the marker "VANTORBOOT\0\0DEVICETYPE\0\0" followed by the one device type (int32) it is for.
// All integers are 32-bit little-endian.
//
// Images come from files the user picks, so nothing read from them is trusted: every length and offset is checked
// against the buffer with 64-bit arithmetic, and a damaged declaration reads as "not there".
#pragma once

inline constexpr int kFirmwareMarkerLength = 24;

// Offset just after the first marker (positions 0 to length - 25 are searched), or -1.
[[nodiscard]] int FindBootMarker(const char* image, int length);
[[nodiscard]] int FindAppMarker(const char* image, int length);

// The device type a boot-code image is for; -1 without marker or when the image ends before it.
[[nodiscard]] int GetBootDeviceType(const char* image, int length);

// True when the application image's device-type bitmap holds deviceType (1, 2, ...).
[[nodiscard]] bool IsDeviceTypeInAppImage(const char* image, int length, int deviceType);

// True when the boot image's device type is set in the application image's bitmap.
[[nodiscard]] bool IsBootCompatibleWithApp(const char* app, int appLength, const char* boot, int bootLength);

// True when the application image has a named tag called name (whole names, letter case ignored); position, when
// given, receives the offset of the tag's name in the image.
[[nodiscard]] bool FindImageTag(const char* image, int length, const char* name, int* position);
[[nodiscard]] bool HasRamOnlyTag(const char* image, int length);
[[nodiscard]] bool HasRunFromRomTag(const char* image, int length);
// The device acknowledges twice after storing the image.
[[nodiscard]] bool HasBootAckTag(const char* image, int length);

// True whenever the application marker exists; the outputs then hold the first product-class tag's class, mask and
// group mask (0, -1, -1 when the image declares none). Outputs may be null.
[[nodiscard]] bool GetImageProductClass(const char* image, int length, int* productClass, int* mask, int* groupMask);
