// The facade as the device link's status sink and as the consumer of received data: every status call becomes
// notifications of the registered XEventHandler objects and plain callbacks, and received text, images, decoded data
// and flash-store messages reach the application in the forms of received_data_parser_deliveries.h.
#include <climits>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/received_data_parser_deliveries.h"
#include "devicelink/strings/twstring.h"
#include "devicelink/winutil/win_util.h"

namespace {

// Positions and deltas stay within int instead of wrapping.
int Clamped(long long value) {
  // The sum arrives already widened to long long, so it can be compared before narrowing: a
  // position of INT_MAX - 10 plus a delta of 100 comes out as INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// Resets the counters before notifying, so a new run does not inherit the last position. The
// session is used without a null test; StartTransfer and StartActivity make that test first. The
// name reaches just the handler with the parameters array.
void CDeviceHandler::NotifyBegin(int eventType, TWSTRING* name) {
  m_bProgressActive = true;
  m_nProgressPosition = 0;
  m_nProgressTotal = TRANSFER_TOTAL_UNKNOWN;
  const int type = GetTransferType();
  char16_t empty[1] = {0};
  char16_t* text = name != nullptr && name->buffer != nullptr ? name->buffer : empty;
  m_pDeviceSession->CallProgressCallback(type, eventType, 0, 0, TRANSFER_TOTAL_UNKNOWN);
  m_pDeviceSession->NotifyProgress(type, eventType, 0, 0, TRANSFER_TOTAL_UNKNOWN);
  m_pDeviceSession->NotifyProgressWithParametersArray(type, eventType, 0, 0, TRANSFER_TOTAL_UNKNOWN, text, false,
                                                      nullptr, 0);
}

// BeginRequest comes before the first notification and is matched by EndRequest in EndTransfer,
// after the last one, so the receivers are told of both ends inside the bracket.
void CDeviceHandler::StartTransfer(TWSTRING* name) {
  if (m_pDeviceSession == nullptr) return;
  m_pDeviceSession->BeginRequest();
  NotifyBegin(EVENT_TRANSFER_BEGINS, name);
}

// Announces a start without BeginRequest, so it leaves nothing for EndTransfer's EndRequest to
// match.
void CDeviceHandler::StartActivity(TWSTRING* name) {
  if (m_pDeviceSession == nullptr) return;
  NotifyBegin(EVENT_ACTIVITY_BEGINS, name);
}

// Reports the last position and total as they stand, with delta 0. They are not cleared here; the
// next NotifyBegin does that.
void CDeviceHandler::EndTransfer() {
  m_bProgressActive = true;
  if (m_pDeviceSession == nullptr) return;
  const int type = GetTransferType();
  char16_t empty[1] = {0};
  m_pDeviceSession->CallProgressCallback(type, EVENT_TRANSFER_ENDS, 0, m_nProgressPosition, m_nProgressTotal);
  m_pDeviceSession->NotifyProgress(type, EVENT_TRANSFER_ENDS, 0, m_nProgressPosition, m_nProgressTotal);
  m_pDeviceSession->NotifyProgressWithParametersArray(type, EVENT_TRANSFER_ENDS, 0, m_nProgressPosition,
                                                      m_nProgressTotal, empty, false, nullptr, 0);
  m_pDeviceSession->EndRequest();
}

// Sends the current position to the receivers; callers update the members and check the session
// beforehand. ReportProgress leaves out the plain typed callback and SetPosition includes it. The
// checkOnly flag is visible only to the handler with the parameters array.
void CDeviceHandler::NotifyProgressReport(int delta, bool checkOnly, bool plainCallback) {
  const int type = GetTransferType();
  const auto position = static_cast<unsigned>(m_nProgressPosition);
  const auto total = static_cast<unsigned>(m_nProgressTotal);
  char16_t empty[1] = {0};
  m_pDeviceSession->NotifyProgressWithoutTransferType(position, total);
  m_pDeviceSession->CallProgressWithoutTypeCallback(position, total);
  if (plainCallback) {
    m_pDeviceSession->CallProgressCallback(type, EVENT_PROGRESS, delta, m_nProgressPosition, m_nProgressTotal);
  }
  m_pDeviceSession->NotifyProgress(type, EVENT_PROGRESS, delta, m_nProgressPosition, m_nProgressTotal);
  m_pDeviceSession->NotifyProgressWithParametersArray(type, EVENT_PROGRESS, delta, m_nProgressPosition,
                                                      m_nProgressTotal, empty, checkOnly, nullptr, 0);
}

// Moves the position by delta and tells the running loop whether to go on: false means stop.
// Without a session the messages are still pumped and the abort flag still counts.
bool CDeviceHandler::ReportProgress(int delta, int total, bool checkOnly) {
  m_bProgressActive = true;
  if (m_pDeviceSession != nullptr) {
    m_nProgressPosition = Clamped(static_cast<long long>(m_nProgressPosition) + delta);
    m_nProgressTotal = total;
    NotifyProgressReport(delta, checkOnly, false);
  }
  // Pumped after the notifications and before the flag is read, so an abort raised in either step
  // takes effect in this same call.
  PumpMessagesCheckEscape();
  // Escape or a Cancel button sets the flag; the running loop stops.
  return !IsAbortFlagSet();
}

// Takes an absolute position where ReportProgress takes a step. A total of -1 keeps the known one.
void CDeviceHandler::SetPosition(int position, int total) {
  m_bProgressActive = true;
  if (m_pDeviceSession == nullptr) return;
  if (total != -1) m_nProgressTotal = total;
  // From 40 to 100 the delta is 60. From 100 back to 40 it is 0, although the position does become
  // 40, so receivers that add up deltas never count backwards here.
  const int delta =
      position > m_nProgressPosition ? Clamped(static_cast<long long>(position) - m_nProgressPosition) : 0;
  m_nProgressPosition = position;
  NotifyProgressReport(delta, false, true);
}

void CDeviceHandler::ReportSubPhase(unsigned phase) {
  m_bProgressActive = true;
  if (m_pDeviceSession == nullptr) return;
  // Phases 0 to 3 map to consecutive event codes, so phase 2 gives EVENT_SUB_PHASE_0 + 2. Larger
  // values are sent as event 0.
  const int event = phase <= 3 ? EVENT_SUB_PHASE_0 + static_cast<int>(phase) : 0;
  const int type = GetTransferType();
  m_pDeviceSession->CallProgressCallback(type, event, 0, m_nProgressPosition, m_nProgressTotal);
  m_pDeviceSession->NotifyProgress(type, event, 0, m_nProgressPosition, m_nProgressTotal);
}

// This and the five calls after it notify nobody; they just mark progress as active.
void CDeviceHandler::DataPhaseStarted() {
  m_bProgressActive = true;
}

void CDeviceHandler::DataPhaseEnded() {
  m_bProgressActive = true;
}

void CDeviceHandler::LogReceivedBytes(TSTRING* /*bytes*/) {
  m_bProgressActive = true;
}

void CDeviceHandler::LogMessage(TSTRING* /*text*/) {
  m_bProgressActive = true;
}

void CDeviceHandler::CommandStarted() {
  m_bProgressActive = true;
}

void CDeviceHandler::CommandFinished() {
  m_bProgressActive = true;
}

// --- received data -----------------------------------------------------------------------------------------------

namespace {

// The application's receivers, as registered with the engine.
int ToHandler(int dataType, void* data, int size) {
  return CDeviceHandler::m_pDeviceSession->NotifyReceivedData(dataType, data, size);
}

// Uses the static session without a test, so whoever passes this function on must have checked it.
int ToPlainCallback(int dataType, void* data, int size) {
  return CDeviceHandler::m_pDeviceSession->CallReceivedDataCallback(dataType, data, size);
}

// Keeps the tag processor's result unless the application was reached.
void SetDelivered(int* result, int delivered) {
  // A delivery result of 0 leaves the caller's value alone: 5 stays 5, while a delivery of 2
  // replaces it.
  if (result != nullptr && delivered != 0) *result = delivered;
}

}  // namespace

// The cast gives null both for a null tag and for another tag type, so either one leaves the
// result unchanged.
void CDeviceHandler::ProcessImage(int* result, char* /*message*/, TTAG* tag) {
  auto* image = dynamic_cast<TTAG_IMAGE*>(tag);
  if (image == nullptr || m_pDeviceSession == nullptr || m_pReceivedDataHandler == nullptr) return;
  SetDelivered(result, DeliverReceivedImage(ToHandler, image, m_bParameterBlocks.load(), m_bBitmaps.load()));
}

void CDeviceHandler::ProcessTextMessage(int* result, char* /*message*/, TSTRING* text) {
  if (m_pDeviceSession == nullptr || m_pReceivedDataHandler == nullptr) return;
  SetDelivered(result, DeliverReceivedText(ToHandler, text));
}

// Follows the same guards as ProcessImage, with the decode result type.
void CDeviceHandler::ProcessDecodeResult(int* result, char* /*message*/, TTAG* tag) {
  auto* decoded = dynamic_cast<TTAG_DECODE_RESULT*>(tag);
  if (decoded == nullptr || m_pDeviceSession == nullptr || m_pReceivedDataHandler == nullptr) return;
  SetDelivered(result, DeliverDecodedData(ToHandler, decoded));
}

// Goes to the plain callback, so the registered handler is not consulted. Without a callback the
// receiver stays empty, and the delivery function is still called with it.
void CDeviceHandler::ProcessStoreFlashImage(int* result, char* /*message*/, TTAG* tag) {
  if (m_pDeviceSession == nullptr) return;
  ReceivedDataReceiver receiver;
  if (m_pfnReceivedData != nullptr) receiver = ToPlainCallback;
  SetDelivered(result, DeliverFlashStoreText(receiver, tag));
}
