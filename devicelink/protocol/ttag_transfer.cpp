// TTAG: sending a message on the port and reading one from it.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/protocol/ttag_block_transfer.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"

namespace {

// Sends a tagged message on the port and receives one from it. Sending builds the message in two
// parts, then passes them to a block transfer or writes them in plain pieces, as the protocol
// number decides. Receiving runs in a fixed order: the frame start and command name, then the
// protocol, then the rest of the body, and last the parsing. Bytes read ahead travel between these
// steps in a pending string, which is used up before the port is asked for more. Outcomes are also
// described in an optional text buffer supplied by the caller.
constexpr unsigned kSendPiece = 2048;
constexpr unsigned kReceivePiece = 10000;
// A protocol number has one digit on the wire; a few more are read so that a bad one is named, never overflowed.
constexpr unsigned kMaxProtocolDigits = 9;
// Both block transfer directions report success with this value; every other result goes to one of
// the text functions below.
constexpr int kBlockTransferSuccess = 4;

// Result codes are read by direction: 10 is the receiver's stop here but the transmitter's in the
// receive texts, so the two functions cannot be merged.
const char* SendFailureText(int result) {
  switch (result) {
    case 7:
      return "TModem Download - Timeout while waiting for receiver response\r\n";
    case 8:
      return "TModem Download - Receiver not ready to receive data\r\n";
    case 10:
      return "TModem Download - Receiver terminated download\r\n";
    case 11:
      return "TModem Download - User terminated download\r\n";
    default:
      return "Error while transmitting TMODEM image\r\n";
  }
}

const char* ReceiveFailureText(int result) {
  switch (result) {
    case 10:
      return "Transmitter terminated TMODEM\r\n";
    case 11:
      return "Receiver terminated TMODEM\r\n";
    case 12:
      return "Timeout while waiting for TMODEM block number\r\n";
    case 13:
      return "Mismatched TMODEM block number\r\n";
    case 14:
    case 15:
      return "Timeout while waiting for TMODEM inverse block number\r\n";
    case 16:
      return "Timeout while waiting for TMODEM block size\r\n";
    case 17:
      return "Illegal TMODEM block size received\r\n";
    case 18:
      return "Timeout while waiting for TMODEM data block\r\n";
    case 19:
      return "Timeout while waiting for TMODEM CRC\r\n";
    case 20:
      return "Mismatched TMODEM CRC\r\n";
    case 22:
      return "Transmit TMODEM data too large\r\n";
    default:
      return "Error while receiving TMODEM TTag data\r\n";
  }
}

// Called only after a failure. A start or marker text covers both a wrong byte and no byte at all,
// and the default serves a missing command name.
const char* HeaderFailureText(int result) {
  switch (result) {
    case TTAG_FRAME_BAD_SYN:
      return "Bad TTag frame start\r\n";
    case TTAG_FRAME_BAD_MARKER:
      return "Bad TTag frame marker\r\n";
    case TTAG_FRAME_BAD_LENGTH:
      return "TTag frame length too large\r\n";
    case TTAG_FRAME_BAD_CR:
      return "Missing CR in TTag frame header\r\n";
    case TTAG_FRAME_NO_LENGTH:
      return "Timeout while waiting for TTag frame length\r\n";
    default:
      return "Timeout while waiting for TTag command name\r\n";
  }
}

// One byte from the port within timeoutMs; false when none came.
bool ReadPortByte(CCommunicationHandler* handler, unsigned timeoutMs, unsigned char* byte) {
  if (handler == nullptr) return false;
  TSTRING one(4);
  // A read that timed out can still report success with an empty string, so the size is checked
  // too. The caller's byte stays unchanged on failure.
  if (handler->ReadString(&one, 1, timeoutMs) == 0 || one.size == 0) return false;
  *byte = static_cast<unsigned char>(one.buffer[0]);
  return true;
}

// Takes bytes from the front of pending first, then from the port; the taken bytes leave pending when done.
class ByteSource {
 public:
  // Any of the three may be null: no pending bytes, no port, or no log. The objects are borrowed
  // and must outlive the source.
  ByteSource(TSTRING* pending, CCommunicationHandler* handler, TSTRING* log)
      : m_pending(pending), m_handler(handler), m_log(log) {}
  // Releasing here means that every early return also takes the consumed bytes out of pending.
  ~ByteSource() { Release(); }
  // A copy would remove the same bytes from pending a second time.
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Pending bytes are delivered even when the port is not allowed, and without waiting. The
  // timeout applies to a single port byte, not to a whole field.
  bool Next(unsigned timeoutMs, bool portAllowed, unsigned char* byte) {
    if (m_pending != nullptr && m_taken < m_pending->size) {
      *byte = static_cast<unsigned char>(m_pending->buffer[m_taken++]);
      return true;
    }
    if (!portAllowed || !ReadPortByte(m_handler, timeoutMs, byte)) return false;
    // Only bytes that came from the port are logged; those from pending are not.
    if (m_log != nullptr) m_log->AppendChar(*byte);
    return true;
  }
  void Release() {
    // The bytes are removed in one step, so until then the size of pending still includes them.
    // Zeroing the count makes a second call do nothing.
    if (m_pending != nullptr && m_taken > 0) m_pending->Remove(0, m_taken);
    m_taken = 0;
  }

