/*
 * Computes the CRC one byte at a time, using a table of 256 remainders built at compile time.
 */
#include "devicelink/protocol/crc16.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16(const void* data, std::size_t length, uint16_t crc) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The top CRC byte XOR the data byte picks the entry: from 0, byte 0x01 gives kTable[1], 0x1021.
  for (std::size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ p[i]) & 0xFF]);
  return crc;
}
