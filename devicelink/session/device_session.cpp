#include "devicelink/session/device_session.h"

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/received_data_parser_forwarder.h"

CDeviceSession::CDeviceSession(const DeviceSessionLinks& links)
    : m_links(links), m_pCommunicationHandler(std::make_unique<CSerialCommunicationHandler>()) {
  if (m_links.transferStatus == nullptr) m_pOwnTransferStatus = std::make_unique<TTRANSFER_STATUS>();
  m_pTransferStatus = m_links.transferStatus != nullptr ? m_links.transferStatus : m_pOwnTransferStatus.get();
  m_pTagProcessor = std::make_unique<TTAG_COMMAND_PROCESSOR>(
      m_pCommunicationHandler.get(), m_pTransferStatus, this, this, m_links.scriptProcessor,
      m_links.scriptHostCommandProcessor, m_links.scriptHostDataProcessor, this, m_links.fileProcessor,
      m_links.codeProcessor);
  // Images of the stream readers pass the engine's own image slot, so that a preview streamed as JPEG asks for its
  // next image as a tagged one does; text goes on to the facade unchanged.
  m_pReceivedDataForwarder = std::make_unique<CReceivedDataParserForwarder>(this, m_pTagProcessor.get());
  // The older imager's snapshot is over once its raw image has been read.
  m_pReceivedDataForwarder->SetRawImageEndedCallback([this] { m_bSnapshotArmed = false; });
  m_pReceivedDataParser = std::make_unique<CReceivedDataParser>(m_pCommunicationHandler.get(), m_pTransferStatus,
                                                                m_pReceivedDataForwarder.get());
  m_pReceivedDataParser->SetTextBlockLimit(m_nTextBlockLimit);
}

// The processor refers to the port, so it goes first; the handler closes the port when it goes.
CDeviceSession::~CDeviceSession() {
  m_pReceivedDataParser.reset();
  m_pReceivedDataForwarder.reset();
  m_pTagProcessor.reset();
  m_pCommunicationHandler.reset();
}

int CDeviceSession::OpenPort(const char16_t* port, int baud, const char* framing) {
  if (framing == nullptr || framing[0] == 0) {
    // No framing asked for is the usual 8N1, not whatever the last session used.
    m_nDataBits = 8;
    m_cParity = 'N';
    m_nStopBits = 1;
  } else {
    if (framing[0] == '7' || framing[0] == '8') m_nDataBits = framing[0] - '0';
    if (framing[1] != 0) {
      const char parity =
          static_cast<char>(framing[1] >= 'a' && framing[1] <= 'z' ? framing[1] - 'a' + 'A' : framing[1]);
      if (parity == 'E' || parity == 'M' || parity == 'N' || parity == 'O' || parity == 'S') m_cParity = parity;
      if (framing[2] == '1' || framing[2] == '2') m_nStopBits = framing[2] - '0';
    }
  }
  const std::unique_ptr<TSTRING> mode(m_pCommunicationHandler->BuildModeString(
      baud < 0 ? 0u : static_cast<unsigned>(baud), m_cParity, m_nDataBits, m_nStopBits, port));
  if (mode != nullptr) m_pCommunicationHandler->Open(mode.get(), true, false, false, false);
  return m_pCommunicationHandler->IsOpen() != 0 ? 2 : 1;
}

int CDeviceSession::ClosePort() {
  m_pCommunicationHandler->Close();
  return 1;
}

bool CDeviceSession::IsPortOpen() const {
  return m_pCommunicationHandler->IsOpen() != 0 && !m_pCommunicationHandler->Port().IsRemoved();
}

void CDeviceSession::EnumeratePorts() {
  m_pCommunicationHandler->EnumeratePorts();
}

int CDeviceSession::GetPortCount() {
  return m_pCommunicationHandler->GetPortCount();
}

bool CDeviceSession::GetEnumeratedPortName(char16_t* out, std::size_t capacity, int index) {
  return m_pCommunicationHandler->GetEnumeratedPortName(out, capacity, index) != 0;
}

bool CDeviceSession::GetEnumeratedDeviceName(char16_t* out, std::size_t capacity, int index) {
  return m_pCommunicationHandler->GetEnumeratedDeviceName(out, capacity, index) != 0;
}

int CDeviceSession::GetMaximumBaudRate(const char16_t* port) {
  return m_pCommunicationHandler->GetMaximumBaudRate(port);
}

int CDeviceSession::GetBaudRateCount(const char16_t* port) {
  return m_pCommunicationHandler->GetBaudRateCount(port);
}

bool CDeviceSession::GetBaudRates(const char16_t* port, int* count, int* rates, int capacity) {
  return m_pCommunicationHandler->GetBaudRates(port, count, rates, capacity) != 0;
}
