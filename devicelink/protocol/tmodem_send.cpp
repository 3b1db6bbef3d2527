// Sending side of TMODEM: start wait, header announcement and header block, data (streaming or stop-and-wait),
// recovery, end and final acknowledgement.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devicelink/compression/compression_codec.h"
#include "devicelink/handler/command_handler.h"
#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/crc16.h"
#include "devicelink/protocol/tmodem.h"
#include "devicelink/protocol/tmodem_header.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"

// State of one send. `data` points either at the caller's bytes or into `compressed`, so the
// caller's buffer must stay valid until Send returns, and `compressed` must not change without
// `data` being set again.
struct TMODEM::SendJob {
  const unsigned char* original = nullptr;  // the caller's bytes
  unsigned originalLength = 0;
  const char* header = nullptr;
  unsigned headerLength = 0;
  bool waitForFinalAck = true;
  bool useHeaderBlock = true;
  int mode = 0;

  std::vector<uint8_t> compressed;      // holds the data when a compression mode is in use
  const unsigned char* data = nullptr;  // what goes on the line
  unsigned size = 0;
  int padded = 0;
  bool plain = false;  // stop-and-wait without the recovery byte: the receiver did not take the header block
  bool streaming = true;

  // Serves both as the starting point and as the fallback when the header block is not accepted.
  // Data, size, mode and padded total change together, because the header fields and the progress
  // totals are derived from them.
  void UseOriginal() {
    compressed.clear();
    data = original;
    size = originalLength;
    mode = 0;
    padded = static_cast<int>(tmodem::PaddedSize(size));
  }
};

int TMODEM::Send(const char* data, unsigned length, const char* header, unsigned headerLength, bool waitForFinalAck,
                 bool useHeaderBlock, int mode) {
  SendJob job;
  job.original = reinterpret_cast<const unsigned char*>(data);
  // Null data counts as empty whatever length was passed, so RunSend ends with TMODEM_NO_DATA
  // before touching the line.
  job.originalLength = data ? length : 0;
  job.header = header;
  job.headerLength = header ? headerLength : 0;
  job.waitForFinalAck = waitForFinalAck;
  job.useHeaderBlock = useHeaderBlock;
  job.mode = mode;
  return RunSend(job);
}

int TMODEM::Send(const TSTRING* data, const TSTRING* header, bool waitForFinalAck, bool useHeaderBlock, int mode) {
  return Send(data ? data->buffer : nullptr, data ? data->size : 0, header ? header->buffer : nullptr,
              header ? header->size : 0, waitForFinalAck, useHeaderBlock, mode);
}

int TMODEM::Send(const char* data, unsigned length, const TSTRING* header, bool waitForFinalAck, bool useHeaderBlock,
                 int mode) {
  return Send(data, length, header ? header->buffer : nullptr, header ? header->size : 0, waitForFinalAck,
              useHeaderBlock, mode);
}