 private:
  TSTRING* m_pending;
  CCommunicationHandler* m_handler;
  TSTRING* m_log;
  unsigned m_taken = 0;
};

}  // namespace

void SetTagResultText(char* resultText, const char* text) {
  // The buffer must hold TTAG_RESULT_TEXT_SIZE characters; longer text is cut and still
  // terminated. Passing the text through %s keeps a percent sign in it from acting as a format.
  if (resultText != nullptr) std::snprintf(resultText, TTAG_RESULT_TEXT_SIZE, "%s", text);
}

bool TTAG::Transmit(const TSTRING* header, const TSTRING* body, char* resultText, bool waitForFinalAck) {
  if (m_pCommunicationHandler == nullptr || m_pTransferStatus == nullptr || header == nullptr || body == nullptr) {
    SetTagResultText(resultText, "No port for TTag data\r\n");
    return false;
  }
  // Written before the outcome is known; each failure below replaces it.
  SetTagResultText(resultText, "Successfully transmitted TTag data");
  // A negative mode means that this protocol uses no block transfer and the bytes are written
  // directly.
  const int mode = TagBlockTransferMode(m_nProtocol);
  if (mode >= 0) {
    const int result = SendTagBodyByBlocks(m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler, header, body,
                                           waitForFinalAck, mode);
    if (result == kBlockTransferSuccess) return true;
    SetTagResultText(resultText, SendFailureText(result));
    return false;
  }
  // Adding in 64 bits keeps two large 32-bit sizes from wrapping to a small total. The limit is
  // INT32_MAX because progress is reported in int.
  const uint64_t total64 = uint64_t{header->size} + body->size;
  if (total64 > INT32_MAX) {
    SetTagResultText(resultText, "TTag data too large\r\n");
    return false;
  }
  const auto total = static_cast<int>(total64);
  // A failed write or a cancel by the progress sink is a failed transmission.
  const auto fail = [resultText](const char* text) {
    SetTagResultText(resultText, text);
    return false;
  };
  m_pTransferStatus->SetPosition(0);
  // The header is empty for the unframed protocols 0 and 1, so it is written only when it has
  // bytes. The cast is needed because the port takes a non-const string.
  if (header->size > 0 && m_pCommunicationHandler->WriteString(const_cast<TSTRING*>(header)) == 0)
    return fail("Error while transmitting TTag data\r\n");
  // Reported even for an empty header, which gives the user a chance to cancel before the first
  // piece of the body.
  if (!m_pTransferStatus->ReportProgress(static_cast<int>(header->size), total, false))
    return fail("User terminated TTag transmission\r\n");
  unsigned offset = 0;
  while (offset < body->size) {
    // A body of 5000 bytes goes out as 2048, 2048 and 904. Cancelling is possible between pieces,
    // so the piece size bounds how much is still written after a request to stop.
    const unsigned count = std::min(kSendPiece, body->size - offset);
    if (m_pCommunicationHandler->Write(const_cast<TSTRING*>(body), static_cast<int>(offset), static_cast<int>(count),
                                       true) == 0)
      return fail("Error while transmitting TTag data\r\n");
    offset += count;
    if (!m_pTransferStatus->ReportProgress(static_cast<int>(count), total, false))
      return fail("User terminated TTag transmission\r\n");
  }
  m_pTransferStatus->SetPosition(total);
  return true;
}

int TTAG::Send(char* resultText, bool waitForFinalAck) {
  // A tag without a payload buffer still sends its frame, with an empty payload.
  const char* data = m_pPayload != nullptr ? m_pPayload->buffer : nullptr;
  const unsigned length = m_pPayload != nullptr ? m_pPayload->size : 0;
  TSTRING header(64);
  // Leaves 256 bytes for parameters. Near the top of the unsigned range the sum wraps, for
  // instance 4294967200 + 256 gives 160, and then the plain length is used.
  TSTRING body(length + 256u > length ? length + 256u : length);
  if (!BuildSplitMessage(&header, &body, data, length, true)) {
    SetTagResultText(resultText, "Error while building TTag data\r\n");
    return TTAG_TRANSFER_FAILED;
  }
  return Transmit(&header, &body, resultText, waitForFinalAck) ? TTAG_OK : TTAG_TRANSFER_FAILED;
}

