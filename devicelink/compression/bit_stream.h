// Most-significant-bit-first bit writer and reader over byte buffers, the packing of the bit-coded modes: bits fill
// each byte from its top bit down and the last byte is padded with zero bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imvara::compression {

class CMsbBitWriter {
 public:
  explicit CMsbBitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

  // Appends the count (at most 24) lowest bits of value, the highest of them first.
  void PutBits(std::uint32_t value, unsigned count) {
    m_accumulator = (m_accumulator << count) | (value & ((1u << count) - 1u));
    m_pending += count;
    while (m_pending >= 8) {
      m_pending -= 8;
      m_out.push_back(static_cast<std::uint8_t>(m_accumulator >> m_pending));
    }
  }

  // Pads the last byte with zero bits.
  void Flush() {
    if (m_pending > 0) m_out.push_back(static_cast<std::uint8_t>(m_accumulator << (8 - m_pending)));
    m_pending = 0;
  }

 private:
  std::vector<std::uint8_t>& m_out;
  std::uint32_t m_accumulator = 0;
  unsigned m_pending = 0;
};

class CMsbBitReader {
 public:
  explicit CMsbBitReader(std::span<const std::uint8_t> data) : m_data(data) {}

  // Reads count (at most 24) bits; false, with the cursor unchanged, when fewer remain.
  [[nodiscard]] bool GetBits(unsigned count, std::uint32_t& value) {
    if (count > (m_data.size() - m_bytePos) * 8 - m_bitPos) return false;
    std::uint32_t result = 0;
    while (count > 0) {
      const unsigned available = 8 - m_bitPos;
      const unsigned take = count < available ? count : available;
      const unsigned byte = m_data[m_bytePos];
      result = (result << take) | ((byte >> (available - take)) & ((1u << take) - 1u));
      count -= take;
      m_bitPos += take;
      if (m_bitPos == 8) {
        m_bitPos = 0;
        ++m_bytePos;
      }
    }
    value = result;
    return true;
  }

  [[nodiscard]] bool GetBit(unsigned& bit) {
    if (m_bytePos >= m_data.size()) return false;
    bit = (m_data[m_bytePos] >> (7 - m_bitPos)) & 1u;
    if (++m_bitPos == 8) {
      m_bitPos = 0;
      ++m_bytePos;
    }
    return true;
  }

 private:
  std::span<const std::uint8_t> m_data;
  std::size_t m_bytePos = 0;
  unsigned m_bitPos = 0;
};

// Little-endian 32-bit fields of the stream headers.
inline void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint32_t GetLe32(std::span<const std::uint8_t> data) {
  return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

}  // namespace imvara::compression