// Checks the input, chooses plain or compressed bytes, then runs one phase method per state until
// Done or Failed. A phase must enter another state or fail before it returns, otherwise the loop
// runs it again. HeaderBlock, Recovery and FinalAck have no case here because the phase methods
// enter and leave them internally.
int TMODEM::RunSend(SendJob& job) {
  m_pLastError->Copy("");
  m_state = TMODEM_STATE::Idle;
  m_nResult = TMODEM_NO_DATA;
  m_bPaddingIncluded = false;
  if (job.originalLength == 0) return Fail(TMODEM_NO_DATA, nullptr);
  // Progress totals are int: larger data cannot be described.
  if (job.originalLength > static_cast<unsigned>(INT32_MAX) - tmodem::kLargeBlock)
    return Fail(TMODEM_TOO_LARGE, "Data too large for a TModem transfer");
  if (job.mode < 0 || job.mode > 8) return Fail(TMODEM_UNKNOWN_MODE, "Unrecognized TModem compression mode");

  // Saved first, since UseOriginal sets job.mode to 0.
  const int requestedMode = job.mode;
  job.UseOriginal();
  // Only the header block can tell the receiver the mode, so without one the data stays
  // uncompressed.
  if (job.useHeaderBlock && requestedMode != 0) {
    // Sent compressed only when that helps; otherwise the plain bytes with mode 0.
    std::vector<uint8_t> packed;
    const auto status =
        imvara::compression::CompressBytes(requestedMode, {job.original, job.originalLength}, {}, packed);
    if (status == imvara::compression::CompressionStatus::kOk && !packed.empty() &&
        packed.size() < job.originalLength) {
      job.compressed = std::move(packed);
      // Taken after the move, so that it points into the job's own vector and not into `packed`.
      job.data = job.compressed.data();
      job.size = static_cast<unsigned>(job.compressed.size());
      job.mode = requestedMode;
      // The padded total follows the compressed size: 3000 bytes packed into 1100 lower it from
      // 3072 to 1152, while originalLength stays 3000 for the header.
      job.padded = static_cast<int>(tmodem::PaddedSize(job.size));
    }
  }
  job.streaming = m_bStreaming;

  if (m_pCommandHandler) m_pCommandHandler->Reconnect();
  // Input left from earlier traffic is dropped here, before the caller's header goes out, so that
  // an old byte is not taken for the receiver's START.
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  if (job.headerLength > 0) Write(job.header, job.headerLength);

  Enter(TMODEM_STATE::StartWait);
  while (m_state != TMODEM_STATE::Done && m_state != TMODEM_STATE::Failed) {
    switch (m_state) {
      case TMODEM_STATE::StartWait:
        SendStartWait(job);
        break;
      case TMODEM_STATE::HeaderAnnouncement:
        SendHeader(job);
        break;
      case TMODEM_STATE::Data:
        SendData(job);
        break;
      case TMODEM_STATE::End:
        SendEnd(job);
        break;
      default:
        Fail(TMODEM_NO_DATA, nullptr);
        break;
    }
  }
  return m_nResult;
}

// Waits for the receiver's START and skips unrelated bytes. The time limit is tested only between
// reads, so the wait can run over by about one read. Leaving the loop without START, for whatever
// reason, ends in TMODEM_RECEIVER_NOT_READY.
void TMODEM::SendStartWait(SendJob& job) {
  bool started = false;
  const auto start = Now();
  while (Now() - start < std::chrono::milliseconds(m_nStartWaitMs)) {
    int byte = -1;
    const bool open = ReadAnswerByte(static_cast<unsigned>(m_nByteTimeout), byte);
    if (byte == tmodem::START) {
      started = true;
      break;
    }
    if (byte == tmodem::ESC) {
      m_pCommunicationHandler->Flush();
      break;
    }
    // The total here is the original length; the later phases count in padded bytes.
    if (!Progress(0, static_cast<int>(job.originalLength))) {
      Abort();
      break;
    }
    if (!open) break;
  }
  if (!started) {
    SetLastError("TModem receiver is unresponsive");
    m_pCommunicationHandler->Flush();
    Pause();
    Fail(TMODEM_RECEIVER_NOT_READY, nullptr);
    return;
  }
  if (m_pTransferStatus) m_pTransferStatus->DataPhaseStarted();
  Enter(job.useHeaderBlock ? TMODEM_STATE::HeaderAnnouncement : TMODEM_STATE::Data);
}

// The data goes uncompressed in stop-and-wait blocks: the receiver cannot take the header block.
void TMODEM::ResetToPlainData(SendJob& job) {
  // Must run before SendData, which copies job.size on entry. A receiver that refused only the
  // compression mode has set its own mode to 0 and kept the announced length, so it can still trim
  // these plain bytes.
  job.UseOriginal();
  job.streaming = false;
  job.plain = true;
}