// On success the frame header and the command name have been consumed, and pending starts at the
// byte after the name. The length still counts the name, so a caller has to subtract it before
// asking for the rest of the body.
int ReceiveTaggedHeader(char* resultText, TSTRING* pending, TSTRING* command, int* length,
                        CCommunicationHandler* handler, TSTRING* log) {
  SetTagResultText(resultText, "Successfully received command");
  if (log != nullptr) log->SetSize(0);
  if (command != nullptr) command->SetSize(0);
  // The outputs are reset before the first read, so no value from an earlier call survives a
  // failure.
  if (length != nullptr) *length = -1;
  // A negative timeout setting becomes 0 before the conversion to unsigned, which would otherwise
  // turn it into a very long wait.
  const unsigned timeout = handler != nullptr ? static_cast<unsigned>(std::max(handler->m_headerReadTimeoutMs, 0)) : 0;
  const unsigned largest = handler != nullptr ? handler->m_largestMessage : 0x400000u;
  ByteSource source(pending, handler, log);
  int result = TTAG_OK;
  // After a failure the remaining steps take only what pending holds.
  const auto next = [&](unsigned char* byte) { return source.Next(timeout, result == TTAG_OK, byte); };
  const auto fail = [&](int code) {
    // Only the first failure is kept, since later steps tend to fail as a consequence of it.
    if (result == TTAG_OK) result = code;
  };
  unsigned char byte = 0;
  // A byte that does not match is consumed all the same.
  if (!next(&byte) || byte != TTAG_SYN) fail(TTAG_FRAME_BAD_SYN);
  if (!next(&byte) || byte != TTAG_MARKER) fail(TTAG_FRAME_BAD_MARKER);
  uint32_t frameLength = 0;
  bool whole = true;
  for (unsigned i = 0; i < 4 && whole; ++i) {
    whole = next(&byte);
    // The lowest byte comes first: 0C 01 00 00 gives 12 + 256 = 268. If a byte is missing, the old
    // one is mixed in, but whole is then false and the number is not used.
    frameLength |= uint32_t{byte} << (8 * i);
  }
  if (!whole) {
    fail(TTAG_FRAME_NO_LENGTH);
  } else {
    // A length above the port's limit is still handed out, so the caller can see what was
    // announced; one that does not fit an int becomes -1.
    if (length != nullptr && result == TTAG_OK) *length = frameLength > INT32_MAX ? -1 : static_cast<int>(frameLength);
    if (frameLength > largest || frameLength > INT32_MAX) fail(TTAG_FRAME_BAD_LENGTH);
  }
  if (!next(&byte) || byte != TTAG_CR) fail(TTAG_FRAME_BAD_CR);
  // A frame too short for a command name must fail before the loop, which would otherwise read
  // beyond its end into whatever follows on the port.
  if (whole && frameLength < TTAG_COMMAND_LENGTH) fail(TTAG_FRAME_NO_COMMAND);
  for (unsigned i = 0; i < TTAG_COMMAND_LENGTH; ++i) {
    if (!next(&byte)) {
      fail(TTAG_FRAME_NO_COMMAND);
      break;
    }
    // After an earlier failure the name bytes still leave pending but are not stored. A timeout
    // within the name leaves the part received so far.
    if (command != nullptr && result == TTAG_OK) command->AppendChar(byte);
  }
  if (result != TTAG_OK) SetTagResultText(resultText, HeaderFailureText(result));
  return result;
}

