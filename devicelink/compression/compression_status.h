// Result codes and the limits that every expansion of untrusted bytes respects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace imvara::compression {

enum class CompressionStatus {
  kOk = 0,
  kUnknownMode,       // mode outside 0..8
  kBadArguments,      // image geometry or buffer sizes that the mode cannot use
  kDamagedData,       // the stream contradicts its own format
  kTruncatedData,     // the stream ends before its end marker and short of its announced length
  kOutputTooLarge,    // expansion would pass the expected length or the hard cap
  kUnsupportedImage,  // JPEG with a colour form or dimensions this system does not take
  kCodecError,        // the library reported an error
  kOutputOverflow,    // JPEG output above the memory destination's area
  kOutOfMemory,
};

[[nodiscard]] std::string_view CompressionStatusText(CompressionStatus status);

// Expansion without a known length stops here; no caller in the device link expects more from one block.
inline constexpr std::size_t kMaxUnsizedExpandedLength = 4u * 1024u * 1024u;
// Output area of the JPEG memory destination; larger compressed images are refused.
inline constexpr std::size_t kJpegOutputArea = 1024u * 1024u;
// The JPEG memory source and destination move data in pieces of this size.
inline constexpr std::size_t kJpegPieceSize = 4096;
// Largest JPEG that expansion accepts: each side, and the pixel count (one byte per pixel).
inline constexpr std::uint32_t kJpegMaxDimension = 16384;
inline constexpr std::size_t kJpegMaxPixels = 32u * 1024u * 1024u;

// Receives the messages of the codec libraries (one line each, without line feed). Without a hook they are dropped.
using CompressionLogHook = std::function<void(std::string_view message)>;
void SetCompressionLogHook(CompressionLogHook hook);
void LogCompressionMessage(std::string_view message) noexcept;

}  // namespace imvara::compression