// ESC from the receiver or a cancel by the progress sink ends the transfer; true when the answer did.
bool TMODEM::EndsTransfer(int answer) {
  // NAK and timeout give false and are left to the caller, which may still retry or fall back.
  if (answer == TMODEM_TERMINATED_BY_PEER) {
    Fail(TMODEM_TERMINATED_BY_PEER, "Receiver terminated TMODEM");
    return true;
  }
  if (answer == TMODEM_CANCELLED) {
    Fail(TMODEM_CANCELLED, "We (transmitter) terminated TMODEM");
    return true;
  }
  return false;
}

// Two exchanges, each needing an ACK: the announcement byte, then the block itself. If either goes
// unacknowledged without ending the transfer, the data is sent plain.
void TMODEM::SendHeader(SendJob& job) {
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  WriteByte(tmodem::ANNOUNCE);
  int answer = WaitForAnswerMs(m_nAckWaitMs, job.padded);
  if (EndsTransfer(answer)) return;
  if (answer != TMODEM_ANSWER_ACK) {
    ResetToPlainData(job);
    DiscardInput(static_cast<unsigned>(m_nByteTimeout));
    Enter(TMODEM_STATE::Data);
    return;
  }

  Enter(TMODEM_STATE::HeaderBlock);
  tmodem::Header header;
  // The padded size covers what goes on the line, the length what the receiver holds after
  // expanding or trimming. For 1324 plain bytes these are 2048 and 1324.
  header.paddedSize = static_cast<uint32_t>(job.padded);
  header.length = job.originalLength;
  header.mode = static_cast<uint32_t>(job.mode);
  // Makes the receiver answer the first EOT with NAK and wait for a second one, which SendEnd
  // supplies.
  header.flags = tmodem::kFlagConfirmEot;
  unsigned char block[tmodem::kHeaderBlockSize];
  tmodem::BuildHeaderBlock(header, block);
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  Write(block, sizeof block);
  answer = WaitForAnswerMs(m_nAckWaitMs, job.padded);
  if (EndsTransfer(answer)) return;
  if (answer != TMODEM_ANSWER_ACK) {
    ResetToPlainData(job);
    m_pCommunicationHandler->Flush();
    Pause();
    // Not final: the first acknowledged data block replaces it with TMODEM_SUCCESS.
    m_nResult = TMODEM_HEADER_REFUSED;
    SetLastError("TMODEM header not acknowledged by receiver");
  }
  Enter(TMODEM_STATE::Data);
}

