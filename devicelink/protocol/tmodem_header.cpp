/*
 * Computes padded transfer sizes and converts the header block between a Header and its wire
 * bytes. Each field is written as tag, length and value, low byte first, 8 bytes in all; four fill
 * 32 bytes and zeros the rest, which the CRC also covers. Parsing leaves the CRC to its caller.
 */
#include "devicelink/protocol/tmodem_header.h"

#include <cstring>

#include "devicelink/protocol/crc16.h"

namespace tmodem {
namespace {

void PutField(unsigned char* p, uint16_t tag, uint32_t value) {
  p[0] = static_cast<unsigned char>(tag);
  p[1] = static_cast<unsigned char>(tag >> 8);
  p[2] = 4;
  p[3] = 0;
  for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

uint64_t PaddedSize(uint64_t size) {
  // 1100 leaves 76 and becomes 1152; 1200 leaves 176 and becomes 2048; 1152 leaves 128 and stays.
  const uint64_t r = size % kLargeBlock;
  if (r == 0 || r == kSmallBlock) return size;
  if (r < kSmallBlock) return size - r + kSmallBlock;
  return size - r + kLargeBlock;
}

void BuildHeaderBlock(const Header& header, unsigned char (&block)[kHeaderBlockSize]) {
  std::memset(block, 0, sizeof block);
  PutField(block + 0, kTagPaddedSize, header.paddedSize);
  PutField(block + 8, kTagLength, header.length);
  PutField(block + 16, kTagMode, header.mode);
  PutField(block + 24, kTagFlags, header.flags);
  const uint16_t crc = Crc16(block, kHeaderFields);
  block[kHeaderFields] = static_cast<unsigned char>(crc >> 8);
  block[kHeaderFields + 1] = static_cast<unsigned char>(crc);
}

Header ParseHeaderFields(const unsigned char* fields) {
  Header header;
  unsigned pos = 0;
  // Zero filler reads as tag 0 with length 0, so the walk steps through it 4 bytes at a time.
  // Absent fields keep their default of 0.
  while (pos + 4 <= kHeaderFields) {
    const unsigned tag = fields[pos] | (fields[pos + 1] << 8);
    const unsigned length = fields[pos + 2] | (fields[pos + 3] << 8);
    pos += 4;
    if (length > kHeaderFields - pos) break;
    uint32_t value = 0;
    for (unsigned i = 0; i < length && i < 4; ++i) value |= static_cast<uint32_t>(fields[pos + i]) << (8 * i);
    switch (tag) {
      case kTagPaddedSize:
        header.paddedSize = value;
        break;
      case kTagLength:
        header.length = value;
        break;
      case kTagMode:
        header.mode = value;
        break;
      case kTagFlags:
        header.flags = value;
        break;
      default:
        break;
    }
    pos += length;
  }
  return header;
}

}  // namespace tmodem
