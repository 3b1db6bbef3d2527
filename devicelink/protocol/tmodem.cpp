#include "devicelink/protocol/tmodem.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/tmodem_header.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"

namespace {

constexpr bool kDefaultStreaming = true;
constexpr int kDefaultByteTimeout = 200;
constexpr int kDefaultRetries = 3;
constexpr int kDefaultStartWaitMs = 10000;
constexpr int kDefaultAckWaitMs = 6000;
constexpr int kDefaultFinalWaitMs = 60000;
constexpr int kDefaultPause = 400;
constexpr unsigned kLastErrorCapacity = 160;

}  // namespace

TMODEM::TMODEM(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus,
               TCOMMAND_HANDLER* commandHandler)
    : m_bStreaming(kDefaultStreaming),
      m_nByteTimeout(kDefaultByteTimeout),
      m_nRetries(kDefaultRetries),
      m_nStartWaitMs(kDefaultStartWaitMs),
      m_nExpectedSize(0),
      m_nAckWaitMs(kDefaultAckWaitMs),
      m_nFinalWaitMs(kDefaultFinalWaitMs),
      m_nPause(kDefaultPause),
      m_nSizeLimit(TMODEM_MAX_MESSAGE_SIZE),
      m_pCommunicationHandler(communicationHandler),
      m_pTransferStatus(transferStatus),
      m_pCommandHandler(commandHandler),
      m_pLastError(std::make_unique<TSTRING>(kLastErrorCapacity, true)),
      m_pIo(std::make_unique<TSTRING>(tmodem::kLargeBlock + 8, true)) {}

TMODEM::~TMODEM() = default;

void TMODEM::RestoreDefaults() {
  m_bStreaming = kDefaultStreaming;
  m_nByteTimeout = kDefaultByteTimeout;
  m_nRetries = kDefaultRetries;
  m_nStartWaitMs = kDefaultStartWaitMs;
  m_nAckWaitMs = kDefaultAckWaitMs;
  m_nFinalWaitMs = kDefaultFinalWaitMs;
  m_nPause = kDefaultPause;
}

void TMODEM::SetBaudRate(int baud) {
  if (baud <= 0) {
    m_nByteTimeout = 2000;
    return;
  }
  m_nByteTimeout = std::clamp(23040000 / baud, 200, 2000);
}

int TMODEM::SecondsToMs(int seconds) {
  return static_cast<int>(std::clamp<long long>(1000LL * seconds, 0, INT_MAX));
}

std::chrono::steady_clock::time_point TMODEM::Now() const {
  return m_clock ? m_clock() : m_pCommunicationHandler->Now();
}

void TMODEM::Enter(TMODEM_STATE state) {
  if (m_state != TMODEM_STATE::Failed) m_state = state;
}

int TMODEM::Fail(int result, const char* text) {
  if (text) SetLastError(text);
  m_nResult = result;
  m_state = TMODEM_STATE::Failed;
  return result;
}

void TMODEM::SetLastError(const char* text) {
  m_pLastError->Copy(text);
}

void TMODEM::LogText(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!m_pTransferStatus) return;
  TSTRING message(text, true, false);
  m_pTransferStatus->LogMessage(&message);
}

bool TMODEM::Progress(int delta, int total) {
  return !m_pTransferStatus || m_pTransferStatus->ReportProgress(delta, total, false);
}

unsigned TMODEM::Read(unsigned char* out, unsigned count, unsigned timeoutMs) {
  if (count == 0 || !m_pCommunicationHandler->ReadString(m_pIo.get(), count, timeoutMs)) return 0;
  const unsigned got = std::min<unsigned>(m_pIo->size, count);
  std::memcpy(out, m_pIo->buffer, got);
  return got;
}

int TMODEM::ReadByte(unsigned timeoutMs) {
  unsigned char byte = 0;
  return Read(&byte, 1, timeoutMs) == 1 ? byte : -1;
}

