/*
 * Maps a mode number to a codec call and turns running out of memory into a status, so callers
 * have only one kind of result to check for it. Compression passes on just the options a mode
 * uses. Expansion also settles which output limit applies when the caller knows no length.
 */
#include "devicelink/compression/compression_codec.h"

#include <new>

#include "devicelink/compression/adaptive_huffman.h"
#include "devicelink/compression/deflate_codec.h"
#include "devicelink/compression/jpeg_codec.h"
#include "devicelink/compression/lzo_codec.h"
#include "devicelink/compression/lzss_codec.h"

namespace imvara::compression {

namespace {

// Serves modes 1 and 2, which need a real limit: 0 stands for an unknown length and is replaced by
// the cap, not taken as a limit of zero bytes.
std::size_t ExpansionLimit(const ExpandOptions& options) {
  return options.expectedLength > 0 ? options.expectedLength : kMaxUnsizedExpandedLength;
}

}  // namespace

CompressionStatus CompressBytes(int mode, std::span<const std::uint8_t> data, const CompressOptions& options,
                                std::vector<std::uint8_t>& out) {
  try {
    switch (mode) {
      case 0:
        out.assign(data.begin(), data.end());
        return CompressionStatus::kOk;
      case 1:
        return LzssCompress(data, out);
      case 2:
        return HuffmanCompress(data, options.stride, out);
      case 3:
      case 4:
      case 5: {
        // Modes 3 and 5 make the same call; only mode 4 sets the last flag, and expansion has to
        // pass the same flag.
        const JpegCompressParams params{options.width, options.height, options.quality, options.smoothing, mode == 4};
        return JpegCompress(data, params, out);
      }
      case 6:
      case 7:
        return DeflateCompress(data, mode == 7, out);
      case 8:
        return LzoCompress(data, out);
      default:
        return CompressionStatus::kUnknownMode;
    }
  } catch (const std::bad_alloc&) {
    // Drops partial output along with the failure.
    out.clear();
    return CompressionStatus::kOutOfMemory;
  }
}

CompressionStatus ExpandBytes(int mode, std::span<const std::uint8_t> data, const ExpandOptions& options,
                              std::vector<std::uint8_t>& out, ExpandedImageSize* size) {
  // Reset first, so modes without an image, unknown modes and a failed allocation all report 0 x
  // 0.
  if (size != nullptr) *size = {};
  try {
    switch (mode) {
      case 0:
        // The expected length is not applied here: four bytes with an expected length of 1 are
        // still copied whole.
        out.assign(data.begin(), data.end());
        return CompressionStatus::kOk;
      case 1:
        return LzssExpand(data, ExpansionLimit(options), out);
      case 2:
        return HuffmanExpand(data, ExpansionLimit(options), out);
      case 3:
      case 4:
      case 5: {
        ExpandedImageSize image;
        // JPEG has its own fallback limit in place of the general cap.
        const std::size_t limit = options.expectedLength > 0 ? options.expectedLength : kJpegMaxPixels;
        const CompressionStatus status =
            JpegExpand(data, mode == 4, options.blockSmoothing, limit, out, image.width, image.height);
        // Copied whatever the status is, so a caller must check the status before using the size.
        if (size != nullptr) *size = image;
        return status;
      }
      case 6:
      case 7:
        // The length goes through as it is, 0 included, so the codec itself deals with the unknown
        // case. Modes 6 and 7 differ only when compressing.
        return DeflateExpand(data, options.expectedLength, out);
      case 8:
        return LzoExpand(data, options.expectedLength, out);
      default:
        return CompressionStatus::kUnknownMode;
    }
  } catch (const std::bad_alloc&) {
    // DecompressData stores the output of modes 6 to 8 even on failure, so after this clear it
    // stores an empty result.
    out.clear();
    return CompressionStatus::kOutOfMemory;
  }
}

}  // namespace imvara::compression
