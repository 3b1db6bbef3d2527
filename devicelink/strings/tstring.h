// TSTRING: the growable byte string of the device link. Holds arbitrary bytes (zero bytes included) with an explicit
// size and keeps a zero byte after them, so `buffer` also reads as a C string. See basic_tstring.h for the shared
// operations and the lifetime rule of wrapped caller buffers.
#pragma once

#include <cstdint>

#include "devicelink/strings/basic_tstring.h"

class TSTRING : public BasicTString<char, 200> {
 public:
  using Base = BasicTString<char, 200>;
  using Base::Base;
  TSTRING() = default;

  // Copies min(count, outCapacity) bytes from pos; true when they all lie inside the size.
  bool GetBytes(unsigned pos, unsigned count, void* out, unsigned outCapacity) const;
  bool GetBytes(unsigned pos, unsigned count, unsigned char* out) const { return GetBytes(pos, count, out, count); }
  bool GetBytes(unsigned pos, unsigned count, char* out) const { return GetBytes(pos, count, out, count); }
  bool GetBytes(unsigned pos, unsigned count, uint16_t* out) const { return GetBytes(pos, count, out, count); }
  bool GetBytes(unsigned pos, unsigned count, uint32_t* out) const { return GetBytes(pos, count, out, count); }

  // Rewrites received text for display in place (control names such as [ CR], [0xB5] or \1B hex forms).
  bool TranslateForDisplay(bool translateControls, bool controlsAsHex, bool backslashStyle, bool translatePrintable,
                           bool translateHigh, bool breakAfterCrLf);
  // Each byte b becomes the 16-bit little-endian unit b, 0 (in place), and back.
  bool Widen();
  bool Narrow();
};

// C-string comparisons with the usual sign (a against b); characters compare as signed values. Null reads as "".
int CompareText(const char* a, const char* b, bool checkLength);
int CompareTextN(const char* a, const char* b, unsigned n, bool fullCount);
int CompareTextNoCase(const char* a, const char* b, bool checkLength);
int CompareTextNoCaseN(const char* a, const char* b, unsigned n, bool fullCount);
bool IsDigit(int ch);
