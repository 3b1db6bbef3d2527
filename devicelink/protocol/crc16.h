// CRC-16 of the block transfer: polynomial 0x1021, initial value 0, no reflection, no final XOR (CRC-16/XMODEM).
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a running CRC over length bytes; start with crc 0.
[[nodiscard]] uint16_t Crc16(const void* data, std::size_t length, uint16_t crc = 0);
