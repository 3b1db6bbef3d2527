// Receiving side of TMODEM: start, header block, data blocks with recovery, end, and the finishing of the output
// (expansion or removal of the padding).
#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "devicelink/compression/compression_codec.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/crc16.h"
#include "devicelink/protocol/tmodem.h"
#include "devicelink/protocol/tmodem_header.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"

namespace {

constexpr int kNoByte = -1;

int ClampToInt(uint64_t value) {
  return static_cast<int>(std::min<uint64_t>(value, INT_MAX));
}

}  // namespace

struct TMODEM::ReceiveJob {
  char* out = nullptr;
  unsigned* outLength = nullptr;
  TSTRING* outString = nullptr;
  uint64_t maxLength = 0;
  const TMODEM_BLOCK_CALLBACK* callback = nullptr;

  uint64_t received = 0;      // bytes of the blocks accepted so far
  unsigned history[2] = {};   // sizes of the last two accepted blocks, newest first
  unsigned historyCount = 0;  // how many of them are known (at most 2)
  unsigned expected = 1;      // block number expected next, modulo 256
  int errors = 0;
  int pending = kNoByte;  // first byte of the first block, read by the start phase
  bool haveHeader = false;
  tmodem::Header header;

  // False when the output cannot take the block (a string that may not grow, or no memory).
  bool Accept(const unsigned char* data, unsigned size) {
    if (outString && !outString->Append(reinterpret_cast<const char*>(data), size)) return false;
    if (out) std::memcpy(out + received, data, size);
    received += size;
    if (outLength) *outLength = static_cast<unsigned>(received);
    history[1] = history[0];
    history[0] = size;
    historyCount = std::min(historyCount + 1, 2u);
    return true;
  }

  // Takes back the newest accepted blocks: the sender resends them after a rollback.
  void TakeBack(unsigned blocks) {
    for (unsigned i = 0; i < blocks; ++i) {
      const unsigned size = history[0];
      received -= size;
      if (outString) outString->Remove(static_cast<unsigned>(received), size);
      history[0] = history[1];
      history[1] = 0;
      --historyCount;
    }
    if (outLength) *outLength = static_cast<unsigned>(received);
  }
};

int TMODEM::Receive(char* out, unsigned* outLength, TSTRING* outString, unsigned maxLength,
                    const TMODEM_BLOCK_CALLBACK& callback) {
  ReceiveJob job;
  job.out = out;
  job.outLength = outLength;
  job.outString = outString;
  job.maxLength = maxLength;
  job.callback = callback ? &callback : nullptr;
  if (outString) {
    job.maxLength = std::min<uint64_t>(maxLength, outString->GetCapacity());
    outString->Copy("");
  }
  if (outLength) *outLength = 0;
  return RunReceive(job);
}

int TMODEM::Receive(TSTRING* out, unsigned maxLength) {
  return Receive(nullptr, nullptr, out, maxLength, {});
}

int TMODEM::Receive(char* out, unsigned* outLength, unsigned maxLength) {
  return Receive(out, outLength, nullptr, maxLength, {});
}

int TMODEM::Receive(unsigned maxLength, const TMODEM_BLOCK_CALLBACK& callback) {
  return Receive(nullptr, nullptr, nullptr, maxLength, callback);
}

int TMODEM::RunReceive(ReceiveJob& job) {
  m_pLastError->Copy("");
  m_state = TMODEM_STATE::Idle;
  m_nResult = TMODEM_NO_DATA;
  m_nExpectedSize = 0;
  m_bPaddingIncluded = false;

  Enter(TMODEM_STATE::ReceiveStart);
  while (m_state != TMODEM_STATE::Done && m_state != TMODEM_STATE::Failed) {
    switch (m_state) {
      case TMODEM_STATE::ReceiveStart:
        ReceiveStart(job);
        break;
      case TMODEM_STATE::HeaderBlock:
        ReceiveHeader(job);
        break;
      case TMODEM_STATE::Data:
        ReceiveData(job);
        break;
      case TMODEM_STATE::End:
        FinishOutput(job);
        break;
      default:
        Fail(TMODEM_NO_DATA, nullptr);
        break;
    }
  }
  return m_nResult;
}

