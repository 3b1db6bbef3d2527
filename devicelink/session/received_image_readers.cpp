// The two image readers of the received-data parser: raw images announced by a "]!!)" header (older platform) and
// JPEG streams closed by the device's IMGSHP reply.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devicelink/compression/compress_data.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/image/kim_codec.h"
#include "devicelink/image/timage.h"
#include "devicelink/session/device_session_internal.h"
#include "devicelink/session/received_data_parser.h"
#include "devicelink/winutil/win_util.h"

namespace {

constexpr unsigned kRawHeaderRest = kImageTransferHeaderLength - 8;  // after "]!!)" depth "bT("
constexpr char kImageShipReply[] = "IMGSHP";
constexpr unsigned kImageShipReplyLength = sizeof(kImageShipReply) - 1;
constexpr int kJpegProgressStep = 10000;
constexpr int kJpegCompressionMode = 3;

// The readers run at the highest priority the process may take, so the driver's input queue does not overflow at
// high rates; without the right to raise it the thread simply keeps its priority.
class ScopedReaderPriority {
 public:
  ScopedReaderPriority() : m_tid(static_cast<id_t>(gettid())) {
    errno = 0;
    m_nOld = getpriority(PRIO_PROCESS, m_tid);
    if (errno == 0) m_bRaised = setpriority(PRIO_PROCESS, m_tid, -20) == 0;
  }
  ~ScopedReaderPriority() {
    if (m_bRaised) setpriority(PRIO_PROCESS, m_tid, m_nOld);
  }
  ScopedReaderPriority(const ScopedReaderPriority&) = delete;
  ScopedReaderPriority& operator=(const ScopedReaderPriority&) = delete;

 private:
  id_t m_tid;
  int m_nOld = 0;
  bool m_bRaised = false;
};

bool ContainsImageShipReply(const char* data, unsigned size, unsigned from) {
  for (unsigned i = from; i + kImageShipReplyLength <= size; ++i)
    if (CompareTextNoCaseN(data + i, kImageShipReply, kImageShipReplyLength, true) == 0) return true;
  return false;
}

// Depth 0: eight pixels a byte, most significant bit first, 1 white; rows follow each other without padding.
bool UnpackBinaryPixels(const TSTRING& bytes, int width, int height, std::vector<unsigned char>* pixels) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bytes.size < (count + 7) / 8) return false;
  pixels->resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes.buffer[i / 8]);
    (*pixels)[i] = (byte & (0x80u >> (i % 8))) != 0 ? 255 : 0;
  }
  return true;
}

bool DecodeRawPixels(const TSTRING& bytes, int depth, int width, int height, std::vector<unsigned char>* pixels) {
  if (depth == 0) return UnpackBinaryPixels(bytes, width, height, pixels);
  TSTRING out;
  if (!DecodeKIMStream(&bytes, &out, width, height, depth == 1 ? 1 : 8, 0)) return false;
  pixels->assign(out.buffer, out.buffer + out.size);
  return true;
}

}  // namespace

void CReceivedDataParser::DeliverImage(TTAG_IMAGE* image, int status, const char* text) {
  if (m_pSink != nullptr) m_pSink->OnReceivedImage(image, status, text);
}

// A failed image is still delivered, empty, so the application learns of the failure.
void CReceivedDataParser::DeliverCorruptImage(const char* text) {
  TIMAGE empty;
  empty.m_nWidth = empty.m_nHeight = 0;
  DeliverImage(&empty, kReceivedImageCorrupt, text);
}

bool CReceivedDataParser::ReceiveRawImage(int depth) {
  TransferScope transfer(m_pStatus, TRANSFER_IMAGE_RECEIVED);

  // The header is checked as a whole; depth 0 (packed bits) is checked as the binary depth it shares fields with.
  unsigned char header[kImageTransferHeaderLength];
  std::memcpy(header, kImageTransferMarker, 4);
  header[4] = static_cast<unsigned char>(depth == 8 ? '8' : '1');
  std::memcpy(header + 5, "bT(", 3);
  unsigned got = 0;
  while (got < kRawHeaderRest) {
    const unsigned n = ReadBytes(header + 8 + got, kRawHeaderRest - got, m_timeouts.rawHeaderMs);
    if (n == 0) break;
    got += n;
  }
  // A cut header says nothing about the pixels: none are read. One that fails its checks still announces in its
  // first field how many pixels follow; they are read and dropped, so that none of them reach the text stream.
  ImageTransferHeader parsed;
  const bool whole = got == kRawHeaderRest;
  const bool valid = whole && ParseImageTransferHeader(header, sizeof header, &parsed);
  const long long pixelCount = valid   ? static_cast<long long>(parsed.width) * parsed.height
                               : whole ? AnnouncedImageTransferPixels(header, sizeof header)
                                       : 0;
  if (pixelCount == 0) {
    DeliverCorruptImage(kCorruptRawImageText);
    return true;
  }

  if (m_pStatus != nullptr) m_pStatus->SetPosition(0, static_cast<int>(pixelCount));
  TSTRING bytes(valid ? static_cast<unsigned>(std::min<long long>(pixelCount, 65536)) : 0u);
  bool complete = false;
  {
    ScopedReaderPriority priority;
    complete = ReadRawPixels(depth, pixelCount, valid ? &bytes : nullptr);
  }
  if (m_pStatus != nullptr) m_pStatus->SetPosition(static_cast<int>(pixelCount));
  if (m_pSink != nullptr) m_pSink->OnRawImageEnded();

  std::vector<unsigned char> pixels;
  if (valid && complete && DecodeRawPixels(bytes, depth, parsed.width, parsed.height, &pixels)) {
    TIMAGE image(pixels.data(), parsed.width, parsed.height);
    if (image.m_pImageData->size == pixels.size()) {
      DeliverImage(&image, kReceivedImageOk, kReceivedImageOkText);
      return true;
    }
  }
  DeliverCorruptImage(kCorruptRawImageText);
  return true;
}

