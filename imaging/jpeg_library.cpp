/*
 * Compresses and expands grey pictures in place, on top of the caller's own buffer. In both
 * directions the codec reads from that buffer and writes to a separate vector, and the result is
 * copied back once the codec has succeeded. A call that fails therefore leaves the buffer, *length
 * and *size as they were.
 */
#include "imaging/jpeg_library.h"

#include <cstring>
#include <span>
#include <vector>

#include "devicelink/compression/jpeg_codec.h"

using imvara::compression::CompressionStatus;

ImageStatus JpegCompressData(std::uint8_t* buffer, std::size_t capacity, std::size_t* length, const QSize* size,
                             int quality, JPEG_METHOD method) {
  if (buffer == nullptr || length == nullptr || size == nullptr || size->width() < 1 || size->height() < 1)
    return JPEG_ERR_PARAMETER;
  // Both factors are widened before multiplying, so a large picture does not overflow int.
  const std::size_t pixels = static_cast<std::size_t>(size->width()) * static_cast<std::size_t>(size->height());
  if (pixels > capacity) return JPEG_ERR_PARAMETER;
  imvara::compression::JpegCompressParams params;
  params.width = size->width();
  params.height = size->height();
  params.quality = quality;
  // JPEG_INT_SLOW and JPEG_FLOAT both leave fastDct false.
  params.fastDct = method == JPEG_INT_FAST;
  params.outputLimit = capacity;
  std::vector<std::uint8_t> out;
  switch (imvara::compression::JpegCompress(std::span<const std::uint8_t>(buffer, pixels), params, out)) {
    case CompressionStatus::kOk:
      break;
    case CompressionStatus::kOutputOverflow:
      return JPEG_ERR_BUFFER_TOO_SMALL;
    case CompressionStatus::kBadArguments:
      return JPEG_ERR_PARAMETER;
    default:
      return JPEG_ERR_COMPRESS_FAILED;
  }
  // JPEG headers can make a tiny picture larger than its raw pixels, so fitting before compression
  // does not mean fitting after it.
  if (out.size() > capacity) return JPEG_ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, out.data(), out.size());
  *length = out.size();
  return JPEG_SUCCESS;
}

ImageStatus JpegDecompressData(std::uint8_t* buffer, std::size_t compressedLength, std::size_t capacity,
                               std::size_t* length, QSize* size) {
  if (buffer == nullptr || length == nullptr || size == nullptr || compressedLength == 0 || compressedLength > capacity)
    return JPEG_ERR_PARAMETER;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  // Capacity goes to the codec as the output limit, and the copy below relies on that limit to
  // stay inside the buffer.
  const CompressionStatus status = imvara::compression::JpegExpand(
      std::span<const std::uint8_t>(buffer, compressedLength), false, true, capacity, pixels, width, height);
  if (status == CompressionStatus::kOutputTooLarge) return JPEG_ERR_BUFFER_TOO_SMALL;
  if (status != CompressionStatus::kOk) return JPEG_ERR_DECOMPRESS_FAILED;
  std::memcpy(buffer, pixels.data(), pixels.size());
  *length = pixels.size();
  *size = QSize(width, height);
  return JPEG_SUCCESS;
}
