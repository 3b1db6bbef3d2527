/*
 * Runs a transfer mode on a string in place. Either direction expands or compresses into a
 * separate vector first and touches the string only after the codec has returned its status, so
 * the input bytes stay valid while they are read. The shorter overloads only fill in defaults and
 * end in the longest one of their direction. Mode 0 returns success before the read-only check
 * because it changes nothing.
 */
#include "devicelink/compression/compress_data.h"

#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/compression_codec.h"

using imvara::compression::CompressionStatus;

namespace {

constexpr int kBlockTransferStride = 640;
constexpr int kBlockTransferWidth = 480;
constexpr int kBlockTransferHeight = 640;
constexpr int kBlockTransferQuality = 80;
constexpr int kBlockTransferSmoothing = 0;

// The view borrows the string's buffer, so it must not be used once the string has been changed;
// here the codec is done with it before Store or SetSize runs.
std::span<const std::uint8_t> BytesOf(const TSTRING& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.buffer), data.size};
}

// Replaces the contents, refusing (string untouched) when a fixed-size string cannot take them.
bool Store(TSTRING& data, const std::vector<std::uint8_t>& bytes) {
  // Compared as size_t before the cast to unsigned, so an oversized length is refused and cannot
  // wrap to a small one.
  if (bytes.size() > TSTRING::kMaxCapacity) return false;
  const auto length = static_cast<unsigned>(bytes.size());
  if (!data.IsAutoResize() && length > data.GetCapacity()) return false;
  return data.Copy(reinterpret_cast<const char*>(bytes.data()), length);
}

bool Usable(const TSTRING* data, int mode) {
  return data != nullptr && mode >= 0 && mode <= imvara::compression::kMaxCompressionMode;
}

}  // namespace

bool CompressData(TSTRING* data, int mode) {
  return CompressData(data, mode, kBlockTransferStride);
}

bool CompressData(TSTRING* data, int mode, int stride) {
  return CompressData(data, mode, stride, kBlockTransferWidth, kBlockTransferHeight, kBlockTransferQuality,
                      kBlockTransferSmoothing);
}

bool CompressData(TSTRING* data, int mode, int stride, int width, int height, int quality, int smoothing) {
  if (!Usable(data, mode)) return false;
  if (mode == 0) return true;
  if (data->IsReadOnly()) return false;
  std::vector<std::uint8_t> out;
  const imvara::compression::CompressOptions options{stride, width, height, quality, smoothing};
  const CompressionStatus status = imvara::compression::CompressBytes(mode, BytesOf(*data), options, out);
  // The one compression failure that empties the string; the other statuses return with its bytes
  // as they were.
  if (status == CompressionStatus::kOutputOverflow) {
    data->SetSize(0);  // the JPEG output did not fit: no data
    return false;
  }
  if (status != CompressionStatus::kOk) return false;
  return Store(*data, out);
}

bool DecompressData(TSTRING* data, int mode, int* width, int* height, bool blockSmoothing, int expectedLength) {
  if (!Usable(data, mode)) return false;
  const bool jpeg = mode >= 3 && mode <= 5;
  if (jpeg) {
    // Zeroed before the first exit that follows, so a failed JPEG call reports 0 x 0 and not a
    // stale size. The other modes leave both values alone.
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
  }
  if (mode == 0) return true;
  if (data->IsReadOnly()) return false;
  std::vector<std::uint8_t> out;
  imvara::compression::ExpandedImageSize size;
  // Zero and negative lengths become 0, meaning unknown; a direct cast of -1 would turn into a
  // huge limit.
  const imvara::compression::ExpandOptions options{blockSmoothing,
                                                   expectedLength > 0 ? static_cast<std::size_t>(expectedLength) : 0};
  const CompressionStatus status = imvara::compression::ExpandBytes(mode, BytesOf(*data), options, out, &size);
  if (status != CompressionStatus::kOk) {
    // The library modes leave what had been produced; the others leave the data as it was.
    if (mode >= 6) Store(*data, out);
    return false;
  }
  // The size is handed out only once the pixels are in the string.
  if (!Store(*data, out)) return false;
  if (jpeg) {
    if (width != nullptr) *width = size.width;
    if (height != nullptr) *height = size.height;
  }
  return true;
}

bool DecompressData(TSTRING* data, int mode, bool blockSmoothing, int expectedLength) {
  return DecompressData(data, mode, nullptr, nullptr, blockSmoothing, expectedLength);
}
