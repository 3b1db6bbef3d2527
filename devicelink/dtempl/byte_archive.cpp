/*
 * Moves fields to or from a byte sequence in one direction per archive. The 16-bit and 32-bit
 * calls assemble their bytes low first and go through Write and Read, so the checks on direction
 * and remaining length sit in those two methods.
 */
#include "devicelink/dtempl/byte_archive.h"

#include <cstring>

void CByteArchive::Write(const void* data, std::size_t size) {
  if (m_loading || size == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_out.insert(m_out.end(), bytes, bytes + size);
}

void CByteArchive::WriteU16(std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  Write(bytes, sizeof bytes);
}

void CByteArchive::WriteU32(std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Write(bytes, sizeof bytes);
}

bool CByteArchive::Read(void* data, std::size_t size) {
  // m_pos never passes the end of the input, so a refused read leaves the position where it was.
  if (!m_loading || size > Remaining()) return false;
  // A zero-length read succeeds without touching data, which may then be null.
  if (size > 0) std::memcpy(data, m_in.data() + m_pos, size);
  m_pos += size;
  return true;
}

bool CByteArchive::ReadU16(std::uint16_t& value) {
  std::uint8_t bytes[2];
  if (!Read(bytes, sizeof bytes)) return false;
  value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool CByteArchive::ReadU32(std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!Read(bytes, sizeof bytes)) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
          (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return true;
}