// Keeps two positions: sendOffset, toSend and blockNumber follow what is written, ackOffset,
// unacked and acked what the receiver has confirmed. They drift apart while streaming, and an
// error moves the first set back to the second.
void TMODEM::SendData(SendJob& job) {
  const unsigned size = job.size;
  unsigned blockNumber = 1;  // of the next block written
  unsigned acked = 0;        // blocks acknowledged
  unsigned sendOffset = 0;
  unsigned ackOffset = 0;
  unsigned toSend = size;
  unsigned unacked = size;
  int errors = 0;
  unsigned written = 0;  // number of the block last written
  unsigned blockSize = 0;
  unsigned char block[3 + tmodem::kLargeBlock + 2];

  for (;;) {
    if (toSend > 0) {
      // Same rounding as PaddedSize: 1124 bytes go as a large block and then a small one holding
      // 100 bytes and 28 zeros.
      blockSize = toSend <= tmodem::kSmallBlock ? tmodem::kSmallBlock : tmodem::kLargeBlock;
      const unsigned n = std::min(toSend, blockSize);
      block[0] = blockSize == tmodem::kSmallBlock ? tmodem::SOH : tmodem::STX;
      block[1] = static_cast<unsigned char>(blockNumber);
      // The counter runs on past 255 but the line carries its low byte: block 300 is sent as 44
      // with the inverse 211.
      block[2] = static_cast<unsigned char>(255 - (blockNumber & 0xFF));
      std::memcpy(block + 3, job.data + sendOffset, n);
      std::memset(block + 3 + n, 0, blockSize - n);
      const uint16_t crc = Crc16(block + 3, blockSize);
      block[3 + blockSize] = static_cast<unsigned char>(crc >> 8);
      block[4 + blockSize] = static_cast<unsigned char>(crc);
      // Five extra bytes: kind, number and inverse in front, two CRC bytes behind.
      Write(block, blockSize + 5);
      written = blockNumber;
    }
    if (!Progress(0, job.padded)) {
      Abort();
      Fail(TMODEM_CANCELLED, "We (transmitter) terminated TMODEM");
      return;
    }

    // Answers are read until the next block may go out; while streaming one block stays in flight.
    bool writeNext = false;
    while (!writeNext) {
      // With block 1 written and none acknowledged, 1 <= 0 + 1 lets block 2 go at once; then 2 > 1
      // forces a wait until the ACK for block 1 allows block 3. The last block never passes the
      // toSend test, so its ACK is awaited. After an error, streaming rests until an ACK clears
      // the count.
      if (job.streaming && errors == 0 && toSend > blockSize && written <= acked + 1) {
        sendOffset += blockSize;
        toSend -= blockSize;
        ++blockNumber;
        break;
      }
      const int answer = WaitForAnswerMs(m_nAckWaitMs, job.padded);
      if (answer == TMODEM_ANSWER_ACK) {
        // An ACK carries no number, so the size of the confirmed block is worked out from
        // ackOffset. For 1124 bytes the steps are 1024 and 128, which add up to the padded total
        // of 1152.
        const unsigned ackedBlock =
            (size - ackOffset) <= tmodem::kSmallBlock ? tmodem::kSmallBlock : tmodem::kLargeBlock;
        // Taking off a full large block is right for a small one too, since a small block can only
        // be the last.
        unacked = unacked > tmodem::kLargeBlock ? unacked - tmodem::kLargeBlock : 0;
        ackOffset += std::min(tmodem::kLargeBlock, size - ackOffset);
        ++acked;
        errors = 0;
        m_nResult = TMODEM_SUCCESS;
        // Only when nothing else is in flight does the ACK move the write position; the streaming
        // branch has already moved it otherwise.
        if (acked == written) {
          sendOffset += blockSize;
          toSend = toSend > blockSize ? toSend - blockSize : 0;
          ++blockNumber;
          writeNext = true;
        }
        if (!Progress(static_cast<int>(ackedBlock), job.padded)) {
          Abort();
          Fail(TMODEM_CANCELLED, "We (transmitter) terminated TMODEM");
          return;
        }
        if (unacked == 0) {
          Enter(TMODEM_STATE::End);
          return;
        }
        continue;
      }

      if (EndsTransfer(answer)) return;
      const char* retryText = nullptr;
      ++errors;
      if (answer == TMODEM_ANSWER_NAK) {
        retryText = "Receiver NAKed; retry #%d\r\n";
        SetLastError("Receiver NAKed");
        m_nResult = TMODEM_ANSWER_NAK;
      } else {
        retryText = "Receiver is unresponsive; retry #%d\r\n";
        SetLastError("TModem receiver is unresponsive");
        m_nResult = TMODEM_RECEIVER_UNRESPONSIVE;
        m_pCommunicationHandler->Flush();
      }

      // Back to the first block the receiver has not acknowledged.
      sendOffset = ackOffset;
      // With block 3 written and only block 1 acknowledged, sending resumes at block 2, offset
      // 1024. The receiver may have accepted blocks whose ACK was lost; it recognises a number one
      // or two lower and takes those blocks back.
      blockNumber = acked + 1;
      toSend = size - ackOffset;
      unacked = toSend;
      LogText(retryText, errors);
      // Counts errors in a row, because each ACK resets the count.
      if (errors >= m_nRetries) {
        EndWithEscape();
        Fail(m_nResult, nullptr);
        return;
      }
      Enter(TMODEM_STATE::Recovery);
      if (!Resynchronise(job)) return;
      Enter(TMODEM_STATE::Data);
      writeNext = true;
    }
  }
}

