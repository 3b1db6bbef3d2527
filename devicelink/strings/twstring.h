// TWSTRING: the 16-bit twin of TSTRING (char16_t characters; capacity and size count characters). It carries names
// and texts exchanged in wide form and converts to and from TSTRING. See basic_tstring.h for the shared operations
// and the lifetime rule of wrapped caller buffers.
#pragma once

#include "devicelink/strings/basic_tstring.h"
#include "devicelink/strings/tstring.h"

class TWSTRING : public BasicTString<char16_t, 40> {
 public:
  using Base = BasicTString<char16_t, 40>;
  using Base::Base;
  TWSTRING() = default;

  // Copies min(count, outCapacity) characters from pos; true when they all lie inside the size.
  bool GetChars(unsigned pos, unsigned count, char16_t* out, unsigned outCapacity) const {
    return GetUnits(pos, count, out, outCapacity);
  }
  // Each character as two bytes, low byte first; out holds 2 * outCapacity bytes.
  bool GetRawBytes(unsigned pos, unsigned count, char* out, unsigned outCapacity) const;
  // At most maxCharacters - 1 characters as byte pairs, always followed by a two-byte zero (when maxCharacters > 0);
  // out holds 2 * maxCharacters bytes. Returns the characters copied.
  unsigned CopyRawBytesTo(char* out, unsigned maxCharacters) const;

  // Conversions with TSTRING over the whole string or an inclusive range from..to (reversed when to < from). The
  // target grows to exactly the needed size; Copy variants empty it first. An empty source gives true.
  bool AppendRawTo(TSTRING* target) const;  // each character as two bytes, low byte first
  bool AppendRawTo(TSTRING* target, unsigned from, unsigned to) const;
  bool CopyRawTo(TSTRING* target) const;
  bool CopyRawTo(TSTRING* target, unsigned from, unsigned to) const;
  bool AppendNarrowTo(TSTRING* target) const;  // the low byte of each character
  bool AppendNarrowTo(TSTRING* target, unsigned from, unsigned to) const;
  bool CopyNarrowTo(TSTRING* target) const;
  bool CopyNarrowTo(TSTRING* target, unsigned from, unsigned to) const;

  bool AppendFromRaw(const char* data, unsigned length);  // byte pairs, low byte first; an odd last byte is dropped
  bool AppendFromRaw(const char* data, unsigned length, unsigned from, unsigned to);
  bool AppendFromRaw(const TSTRING* source);
  bool AppendFromRaw(const TSTRING* source, unsigned from, unsigned to);
  bool CopyFromRaw(const char* data, unsigned length);
  bool CopyFromRaw(const char* data, unsigned length, unsigned from, unsigned to);
  bool CopyFromRaw(const TSTRING* source);
  bool CopyFromRaw(const TSTRING* source, unsigned from, unsigned to);
  bool AppendWidened(const char* data, unsigned length);  // each byte as a character 0..255
  bool AppendWidened(const char* data, unsigned length, unsigned from, unsigned to);
  bool AppendWidened(const TSTRING* source);
  bool AppendWidened(const TSTRING* source, unsigned from, unsigned to);
  bool CopyWidened(const char* data, unsigned length);
  bool CopyWidened(const char* data, unsigned length, unsigned from, unsigned to);
  bool CopyWidened(const TSTRING* source);
  bool CopyWidened(const TSTRING* source, unsigned from, unsigned to);
};
