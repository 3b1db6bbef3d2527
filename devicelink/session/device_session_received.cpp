// Received data: the engine's settings reach its parser, and the parser's entry points are the engine's.
#include <utility>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/received_data_parser.h"

// A negative limit becomes 0, so -5 is stored and passed on as 0, and the answer is true either
// way. The parser sends a block once it holds more than the limit: with 10, a run of 18 bytes
// arrives as 11 and 7.
bool CDeviceSession::SetTextBlockLimit(int bytes) {
  m_nTextBlockLimit = bytes < 0 ? 0 : bytes;
  m_pReceivedDataParser->SetTextBlockLimit(m_nTextBlockLimit);
  return true;
}

int CDeviceSession::ProcessReceivedData(TSTRING* input, bool loop) {
  return m_pReceivedDataParser->ProcessReceivedData(input, loop);
}

bool CDeviceSession::ReceiveRawImage(int depth) {
  return m_pReceivedDataParser->ReceiveRawImage(depth);
}

bool CDeviceSession::ReceiveJpegImage() {
  return m_pReceivedDataParser->ReceiveJpegImage();
}

// The engine and the parser each hold this flag, so both are set together. Calls do not nest: one
// StopEscapeMode ends the mode however often it was started.
void CDeviceSession::StartEscapeMode() {
  m_bEscapeMode = true;
  m_pReceivedDataParser->SetEscapeMode(true);
}

void CDeviceSession::StopEscapeMode() {
  m_bEscapeMode = false;
  m_pReceivedDataParser->SetEscapeMode(false);
}

// The engine keeps its own copy so that SetReceivedTextTranslationParameters can send it again.
void CDeviceSession::SetReceivedTextPassThrough(bool on) {
  m_bTextPassThrough = on;
  m_pReceivedDataParser->SetTextPassThrough(on);
}

void CDeviceSession::SetReceivedTextTranslationParameters(bool translateControls, bool controlsAsHex,
                                                          bool backslashStyle, bool translatePrintable,
                                                          bool translateHigh, bool breakAfterCrLf) {
  m_pReceivedDataParser->SetDisplayFlags(translateControls, controlsAsHex, backslashStyle, translatePrintable,
                                         translateHigh, breakAfterCrLf);
  // Sent again after the display flags, so that a pass-through setting given earlier still holds
  // whatever order the two setters are called in.
  m_pReceivedDataParser->SetTextPassThrough(m_bTextPassThrough);
}

bool CDeviceSession::IsReceivedDataParserBusy() const {
  return m_pReceivedDataParser->IsBusy();
}

void CDeviceSession::SetReceivedDataTimeouts(const CReceivedDataParser::Timeouts& timeouts) {
  m_pReceivedDataParser->SetTimeouts(timeouts);
}

void CDeviceSession::SetReceivedDataInterruptCheck(std::function<bool()> check) {
  m_pReceivedDataParser->SetInterruptCheck(std::move(check));
}

// Without a delivery target nothing is called and *result stays as the caller left it, so the
// caller must set it beforehand. The two decode methods below behave alike.
void CDeviceSession::ProcessTextMessage(int* result, char* message, TSTRING* text) {
  if (m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessTextMessage(result, message, text);
}

void CDeviceSession::ProcessDecodeResult(int* result, char* message, TTAG* tag) {
  if (m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessDecodeResult(result, message, tag);
}

void CDeviceSession::ProcessDecodeAck(int* result, char* message, TTAG* tag) {
  if (m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessDecodeAck(result, message, tag);
}