void TMODEM::ReceiveStart(ReceiveJob& job) {
  for (;;) {
    WriteByte(tmodem::START);
    const int byte = ReadByte(static_cast<unsigned>(m_nByteTimeout));
    if (byte == tmodem::EOT) {
      WriteByte(tmodem::ACK);
      m_nResult = TMODEM_SUCCESS;
      Enter(TMODEM_STATE::Done);
      return;
    }
    if (byte == tmodem::ESC) {
      Fail(TMODEM_TERMINATED_BY_PEER, "Transmitter terminated TMODEM");
      return;
    }
    if (byte == tmodem::ANNOUNCE) {
      job.errors = 0;
      Enter(TMODEM_STATE::HeaderBlock);
      return;
    }
    if (byte == tmodem::SOH || byte == tmodem::STX) {
      job.errors = 0;
      job.pending = byte;
      Enter(TMODEM_STATE::Data);
      return;
    }
    if (++job.errors >= m_nRetries) {
      WriteByte(tmodem::ESC);
      Fail(TMODEM_BAD_BLOCK_START, "Illegal TModem block size received for first block");
      return;
    }
  }
}

void TMODEM::ReceiveHeader(ReceiveJob& job) {
  WriteByte(tmodem::ACK);
  unsigned char block[tmodem::kHeaderBlockSize];
  unsigned got = 0;
  while (got < sizeof block) {
    if (!Progress(0, m_nExpectedSize)) {
      DiscardInput(static_cast<unsigned>(m_nByteTimeout));
      WriteByte(tmodem::ESC);
      Fail(TMODEM_CANCELLED, "We (receiver) terminated TMODEM");
      return;
    }
    const unsigned n = Read(block + got, sizeof block - got, static_cast<unsigned>(m_nByteTimeout));
    if (n == 0) break;
    got += n;
  }

  Enter(TMODEM_STATE::Data);
  if (got < sizeof block) {
    LogText("Failed to read full header : bytes read = %u\r\n", got);
    SetLastError("Receiver timeout while waiting for first block to be transmitted");
    m_nResult = TMODEM_DATA_TIMEOUT;
    DiscardInput(static_cast<unsigned>(m_nByteTimeout));
    WriteByte(tmodem::NAK);
    return;
  }
  const uint16_t sent = static_cast<uint16_t>((block[tmodem::kHeaderFields] << 8) | block[tmodem::kHeaderFields + 1]);
  const uint16_t computed = Crc16(block, tmodem::kHeaderFields);
  if (sent != computed) {
    LogText("CRC mismatch (%X sent vs. %X) on header block\r\n", sent, computed);
    SetLastError("Receiver CRC mismatch on first block transmitted");
    m_nResult = TMODEM_BAD_CRC;
    WriteByte(tmodem::NAK);
    return;
  }

  const tmodem::Header header = tmodem::ParseHeaderFields(block);
  const uint64_t needed = std::max<uint64_t>(header.paddedSize, header.length);
  if (needed > job.maxLength) {
    // Announced sizes come from the other side: a growable output is enlarged only for a size within the limit,
    // with a block of room to spare where the limit allows it.
    const uint64_t enlarged =
        std::min<uint64_t>(needed + tmodem::kLargeBlock, std::max<uint64_t>(needed, m_nSizeLimit));
    bool grown = false;
    if (job.outString && !job.out && job.outString->IsAutoResize() && !job.outString->IsReadOnly() &&
        needed <= m_nSizeLimit) {
      grown = job.outString->Resize(static_cast<unsigned>(enlarged), false) && job.outString->GetCapacity() >= enlarged;
    }
    if (!grown) {
      LogText("%llu bytes of decompressed data too large for %llu byte buffer\r\n",
              static_cast<unsigned long long>(needed), static_cast<unsigned long long>(job.maxLength));
      SetLastError("Receiver refusing data from transmitter (too large)");
      WriteByte(tmodem::ESC);
      Fail(TMODEM_TOO_LARGE, nullptr);
      return;
    }
    job.maxLength = enlarged;
  }
  job.header = header;
  m_nExpectedSize = ClampToInt(header.paddedSize);
  if (header.mode > 8) {
    m_nExpectedSize = std::max(m_nExpectedSize, ClampToInt(header.length));
    LogText("Compression mode %u not recognized by receiver\r\n", header.mode);
    SetLastError("Receiver doesn't recognize compression mode of data sent by transmitter");
    m_nResult = TMODEM_UNKNOWN_MODE;
    // The sender falls back to its plain uncompressed bytes, whose length the header still gives.
    job.header.mode = 0;
    job.haveHeader = true;
    WriteByte(tmodem::NAK);
    return;
  }
  job.haveHeader = true;
  WriteByte(tmodem::ACK);
}