// Here remaining counts the frame bytes after the command name, including those already in
// pending. Protocol digits and the P are taken off it as they are read.
bool TTAG::ReceiveBody(TSTRING* pending, char* resultText, int remaining) {
  if (pending == nullptr) return false;
  CCommunicationHandler* handler = m_pCommunicationHandler;
  const unsigned timeout = handler != nullptr ? static_cast<unsigned>(std::max(handler->m_dataReadTimeoutMs, 0)) : 0;
  const unsigned largest = handler != nullptr ? handler->m_largestMessage : 0x400000u;
  if (remaining < 0 || static_cast<unsigned>(remaining) > largest) {
    SetTagResultText(resultText, "TTag data too large\r\n");
    return false;
  }
  int protocol = 0;
  {
    // The inner scope matters: the source must release its bytes before pending->size is compared
    // with the target below, or the protocol bytes would count as body.
    ByteSource source(pending, handler, nullptr);
    unsigned digits = 0;
    unsigned char byte = 0;
    for (;;) {
      // The protocol lies inside the frame: running out of it is a bad protocol, not a wait for more.
      if (remaining <= 0) {
        SetTagResultText(resultText, "Bad protocol\r\n");
        return false;
      }
      if (!source.Next(timeout, true, &byte)) {
        SetTagResultText(resultText, "Timeout while waiting for protocol\r\n");
        return false;
      }
      // Also counts the byte that ends the digits, so after the loop remaining covers exactly what
      // follows the P.
      --remaining;
      if (byte < '0' || byte > '9') break;
      if (++digits > kMaxProtocolDigits) {
        SetTagResultText(resultText, "Bad protocol\r\n");
        return false;
      }
      // With at most nine digits the largest value is 999999999, which fits an int.
      protocol = protocol * 10 + (byte - '0');
    }
    if (digits == 0) {
      SetTagResultText(resultText, "Bad protocol\r\n");
      return false;
    }
    if (byte != 'P') {
      SetTagResultText(resultText, "Incorrect protocol parameter name\r\n");
      return false;
    }
  }
  const TTAG_PARAMETER& entry = GetParameter(m_nProtocolIndex);
  // The number is checked against the table's current range, so changing the range of P also
  // changes which protocols are received.
  if (entry.hasRange && (protocol < entry.min || protocol > entry.max)) {
    SetTagResultText(resultText, "Bad protocol\r\n");
    return false;
  }
  // The protocol has left pending by now, so the later parse will not find it in the text; it has
  // to be stored here.
  m_nProtocol = protocol;

  if (TagBlockTransferMode(protocol) >= 0) {
    SetTagResultText(resultText, "Successfully received TTag data");
    // Bytes of the first block may already have been read, so pending goes along as input as well
    // as taking the result.
    const int result = ReceiveTagBodyByBlocks(handler, m_pTransferStatus, m_pCommandHandler, pending, largest);
    if (result == kBlockTransferSuccess) return true;
    SetTagResultText(resultText, ReceiveFailureText(result));
    return false;
  }

  // For a 29-byte body TESTCM3P, separator and 20 data bytes, remaining is 23 on entry and 21
  // here: the separator and the data.
  const auto target = static_cast<unsigned>(remaining);
  if (pending->GetCapacity() < target + 2 && !pending->Resize(target + 2, false)) {
    SetTagResultText(resultText, "TTag data too large\r\n");
    return false;
  }
  if (m_pTransferStatus != nullptr) m_pTransferStatus->SetPosition(0);
  TSTRING piece(std::min(kReceivePiece, target) + 2);
  while (pending->size < target) {
    // Asking for no more than is missing leaves the start of a following message on the port.
    const unsigned want = std::min(kReceivePiece, target - pending->size);
    piece.SetSize(0);
    // A short read is accepted and the loop asks again, so the timeout limits each wait and not
    // the whole body. Only a read without bytes ends it.
    if (handler == nullptr || handler->ReadString(&piece, want, timeout) == 0 || piece.size == 0) {
      char text[TTAG_RESULT_TEXT_SIZE];
      std::snprintf(text, sizeof text, "Timeout while waiting for remaining %u bytes of TTag data\r\n",
                    target - pending->size);
      SetTagResultText(resultText, text);
      return false;
    }
    // Keeps pending from growing past the target should the port deliver more than was asked for.
    const unsigned got = std::min(piece.size, target - pending->size);
    if (m_pTransferStatus != nullptr &&
        !m_pTransferStatus->ReportProgress(static_cast<int>(got), static_cast<int>(target), false))
      return false;
    if (!pending->Append(piece.buffer, got)) return false;
  }
  return true;
}

int TTAG::ReceiveAndLoad(TSTRING* pending, char* resultText, int remaining) {
  TSTRING* target = pending;
  if (target == nullptr) {
    target = m_pPayload;
    if (target == nullptr) return TTAG_NO_PAYLOAD;
    // Without a pending string the payload buffer collects the message itself, and old content
    // would count as received bytes. The load afterwards reduces it to the payload in place.
    target->SetSize(0);
  }
  // If everything is already there the port is not touched, and the protocol is parsed from the
  // text with the other parameters. A negative count goes to ReceiveBody, which refuses it with a
  // text.
  if (remaining < 0 || target->size < static_cast<unsigned>(remaining)) {
    if (!ReceiveBody(target, resultText, remaining)) return TTAG_TRANSFER_FAILED;
  }
  return LoadTaggedImage(target);
}