void TMODEM::Write(const void* data, unsigned length) {
  m_pIo->Copy(static_cast<const char*>(data), length);
  m_pCommunicationHandler->WriteString(m_pIo.get());
}

void TMODEM::WriteByte(unsigned char byte) {
  Write(&byte, 1);
}

// Reads and drops input until a read with timeoutMs brings nothing. Bounded in time as well, so that a line that
// never falls silent cannot hold the transfer forever.
void TMODEM::DiscardInput(unsigned timeoutMs) {
  const auto limit = Now() + std::chrono::milliseconds(std::max(m_nAckWaitMs, 1000));
  unsigned char scratch[tmodem::kLargeBlock];
  while (Read(scratch, sizeof scratch, timeoutMs) > 0 && Now() < limit) {
  }
}

void TMODEM::Pause() {
  m_pCommunicationHandler->Sleep(static_cast<unsigned>(std::max(m_nPause, 0)));
}

// ESC, a short wait for whatever the other side says, ESC again: the other side stops for good.
void TMODEM::EndWithEscape() {
  WriteByte(tmodem::ESC);
  ReadByte(static_cast<unsigned>(m_nByteTimeout));
  WriteByte(tmodem::ESC);
}

int TMODEM::WaitForAnswer(int seconds, int total) {
  return WaitForAnswerMs(SecondsToMs(seconds), total);
}

// Measured on a millisecond clock: the port's whole-second timer would let a wait that starts just before a second
// boundary end at once.
int TMODEM::WaitForAnswerMs(int ms, int total) {
  const auto limit = std::chrono::milliseconds(std::max(ms, 0));
  auto start = Now();
  for (;;) {
    // No read runs past the end of the wait, so short waits keep their length.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - (Now() - start)).count();
    const auto readMs = static_cast<unsigned>(std::clamp<long long>(left, 1, std::max(m_nByteTimeout, 1)));
    int byte = -1;
    const bool open = ReadAnswerByte(readMs, byte);
    if (byte == tmodem::ACK) return TMODEM_ANSWER_ACK;
    if (byte == tmodem::NAK) {
      m_pCommunicationHandler->Flush();
      return TMODEM_ANSWER_NAK;
    }
    if (byte == tmodem::ESC) {
      m_pCommunicationHandler->Flush();
      return TMODEM_TERMINATED_BY_PEER;
    }
    // The wait counts from the end of sending.
    if (m_pCommunicationHandler->GetOutputQueueCount() > 0) start = Now();
    if (!Progress(0, total)) {
      Abort();
      return TMODEM_CANCELLED;
    }
    // A closed port (hang-up) will not answer; waiting out the time would only spin.
    if (!open || Now() - start >= limit) return TMODEM_ANSWER_TIMEOUT;
  }
}

// A read that comes back early with nothing (the Escape abort ends every read at once) sleeps out the rest of its
// time, so that a timed wait never turns into a busy loop.
bool TMODEM::ReadAnswerByte(unsigned timeoutMs, int& byte) {
  const auto start = Now();
  byte = -1;
  if (!m_pCommunicationHandler->ReadString(m_pIo.get(), 1, timeoutMs)) return false;
  if (m_pIo->size > 0) {
    byte = static_cast<unsigned char>(m_pIo->buffer[0]);
    if (m_pTransferStatus) m_pTransferStatus->LogReceivedBytes(m_pIo.get());
    return true;
  }
  const auto rest =
      std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(timeoutMs) - (Now() - start));
  if (rest.count() > 0) m_pCommunicationHandler->Sleep(static_cast<unsigned>(rest.count()));
  return true;
}

void TMODEM::Abort() {
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  m_pCommunicationHandler->Flush();
  DiscardInput(static_cast<unsigned>(std::max(m_nPause, 0)));
  ReadByte(static_cast<unsigned>(std::max(m_nPause, 0)));
  EndWithEscape();
}