// Per-block error: the retry text is logged, the line drained, and NAK asks for the block again until the
// retries are used up.
void TMODEM::ReceiveError(ReceiveJob& job, int result, const char* lastError) {
  SetLastError(lastError);
  m_nResult = result;
  DiscardInput(static_cast<unsigned>(m_nByteTimeout));
  if (job.errors < m_nRetries) {
    WriteByte(tmodem::NAK);
  } else {
    WriteByte(tmodem::ESC);
    Fail(result, nullptr);
  }
}

void TMODEM::CancelInBlock() {
  WriteByte(tmodem::ESC);
  Pause();
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  Fail(TMODEM_CANCELLED, "We (receiver) terminated TMODEM");
}

void TMODEM::ReceiveData(ReceiveJob& job) {
  while (m_state == TMODEM_STATE::Data) {
    if (!Progress(0, m_nExpectedSize)) {
      Fail(TMODEM_CANCELLED, "We (receiver) terminated TMODEM");
      return;
    }
    int kind = job.pending;
    job.pending = kNoByte;
    if (kind == kNoByte) kind = ReadByte(static_cast<unsigned>(m_nByteTimeout));

    switch (kind) {
      case tmodem::SOH:
      case tmodem::STX:
        ReceiveBlock(job, static_cast<unsigned char>(kind));
        break;
      case tmodem::RECOVER:
      case tmodem::EOT:
      case tmodem::ESC:
        ReceiveRecoveryOrEnd(job, static_cast<unsigned char>(kind));
        break;
      case kNoByte:
        ++job.errors;
        LogText("Failed to read block size (%d bytes); retry #%d : block #%u\r\n", 0, job.errors, job.expected);
        ReceiveError(job, TMODEM_BLOCK_START_TIMEOUT, "Receiver timed out while waiting for TModem block size");
        break;
      default:
        ++job.errors;
        LogText("Bad block size; retry #%d : block #%u\r\n", job.errors, job.expected);
        ReceiveError(job, TMODEM_BAD_BLOCK_START, "Illegal TModem block size received");
        break;
    }
  }
}

