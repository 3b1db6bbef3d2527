// A byte archive: objects store themselves into it and load themselves back, field by field, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Storing appends to a growing buffer; loading reads from bytes given by the caller (kept by the caller for the
// archive's life) and never past their end: every read says whether the bytes were there.
class CByteArchive {
 public:
  // An archive to store into.
  CByteArchive() = default;
  // An archive to load from `bytes`.
  explicit CByteArchive(std::span<const std::uint8_t> bytes) : m_loading(true), m_in(bytes) {}

  [[nodiscard]] bool IsStoring() const { return !m_loading; }
  [[nodiscard]] bool IsLoading() const { return m_loading; }

  // Storing. Ignored on a loading archive.
  void Write(const void* data, std::size_t size);
  void WriteU16(std::uint16_t value);
  void WriteU32(std::uint32_t value);
  // What was stored so far.
  [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return m_out; }

  // Loading. False (nothing read) when fewer bytes remain or the archive is storing.
  [[nodiscard]] bool Read(void* data, std::size_t size);
  [[nodiscard]] bool ReadU16(std::uint16_t& value);
  [[nodiscard]] bool ReadU32(std::uint32_t& value);
  // Bytes not read yet.
  [[nodiscard]] std::size_t Remaining() const { return m_loading ? m_in.size() - m_pos : 0; }

 private:
  bool m_loading = false;
  std::vector<std::uint8_t> m_out;
  std::span<const std::uint8_t> m_in;
  std::size_t m_pos = 0;
};
