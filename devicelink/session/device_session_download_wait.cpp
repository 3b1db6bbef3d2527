// The wait after an application download until the device has stored the image. The wait reads the line itself:
// acknowledgements are counted here, and only the other bytes reach the received-data parser (activity reports are
// tagged messages), so an acknowledgement can never end up in the parser's text.
#include <algorithm>
#include <cstdint>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/inert_communication_handler.h"
#include "devicelink/serial/deadline.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/received_data_parser.h"
#include "devicelink/winutil/win_util.h"

namespace {

// The port the received-data parser sees during the storage wait: it never has input, so the parser works only on
// the bytes the wait hands it and cannot read (and swallow) an acknowledgement. Writes reach the real port. A
// tagged message is still read from the real port by the tag processor, which takes exactly its frame.
class CHandedBytesOnlyPort final : public CInertCommunicationHandler {
 public:
  explicit CHandedBytesOnlyPort(CCommunicationHandler& port) : m_port(port) {}
  unsigned Read(unsigned char*, unsigned, unsigned) override { return 0; }
  int ReadString(TSTRING* out, unsigned, unsigned) override {
    if (out != nullptr) out->SetSize(0);
    return 1;
  }
  int Write(TSTRING* data, int offset, int length, bool waitUntilSent) override {
    return m_port.Write(data, offset, length, waitUntilSent);
  }
  int WriteString(TSTRING* data) override { return m_port.WriteString(data); }

 private:
  CCommunicationHandler& m_port;
};

class ParserPortSwap {
 public:
  ParserPortSwap(CReceivedDataParser& parser, CCommunicationHandler* during, CCommunicationHandler* after)
      : m_parser(parser), m_after(after) {
    m_parser.SetCommunicationHandler(during);
  }
  ~ParserPortSwap() { m_parser.SetCommunicationHandler(m_after); }
  ParserPortSwap(const ParserPortSwap&) = delete;
  ParserPortSwap& operator=(const ParserPortSwap&) = delete;

 private:
  CReceivedDataParser& m_parser;
  CCommunicationHandler* m_after;
};

}  // namespace

CDeviceSession::StorageWaitResult CDeviceSession::WaitForStorage(int acknowledgements) {
  if (acknowledgements <= 0) return StorageWaitResult::Stored;
  CCommunicationHandler& port = *m_pCommunicationHandler;
  CHandedBytesOnlyPort parserPort(port);
  const ParserPortSwap swap(*m_pReceivedDataParser, &parserPort, &port);
  const uint64_t limitMs = static_cast<uint64_t>(m_nStorageWaitSeconds) * 1000u;
  const unsigned chunkMs = port.m_dataReadTimeoutMs > 0 ? static_cast<unsigned>(port.m_dataReadTimeoutMs) : 0u;
  m_bActivitySeen = false;
  Deadline deadline(limitMs);
  int received = 0;
  while (received < acknowledgements) {
    if (deadline.Expired()) return StorageWaitResult::NotConfirmed;
    if (!m_pTransferStatus->ReportProgress(0, 0, true) || IsAbortFlagSet()) return StorageWaitResult::Cancelled;
    // A device that went away cannot confirm anything; waiting out the limit would only hold the user up.
    if (!IsPortOpen()) return StorageWaitResult::NotConfirmed;
    unsigned char byte = 0;
    const unsigned waitMs = std::min(chunkMs, static_cast<unsigned>(deadline.RemainingMs()));
    if (port.Read(&byte, 1, waitMs) != 1) continue;
    if (byte == static_cast<unsigned char>(DEVICE_ACK)) {
      ++received;
      // The parser never sees this byte; a start sequence it was matching is broken by it all the same.
      m_pReceivedDataParser->BreakOffMatch();
      continue;
    }
    // Anything else may be part of an activity report: the parser sees it, one byte per call.
    TSTRING one(reinterpret_cast<const char*>(&byte), 1u);
    m_pReceivedDataParser->ProcessReceivedData(&one, false);
    if (m_bActivitySeen) {
      m_bActivitySeen = false;
      deadline.Start(limitMs);
    }
  }
  return StorageWaitResult::Stored;
}