int TMODEM::ReceiveBlock(ReceiveJob& job, unsigned char kind) {
  const unsigned size = kind == tmodem::SOH ? tmodem::kSmallBlock : tmodem::kLargeBlock;
  const auto byteTimeout = static_cast<unsigned>(m_nByteTimeout);

  // Number, inverse, data and CRC are taken in one read loop (the line delivers a block at once); each part is
  // then judged in order, so a short block still names the part that was missing.
  unsigned char frame[2 + tmodem::kLargeBlock + 2];
  const unsigned frameSize = 2 + size + 2;
  unsigned got = 0;
  while (got < frameSize) {
    const unsigned n = Read(frame + got, frameSize - got, byteTimeout);
    if (n == 0) break;
    got += n;
  }
  const unsigned char* data = frame + 2;
  const unsigned char* crcBytes = frame + 2 + size;

  if (got < 1) {
    ++job.errors;
    LogText("Failed to read block number; retry #%d : block #%u\r\n", job.errors, job.expected);
    ReceiveError(job, TMODEM_BLOCK_NUMBER_TIMEOUT, "Receiver timed out while waiting for TModem block number");
    return m_nResult;
  }
  const int number = frame[0];
  // One or two lower: the sender rolled back after an error and resends blocks already accepted. Only blocks that
  // really were accepted can be taken back.
  const unsigned lower = (job.expected - static_cast<unsigned>(number)) & 0xFF;
  if (lower != 0 && !(lower <= 2 && lower <= job.historyCount)) {
    ++job.errors;
    LogText("Bad block number %d; retry #%d : expecting block #%u\r\n", number, job.errors, job.expected);
    ReceiveError(job, TMODEM_BAD_BLOCK_NUMBER, "Mismatched TModem block number received");
    return m_nResult;
  }
  if (lower != 0) {
    LogText("Lower block number %d; retry #%d : expecting block #%u\r\n", number, job.errors, job.expected);
    job.expected = (job.expected - lower) & 0xFF;
    job.TakeBack(lower);
    if (m_pTransferStatus) m_pTransferStatus->SetPosition(ClampToInt(job.received));
  }
  // Judged after a resend was taken back: the resent copy replaces the old one and needs no extra room.
  if (job.received + size > job.maxLength) {
    // The other side is told, so that it does not go on retrying into the void.
    WriteByte(tmodem::ESC);
    return Fail(TMODEM_TOO_LARGE, "Exceeded maximum data to be received");
  }

  if (got < 2) {
    ++job.errors;
    LogText("Failed to read inverse block number; retry #%d : block #%u\r\n", job.errors, job.expected);
    ReceiveError(job, TMODEM_INVERSE_TIMEOUT, "Receiver timed out while waiting for TModem inverse block number");
    return m_nResult;
  }
  if (frame[1] != 255 - number) {
    ++job.errors;
    LogText("Bad inverse block number; retry #%d : block #%u\r\n", job.errors, job.expected);
    ReceiveError(job, TMODEM_BAD_INVERSE, "Mismatched TModem inverse block number received");
    return m_nResult;
  }
  if (got < 2 + size) {
    ++job.errors;
    LogText("Failed to read data packet; retry #%d : block #%u\r\n", job.errors, job.expected);
    ReceiveError(job, TMODEM_DATA_TIMEOUT, "Receiver timed out while waiting for TModem block data");
    return m_nResult;
  }
  if (got < frameSize) {
    ++job.errors;
    LogText("Failed to read CRC; retry #%d : block #%u\r\n", job.errors, job.expected);
    ReceiveError(job, TMODEM_CRC_TIMEOUT, "Receiver timed out while waiting for TModem block CRC");
    return m_nResult;
  }
  const uint16_t sent = static_cast<uint16_t>((crcBytes[0] << 8) | crcBytes[1]);
  const uint16_t computed = Crc16(data, size);
  if (sent != computed) {
    ++job.errors;
    LogText("CRC mismatch (%X sent vs. %X); retry #%d : block # %u\r\n", sent, computed, job.errors, job.expected);
    ReceiveError(job, TMODEM_BAD_CRC, "Mismatched TModem block CRC received");
    return m_nResult;
  }

  if (!Progress(static_cast<int>(size), m_nExpectedSize)) {
    CancelInBlock();
    return m_nResult;
  }
  // Kept before it is acknowledged: a block the output cannot hold must not be confirmed to the sender.
  if (!job.Accept(data, size)) {
    WriteByte(tmodem::ESC);
    return Fail(TMODEM_TOO_LARGE, "Exceeded maximum data to be received");
  }
  WriteByte(tmodem::ACK);
  job.errors = 0;
  job.expected = (job.expected + 1) & 0xFF;
  if (job.callback && !(*job.callback)(reinterpret_cast<const char*>(data), size)) CancelInBlock();
  return m_nResult;
}

