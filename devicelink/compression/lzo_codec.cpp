#include "devicelink/compression/lzo_codec.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <lzo/lzo1x.h>

namespace imvara::compression {

namespace {

// Work area of the LZO1X-999 compressor; at least what the library asks for.
constexpr std::size_t kLzoWorkArea = std::max<std::size_t>(0x70002, LZO1X_999_MEM_COMPRESS);

// No LZO1X instruction yields more than 255 bytes per input byte (a run of zero length bytes); an output buffer
// larger than this can never be filled, so a bigger announced length costs no memory.
constexpr std::size_t kLzoMaxRatio = 256;
constexpr std::size_t kLzoRatioSlack = 1024;

bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

CompressionStatus LzoCompress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!LzoReady()) return CompressionStatus::kCodecError;
  if (data.size() > std::numeric_limits<lzo_uint32_t>::max() / 2) return CompressionStatus::kBadArguments;
  auto work = std::make_unique<std::uint8_t[]>(kLzoWorkArea);
  out.resize(data.size() + data.size() / 16 + 67);
  lzo_uint outLength = out.size();
  int result = lzo1x_999_compress(data.data(), data.size(), out.data(), &outLength, work.get());
  if (result != LZO_E_OK) {
    out.resize(std::min<std::size_t>(outLength, out.size()));
    return CompressionStatus::kCodecError;
  }
  // Optimisation rewrites the stream in place and decodes it once as a check, into a scratch copy of the input size.
  std::vector<std::uint8_t> check(data.size());
  lzo_uint checkLength = check.size();
  result = lzo1x_optimize(out.data(), outLength, check.data(), &checkLength, nullptr);
  out.resize(outLength);
  if (result != LZO_E_OK || checkLength != data.size()) return CompressionStatus::kCodecError;
  return CompressionStatus::kOk;
}

CompressionStatus LzoExpand(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                            std::vector<std::uint8_t>& out) {
  out.clear();
  if (!LzoReady()) return CompressionStatus::kCodecError;
  std::size_t capacity =
      expectedLength > 0 ? expectedLength : std::min(stream.size() * 5 / 2, kMaxUnsizedExpandedLength);
  if (stream.size() < (std::numeric_limits<std::size_t>::max() - kLzoRatioSlack) / kLzoMaxRatio)
    capacity = std::min(capacity, stream.size() * kLzoMaxRatio + kLzoRatioSlack);
  out.resize(capacity);
  lzo_uint outLength = out.size();
  const int result = lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &outLength, nullptr);
  out.resize(std::min<std::size_t>(outLength, out.size()));
  switch (result) {
    case LZO_E_OK:
    case LZO_E_INPUT_NOT_CONSUMED:
      return CompressionStatus::kOk;
    case LZO_E_OUTPUT_OVERRUN:
      return CompressionStatus::kOutputTooLarge;
    case LZO_E_INPUT_OVERRUN:
      return CompressionStatus::kTruncatedData;
    default:
      return CompressionStatus::kDamagedData;
  }
}

}  // namespace imvara::compression
