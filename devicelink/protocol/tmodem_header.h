// Wire constants of the block transfer, the padded size rule and the header block of tagged 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmodem {

inline constexpr unsigned char SOH = 0x01;      // 128-byte block
inline constexpr unsigned char STX = 0x02;      // 1024-byte block
inline constexpr unsigned char RECOVER = 0x03;  // resynchronise after an error
inline constexpr unsigned char EOT = 0x04;
inline constexpr unsigned char ACK = 0x06;
inline constexpr unsigned char NAK = 0x15;
inline constexpr unsigned char ESC = 0x1B;
inline constexpr unsigned char START = 'C';      // receiver asks for data
inline constexpr unsigned char ANNOUNCE = 0x00;  // header block follows

inline constexpr unsigned kSmallBlock = 128;
inline constexpr unsigned kLargeBlock = 1024;
inline constexpr unsigned kHeaderFields = 128;                   // TLV area of the header block
inline constexpr unsigned kHeaderBlockSize = kHeaderFields + 2;  // plus its CRC, high byte first

inline constexpr uint16_t kTagPaddedSize = 100;
inline constexpr uint16_t kTagLength = 101;
inline constexpr uint16_t kTagMode = 200;
inline constexpr uint16_t kTagFlags = 300;
inline constexpr uint32_t kFlagConfirmEot = 1;  // EOT is confirmed by a NAK and a second EOT

// Size of the data once its last block is padded: a remainder (mod 1024) of 0 or 128 stays, 1..127 rounds up to a
// multiple of 128, anything else to a multiple of 1024. 64-bit so that no 32-bit size can overflow it.
[[nodiscard]] uint64_t PaddedSize(uint64_t size);

struct Header {
  uint32_t paddedSize = 0;
  uint32_t length = 0;  // of the uncompressed data
  uint32_t mode = 0;    // compression mode used
  uint32_t flags = 0;
};

// Writes the 128 field bytes and their CRC.
void BuildHeaderBlock(const Header& header, unsigned char (&block)[kHeaderBlockSize]);

// Reads the fields of a header block whose CRC was already checked. Unknown tags are skipped by their length;
// a field running past the 128 bytes ends the walk.
[[nodiscard]] Header ParseHeaderFields(const unsigned char* fields);

}  // namespace tmodem
