/*
 * Moves one bit cursor, a byte index plus a single-bit mask, through the inherited byte buffer for
 * both writing and reading. Writing sets the size from the cursor, so a write after a rewind drops
 * whatever lay beyond it. Reading leaves contents and size alone, and needs a rewind first to see
 * bits just written.
 */
#include "devicelink/strings/bitstring.h"

void BITSTRING::Zero() {
  Rewind();
  SetSize(0);
}

void BITSTRING::Rewind() {
  byteIndex_ = 0;
  bitMask_ = 0x80;
  bitsUsed_ = 0;
  overflow_ = false;
}

bool BITSTRING::NextBit() {
  bitMask_ >>= 1;
  ++bitsUsed_;
  if (bitMask_ != 0) return false;
  ++byteIndex_;
  bitMask_ = 0x80;
  bitsUsed_ = 0;
  return true;
}

void BITSTRING::SetSizeFromCursor() {
  size = byteIndex_ + (bitMask_ != 0x80 ? 1 : 0);
  buffer[size] = 0;
}

bool BITSTRING::PutBits(unsigned value, unsigned count) {
  if (count > 32 || IsReadOnly()) return false;
  // The byte count is rounded up from the cursor's byte: 3 bits used and 16 new ones give (3 + 16
  // + 7) / 8 = 3.
  const uint64_t needed = uint64_t{byteIndex_} + (bitsUsed_ + count + 7) / 8;
  // Unlike the byte operations, the growth result decides: without auto-resize, bits that would reach the capacity
  // exactly are refused.
  if (needed > kMaxCapacity || !EnsureCapacity(static_cast<unsigned>(needed)) || needed > GetCapacity()) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  // Bits are only ORed in below, so a byte is zeroed before its first bit.
  if (bitMask_ == 0x80) bytes[byteIndex_] = 0;
  for (unsigned i = count; i-- > 0;) {
    if ((value >> i) & 1u) bytes[byteIndex_] = static_cast<unsigned char>(bytes[byteIndex_] | bitMask_);
    if (NextBit()) bytes[byteIndex_] = 0;  // at most the terminator position of a full buffer
  }
  SetSizeFromCursor();
  return true;
}

bool BITSTRING::PadToByte(bool bit) {
  if (IsReadOnly()) return false;
  if (bitMask_ == 0x80) return true;
  if (byteIndex_ >= GetCapacity()) return false;  // the string was shrunk under the cursor
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  // With mask 0x08, rest is 0x0F, and 0xB0 padded with ones becomes 0xBF.
  const unsigned rest = (bitMask_ << 1) - 1;  // the mask bit and every lower one
  bytes[byteIndex_] = static_cast<unsigned char>(bit ? (bytes[byteIndex_] | rest) : (bytes[byteIndex_] & ~rest));
  ++byteIndex_;
  bitMask_ = 0x80;
  bitsUsed_ = 0;
  bytes[byteIndex_] = 0;
  SetSizeFromCursor();
  return true;
}

unsigned BITSTRING::GetBits(unsigned count) {
  if (count == 0) return 0;
  const uint64_t needed = uint64_t{byteIndex_} + (bitsUsed_ + count + 7) / 8;
  // A count near 2^32 wraps the sum to a small one, so the limit of 32 needs its own test.
  if (count > 32 || needed > size) {
    overflow_ = true;
    return 0xFFFFFFFFu;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  unsigned value = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (bytes[byteIndex_] & bitMask_) value |= 1u << (count - 1 - i);
    NextBit();
  }
  return value;
}

void BITSTRING::SkipToByte() {
  if (bitMask_ == 0x80) return;
  ++byteIndex_;
  bitMask_ = 0x80;
  bitsUsed_ = 0;
}