// Reads pixel bytes until they account for pixelCount pixels; without bytes they are dropped. False when the device
// fell silent, a grey group was cut short or the progress report asked to stop.
bool CReceivedDataParser::ReadRawPixels(int depth, long long pixelCount, TSTRING* bytes) {
  enum class Group { kStart, kHighEscape, kFullByte };
  Group group = Group::kStart;
  long long counted = 0;
  unsigned silentMs = 0;
  bool first = true;
  while (counted < pixelCount) {
    unsigned char byte = 0;
    if (ReadBytes(&byte, 1, m_timeouts.rawByteMs) == 0) {
      // A grey group must be finished by its next byte; otherwise silence ends the image after a while.
      if (group != Group::kStart || IsAbortFlagSet()) return false;
      silentMs += std::max(m_timeouts.rawByteMs, 1u);
      if (silentMs >= m_timeouts.rawSilenceMs) return false;
      continue;
    }
    silentMs = 0;
    if (bytes != nullptr && !bytes->AppendChar(byte)) return false;
    int delta = 0;
    if (depth == 0) {
      delta = 8;
    } else if (depth == 1) {
      // A leading 1 only says the first run is black.
      delta = first && byte == 1 ? 0 : (byte == 0 ? 255 : byte);
    } else {
      // Two pixels a group; the low nibble after the last pixel of an odd count is padding, not an escape.
      const unsigned high = byte >> 4, low = byte & 0x0Fu;
      const bool lowEscapes = low == 8 && counted + 1 < pixelCount;
      switch (group) {
        case Group::kStart:
          group = high == 8 ? Group::kHighEscape : (lowEscapes ? Group::kFullByte : Group::kStart);
          break;
        case Group::kHighEscape:
          group = lowEscapes ? Group::kFullByte : Group::kStart;
          break;
        case Group::kFullByte:
          group = Group::kStart;
          break;
      }
      if (group == Group::kStart) delta = 2;
    }
    first = false;
    counted += delta;
    if (m_pStatus != nullptr && !m_pStatus->ReportProgress(delta, static_cast<int>(pixelCount), false)) return false;
  }
  return true;
}

bool CReceivedDataParser::ReceiveJpegImage() {
  TransferScope transfer(m_pStatus, TRANSFER_JPEG_IMAGE_RECEIVED);
  TSTRING data(kJpegChunkBytes * 2u);
  const unsigned char start[] = {0xFF, 0xD8, 0xFF, 0xE0};
  data.Copy(reinterpret_cast<const char*>(start), sizeof start);
  int total = kJpegProgressStep;
  if (m_pStatus != nullptr) m_pStatus->ReportProgress(0, total);

  bool tooLong = false;
  {
    ScopedReaderPriority priority;
    std::vector<unsigned char> chunk(kJpegChunkBytes);
    bool closed = false;
    while (!closed) {
      const unsigned n = ReadBytes(chunk.data(), kJpegChunkBytes, m_timeouts.jpegChunkMs);
      if (n == 0) break;
      // The reply may be split between two chunks: the search starts far enough back to see it whole.
      const unsigned from = data.size > kImageShipReplyLength ? data.size - (kImageShipReplyLength - 1) : 0;
      if (!tooLong && n > m_nJpegLimit - std::min(m_nJpegLimit, data.size)) {
        // Past the cap the rest of the stream is read and dropped until the device closes it or falls silent.
        tooLong = true;
      }
      if (m_pStatus != nullptr) m_pStatus->ReportProgress(static_cast<int>(n), total);
      if (tooLong) {
        // Keep only enough to see a reply split over the chunk boundary.
        const unsigned keep = std::min(data.size, kImageShipReplyLength - 1);
        data.Remove(0, data.size - keep);
        data.Append(reinterpret_cast<const char*>(chunk.data()), n);
        closed = ContainsImageShipReply(data.buffer, data.size, 0);
        continue;
      }
      if (!data.Append(reinterpret_cast<const char*>(chunk.data()), n)) {
        tooLong = true;
        continue;
      }
      if (data.size > static_cast<unsigned>(total)) total += kJpegProgressStep;
      closed = ContainsImageShipReply(data.buffer, data.size, from);
    }
  }
  DiscardInput();

  int width = 0, height = 0;
  if (!tooLong && DecompressData(&data, kJpegCompressionMode, &width, &height, true, 0) && width > 0 && height > 0 &&
      data.size == static_cast<unsigned>(width) * static_cast<unsigned>(height)) {
    TIMAGE image(reinterpret_cast<const unsigned char*>(data.buffer), width, height);
    if (image.m_pImageData->size == data.size && image.FormatImage(TIMAGE_FORMAT_JPEG)) {
      DeliverImage(&image, kReceivedImageOk, kReceivedImageOkText);
      return true;
    }
  }
  DeliverCorruptImage(kCorruptJpegImageText);
  return true;
}
