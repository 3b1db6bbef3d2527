// BITSTRING: a TSTRING with a bit cursor. Bit fields are written and read most significant bit first; the image codecs
// and compressors use it, and the tag classes use it as the byte container of received images and payloads.
#pragma once

#include "devicelink/strings/tstring.h"

class BITSTRING : public TSTRING {
 public:
  explicit BITSTRING(unsigned capacity) : BITSTRING(capacity, false) {}
  BITSTRING(unsigned capacity, bool autoResize) : TSTRING(capacity, autoResize) {}

  // Cursor to the first bit and overflow cleared; Zero also empties the contents, Rewind keeps them.
  void Zero();
  void Rewind();
  // Appends the count (at most 32) lowest bits of value, the bit of weight 2^(count-1) first; false, nothing written,
  // when the string cannot hold them.
  bool PutBits(unsigned value, unsigned count);
  // Fills the rest of a partly written byte with bit and moves to the next byte; nothing at a byte boundary.
  bool PadToByte(bool bit);
  // The next count bits, first read = most significant; 0 for count 0. When fewer bits remain, or count exceeds 32,
  // it returns 0xFFFFFFFF (which 32 one-bits also give), sets the overflow flag and leaves the cursor: test Overflow().
  unsigned GetBits(unsigned count);
  [[nodiscard]] bool Overflow() const { return overflow_; }
  void SkipToByte();
  [[nodiscard]] bool AtEnd() const { return byteIndex_ >= size; }

 private:
  void SetSizeFromCursor();
  bool NextBit();  // true when the cursor entered the next byte

  unsigned byteIndex_ = 0;
  unsigned bitMask_ = 0x80;
  unsigned bitsUsed_ = 0;
  bool overflow_ = false;
};
