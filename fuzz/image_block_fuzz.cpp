// Image messages from the device parsed into a host's parameter block: the host's buffers are never written past
// the room their size fields give, and whatever parses converts to grey and back without leaving the block
// inconsistent. The first byte picks the rooms of the image and bitmap buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devicelink/handler/image_block_conversions.h"

namespace {

constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 16;

bool GuardIntact(const std::vector<unsigned char>& buffer, std::size_t room) {
  for (std::size_t i = room; i < buffer.size(); ++i)
    if (buffer[i] != kGuard) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const std::size_t imageRoom = (data[0] & 0x0F) == 0 ? 0 : std::size_t{1} << (data[0] & 0x0F) * 2 % 23;
  const std::size_t bitmapRoom = (data[0] >> 4) == 0 ? 0 : std::size_t{1} << (data[0] >> 4) * 2 % 23;
  std::vector<unsigned char> message(data + 1, data + size);
  std::vector<unsigned char> image(imageRoom + kGuardBytes, kGuard);
  std::vector<unsigned char> bitmap(bitmapRoom + kGuardBytes, kGuard);

  IMAGE_PARAMETER_BLOCK block;
  block.m_pTaggedMessage = message.data();
  block.m_nTaggedMessageSize = static_cast<int32_t>(message.size());
  block.m_pImageData = image.data();
  block.m_nImageDataSize = static_cast<int32_t>(imageRoom);
  block.m_pBitmap = bitmap.data();
  block.m_nBitmapSize = static_cast<int32_t>(bitmapRoom);
  const bool parsed = ParseTaggedImage(&block, (data[0] & 1) != 0);
  if (!GuardIntact(image, imageRoom) || !GuardIntact(bitmap, bitmapRoom)) __builtin_trap();
  if (std::memcmp(message.data(), data + 1, size - 1) != 0) __builtin_trap();  // the message is only read
  if (!parsed) return 0;
  if (block.m_nImageDataSize < 0 || static_cast<std::size_t>(block.m_nImageDataSize) > imageRoom) __builtin_trap();
  if (block.m_nBitmapSize < 0 || static_cast<std::size_t>(block.m_nBitmapSize) > bitmapRoom) __builtin_trap();

  if (!UnformatImageData(&block)) return 0;
  if (static_cast<int64_t>(block.m_nImageDataSize) != int64_t{block.m_nWidth} * block.m_nHeight) __builtin_trap();
  FormatImageData(&block);
  return 0;
}