// After an error both sides agree on where to go on. False when the transfer has ended.
bool TMODEM::Resynchronise(SendJob& job) {
  int answer = TMODEM_ANSWER_TIMEOUT;
  // The recovery byte is not used with a receiver that did not take the header block; the sender
  // just listens for an ACK or NAK, at most m_nRetries + 1 times.
  if (job.plain) {
    for (int attempt = 0; attempt <= m_nRetries; ++attempt) {
      answer = WaitForAnswerMs(m_nAckWaitMs, job.padded);
      if (answer == TMODEM_ANSWER_ACK || answer == TMODEM_ANSWER_NAK) return true;
      if (answer == TMODEM_CANCELLED || answer == TMODEM_TERMINATED_BY_PEER) break;
    }
    return AbandonAfter(answer);
  }

  // The receiver answers the first recovery byte with NAK and the second with ACK.
  for (int attempt = 0; attempt <= m_nRetries; ++attempt) {
    // Purged before each recovery byte, so that a late answer to a data block is not read as the
    // answer to this one.
    m_pCommunicationHandler->WaitAndPurgeInput(0);
    WriteByte(tmodem::RECOVER);
    answer = WaitForAnswerMs(m_nAckWaitMs, job.padded);
    if (answer == TMODEM_ANSWER_ACK) return true;
    if (answer != TMODEM_ANSWER_NAK) break;
  }
  // A receiver still answering NAK after the last attempt is alive and asking for data, so sending
  // goes on.
  if (answer == TMODEM_ANSWER_NAK) return true;
  return AbandonAfter(answer);
}

// Ends a send whose sides could not agree again; `answer` is the last thing heard from the receiver.
bool TMODEM::AbandonAfter(int answer) {
  // A cancel fails without the closing escape. The other cases send it, and unless the receiver
  // ended the transfer, m_nResult keeps the error SendData recorded.
  if (answer == TMODEM_CANCELLED) {
    Fail(TMODEM_CANCELLED, "We (transmitter) terminated TMODEM");
    return false;
  }
  if (answer == TMODEM_TERMINATED_BY_PEER) {
    SetLastError("Receiver terminated TMODEM");
    m_nResult = TMODEM_TERMINATED_BY_PEER;
  }
  EndWithEscape();
  Fail(m_nResult, nullptr);
  return false;
}

// Accepts both ways of ending: an immediate ACK, or a NAK that asks for EOT a second time. Only
// one repeat is made, so a second NAK counts as no answer.
void TMODEM::SendEnd(SendJob& job) {
  const int wait = job.waitForFinalAck ? m_nFinalWaitMs : m_nAckWaitMs;
  WriteByte(tmodem::EOT);
  if (m_pTransferStatus) m_pTransferStatus->SetPosition(job.padded);
  int answer = WaitForAnswerMs(wait, job.padded);
  if (answer == TMODEM_ANSWER_NAK) {
    WriteByte(tmodem::EOT);
    answer = WaitForAnswerMs(wait, job.padded);
  }
  if (m_pTransferStatus) m_pTransferStatus->DataPhaseEnded();
  if (answer == TMODEM_CANCELLED) {
    Fail(TMODEM_CANCELLED, "We (transmitter) terminated TMODEM");
    return;
  }
  if (answer != TMODEM_ANSWER_ACK) {
    LogText("Receiver is unresponsive to finish request\r\n");
    m_pCommunicationHandler->Flush();
    Fail(TMODEM_RECEIVER_UNRESPONSIVE, "Receiver is unresponsive to finish request");
    return;
  }
  // This is a further ACK after the one for EOT, with its own full wait.
  if (job.waitForFinalAck) {
    Enter(TMODEM_STATE::FinalAck);
    answer = WaitForAnswerMs(m_nFinalWaitMs, job.padded);
    if (answer == TMODEM_CANCELLED) {
      Fail(TMODEM_CANCELLED, "We (transmitter) terminated TMODEM");
      return;
    }
    if (answer != TMODEM_ANSWER_ACK) {
      Fail(TMODEM_RECEIVER_UNRESPONSIVE, "Receiver not responding after download completion");
      return;
    }
  }
  m_nResult = TMODEM_SUCCESS;
  Enter(TMODEM_STATE::Done);
}
