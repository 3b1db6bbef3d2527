/*
 * Compresses a block into a zlib stream in one call and expands such a stream in a loop under a
 * length limit. Both functions clear the caller's vector first, let zlib write straight into it
 * and then cut it to the bytes produced. A successful init needs its matching end call, which
 * frees zlib's internal state, so later errors are held in a variable until that call is made.
 */
#include "devicelink/compression/deflate_codec.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace imvara::compression {

namespace {

constexpr int kLevel = 9;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

}  // namespace

CompressionStatus DeflateCompress(std::span<const std::uint8_t> data, bool huffmanOnly,
                                  std::vector<std::uint8_t>& out) {
  out.clear();
  // Half the counter's range leaves room for an output area of one and a half times the input:
  // with a 32-bit uInt, 2147483647 bytes pass and need about 3.2 billion.
  if (data.size() > std::numeric_limits<uInt>::max() / 2) return CompressionStatus::kBadArguments;
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                   huffmanOnly ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY) != Z_OK)
    return CompressionStatus::kCodecError;
  // One and a half times the input, but never less than zlib's bound, so short inputs still fit in one call.
  const auto inputSize = static_cast<uLong>(data.size());
  out.resize(std::max<std::size_t>(data.size() + data.size() / 2, deflateBound(&stream, inputSize)));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // With Z_FINISH only Z_STREAM_END means that the whole stream was written; Z_OK would mean that
  // the output area ran out.
  return result == Z_STREAM_END ? CompressionStatus::kOk : CompressionStatus::kCodecError;
}

CompressionStatus DeflateExpand(std::span<const std::uint8_t> input, std::size_t expectedLength,
                                std::vector<std::uint8_t>& out) {
  out.clear();
  if (input.size() > std::numeric_limits<uInt>::max()) return CompressionStatus::kBadArguments;
  const std::size_t limit = expectedLength > 0 ? expectedLength : kMaxUnsizedExpandedLength;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return CompressionStatus::kCodecError;
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());

  // The buffer grows with the output (by three times the input, or doubling) instead of trusting an announced
  // length up front; it stops at limit + 1, where the extra byte detects an overrun.
  const std::size_t step = std::max<std::size_t>(input.size() * 3, 4096);
  const std::size_t ceiling = limit + 1;
  std::size_t produced = 0;
  CompressionStatus status = CompressionStatus::kOk;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= ceiling) {
        status = CompressionStatus::kOutputTooLarge;
        break;
      }
      // With 100 input bytes step is 4096, so the buffer grows to 4096, 8192 and 16384; with an
      // expected length of 5000 the second growth stops at 5001.
      out.resize(std::min(ceiling, out.size() + std::max(step, out.size())));
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    produced += room - stream.avail_out;
    if (result == Z_STREAM_END) break;
    if (result == Z_OK) continue;
    // zlib returns this code when it can make no progress. With the output full, the next round
    // enlarges the buffer; with space left, the input has run out, which also covers an empty
    // input.
    if (result == Z_BUF_ERROR && stream.avail_out == 0) continue;  // needs more room
    status = result == Z_BUF_ERROR   ? CompressionStatus::kTruncatedData
             : result == Z_MEM_ERROR ? CompressionStatus::kOutOfMemory
                                     : CompressionStatus::kDamagedData;
    break;
  }
  // The stream can end exactly on the extra byte, so a normal end still needs this check; that
  // byte is then cut off.
  if (status == CompressionStatus::kOk && produced > limit) status = CompressionStatus::kOutputTooLarge;
  out.resize(std::min(produced, limit));
  inflateEnd(&stream);
  return status;
}

}  // namespace imvara::compression