// The single control bytes of the data phase. Each is confirmed by the other side sending it a second time after
// our NAK (EOT only when the header block asks for it).
int TMODEM::ReceiveRecoveryOrEnd(ReceiveJob& job, unsigned char kind) {
  const bool confirmed = kind != tmodem::EOT || (job.haveHeader && (job.header.flags & tmodem::kFlagConfirmEot));
  if (kind == tmodem::RECOVER) {
    LogText("Received recovery byte; retry #%d : block #%u\r\n", job.errors, job.expected);
    job.errors = 0;
  }
  if (!confirmed) {
    WriteByte(tmodem::ACK);
    Enter(TMODEM_STATE::End);
    return m_nResult = TMODEM_SUCCESS;
  }
  DiscardInput(1);
  WriteByte(tmodem::NAK);
  const int second = ReadByte(static_cast<unsigned>(2 * m_nByteTimeout));
  if (kind == tmodem::ESC && (second == kNoByte || second == tmodem::ESC))
    return Fail(TMODEM_TERMINATED_BY_PEER, "Transmitter terminated TMODEM");
  if (second == kind) {
    WriteByte(tmodem::ACK);
    if (kind == tmodem::EOT) {
      Enter(TMODEM_STATE::End);
      m_nResult = TMODEM_SUCCESS;
    }
    return m_nResult;
  }
  ++job.errors;
  LogText("Bad control sequence 0x%02X 0x%02X; retry #%d : block #%u\r\n", kind, second & 0xFF, job.errors,
          job.expected);
  ReceiveError(job, TMODEM_BAD_BLOCK_START, "Illegal TModem block size received");
  return m_nResult;
}

void TMODEM::FinishOutput(ReceiveJob& job) {
  const bool haveOutput = job.out || job.outString;
  if (!job.haveHeader) {
    // Nothing told us the real length: the data ends with the last block's padding, and callers are told so.
    m_bPaddingIncluded = job.received > 0;
    if (m_bPaddingIncluded)
      LogText("No header block: %llu bytes received include the padding of the last block\r\n",
              static_cast<unsigned long long>(job.received));
    Enter(TMODEM_STATE::Done);
    return;
  }
  if (!haveOutput) {
    Enter(TMODEM_STATE::Done);
    return;
  }
  const uint32_t length = job.header.length;
  if (job.header.mode == 0) {
    if (length > job.received) {
      LogText("Received %llu bytes, header announced %u\r\n", static_cast<unsigned long long>(job.received), length);
      Fail(TMODEM_LENGTH_MISMATCH, "Received TModem data is shorter than announced");
      return;
    }
    if (job.outString) job.outString->Remove(length, static_cast<unsigned>(job.received - length));
    job.received = length;
    if (job.outLength) *job.outLength = length;
    Enter(TMODEM_STATE::Done);
    return;
  }

  // Expand a copy: on failure the caller keeps the blocks as they arrived.
  if (length == 0 || length > job.maxLength) {
    Fail(TMODEM_LENGTH_MISMATCH, "Expanded TModem data length does not match the header");
    return;
  }
  const auto* received =
      reinterpret_cast<const uint8_t*>(job.outString ? job.outString->buffer : static_cast<const char*>(job.out));
  std::vector<uint8_t> expanded;
  imvara::compression::ExpandOptions options;
  options.blockSmoothing = true;
  options.expectedLength = length;  // the expansion stops there instead of guessing
  const auto status = imvara::compression::ExpandBytes(
      static_cast<int>(job.header.mode), {received, static_cast<std::size_t>(job.received)}, options, expanded);
  if (status != imvara::compression::CompressionStatus::kOk) {
    LogText("Expansion of %llu bytes with compression mode %u failed: %s\r\n",
            static_cast<unsigned long long>(job.received), job.header.mode,
            std::string(imvara::compression::CompressionStatusText(status)).c_str());
    Fail(TMODEM_EXPANSION_FAILED, "Received TModem data could not be expanded");
    return;
  }
  if (expanded.size() != length) {
    LogText("Expanded to %zu bytes, header announced %u\r\n", expanded.size(), length);
    Fail(TMODEM_LENGTH_MISMATCH, "Expanded TModem data length does not match the header");
    return;
  }
  if (job.outString && !job.outString->Copy(reinterpret_cast<const char*>(expanded.data()), length)) {
    Fail(TMODEM_TOO_LARGE, "Receiver refusing data from transmitter (too large)");
    return;
  }
  if (job.out) std::memcpy(job.out, expanded.data(), length);
  job.received = length;
  if (job.outLength) *job.outLength = length;
  Enter(TMODEM_STATE::Done);
}
