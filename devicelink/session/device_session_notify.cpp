// Every call from the device link into the application goes through one of these callers. Each one runs between
// the facade's pump events, so that a user-interface thread waiting for a request dispatches its messages exactly
// while the application's handler runs. A handler that throws must not take the worker thread down, nor count as
// done: the failure is logged and the call answers 0. The device link never opens a window for it.
#include <exception>
#include <string>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/session/device_session.h"

namespace {

// Brackets one call into the application. The constructor starts the pump and the destructor stops
// it, so StopPump also runs when the handler returns early or throws. A null pointer makes both
// ends do nothing. Copying is deleted because a second object would stop the pump twice for one
// start.
class PumpScope {
 public:
  explicit PumpScope(TPUMP_EVENTS* events) : m_events(events) {
    if (m_events != nullptr) m_events->StartPump();
  }
  ~PumpScope() {
    if (m_events != nullptr) m_events->StopPump();
  }
  PumpScope(const PumpScope&) = delete;
  PumpScope& operator=(const PumpScope&) = delete;

 private:
  TPUMP_EVENTS* m_events;
};

}  // namespace

// Builds one log line from the call's name and the exception text: "ProcessReceivedData" with
// "boom" gives "Application callback failed: ProcessReceivedData: boom". An empty detail drops the
// second colon as well. The detail must not be null, because its first character is read.
void CDeviceSession::ReportCallbackFailure(const char* what, const char* detail) {
  TSTRING text((std::string("Application callback failed: ") + what + (detail[0] != 0 ? ": " : "") + detail).c_str());
  m_pTransferStatus->LogMessage(&text);
}

// Runs the callable once, on the calling thread, and hands its result through unchanged. The
// callers' lambdas capture by reference, which holds because the call is over before this method
// returns. An answer of 0 is ambiguous: the handler may have returned it, or it may have thrown.
template <typename Call>
int CDeviceSession::CallApplication(const char* what, Call&& call) {
  const char* detail = nullptr;
  // Declared outside the block because detail points into it and is still read after the block has
  // closed.
  std::string message;
  {
    // The inner braces end this scope before the failure is logged, so the pump has already
    // stopped when LogMessage runs. On success the result is computed first, then the pump stops.
    PumpScope pump(m_links.pumpEvents);
    try {
      return call();
    } catch (const std::exception& e) {
      // The text is copied because the exception object is gone once the catch block ends.
      message = e.what();
      detail = message.c_str();
    } catch (...) {
      // An exception of another type has no text to offer; the empty string keeps detail non-null
      // for the report.
      detail = "";
    }
  }
  ReportCallbackFailure(what, detail);
  return 0;
}

int CDeviceSession::NotifyProgress(int transferType, int eventType, int bytesSinceLastUpdate, int totalBytesTransmitted,
                                   int totalBytesToBeSent) {
  // The pointer is read once, so the null test and the call use the same handler even if the
  // member changes in between. With no handler the pump events are not touched.
  XEventHandler* handler = m_pProgressHandler;
  if (handler == nullptr) return 0;
  return CallApplication("UpdateProgress", [&] {
    return handler->UpdateProgress(transferType, eventType, bytesSinceLastUpdate, totalBytesTransmitted,
                                   totalBytesToBeSent);
  });
}

int CDeviceSession::NotifyProgressWithParametersArray(int transferType, int eventType, int bytesSinceLastUpdate,
                                                      int totalBytesTransmitted, int totalBytesToBeSent,
                                                      char16_t* deviceName, bool checkForTerminateConditionOnly,
                                                      void** parametersArray, int numberOfParametersInParametersArray) {
  XEventHandler* handler = m_pProgressWithParametersHandler;
  // Without a handler the answer is 1 here, not 0 as in NotifyProgress, while a handler that
  // throws still answers 0.
  if (handler == nullptr) return 1;
  return CallApplication("UpdateProgressWithParametersArray", [&] {
    return handler->UpdateProgressWithParametersArray(
        transferType, eventType, bytesSinceLastUpdate, totalBytesTransmitted, totalBytesToBeSent, deviceName,
        checkForTerminateConditionOnly, parametersArray, numberOfParametersInParametersArray);
  });
}

int CDeviceSession::NotifyProgressWithoutTransferType(unsigned totalBytesTransmitted, unsigned totalBytesToBeSent) {
  XEventHandler* handler = m_pProgressWithoutTypeHandler;
  if (handler == nullptr) return 0;
  return CallApplication("UpdateProgressWithoutTransferType", [&] {
    return handler->UpdateProgressWithoutTransferType(totalBytesTransmitted, totalBytesToBeSent);
  });
}

int CDeviceSession::NotifyReceivedData(int dataType, void* data, int size) {
  XEventHandler* handler = m_pReceivedDataHandler;
  if (handler == nullptr) return 0;
  return CallApplication("ProcessReceivedData", [&] { return handler->ProcessReceivedData(dataType, data, size); });
}

int CDeviceSession::CallProgressWithoutTypeCallback(unsigned totalBytesTransmitted, unsigned totalBytesToBeSent) {
  const ProgressWithoutTypeCallback fn = m_pfnProgressWithoutType;
  if (fn == nullptr) return 0;
  // The three progress callbacks share this label, so a logged failure does not tell which of them
  // threw.
  return CallApplication("progress callback", [&] { return fn(totalBytesTransmitted, totalBytesToBeSent); });
}

int CDeviceSession::CallProgressCallback(int transferType, int eventType, int bytesSinceLastUpdate,
                                         int totalBytesTransmitted, int totalBytesToBeSent) {
  const ProgressCallback fn = m_pfnProgress;
  if (fn == nullptr) return 0;
  return CallApplication("progress callback", [&] {
    return fn(transferType, eventType, bytesSinceLastUpdate, totalBytesTransmitted, totalBytesToBeSent);
  });
}

int CDeviceSession::CallProgressWithParametersCallback(int transferType, int eventType, int bytesSinceLastUpdate,
                                                       int totalBytesTransmitted, int totalBytesToBeSent,
                                                       char16_t* deviceName, bool checkForTerminateConditionOnly,
                                                       void** parametersArray,
                                                       int numberOfParametersInParametersArray) {
  const ProgressWithParametersCallback fn = m_pfnProgressWithParameters;
  // Answers 1 when nothing is registered, matching NotifyProgressWithParametersArray.
  if (fn == nullptr) return 1;
  return CallApplication("progress callback", [&] {
    return fn(transferType, eventType, bytesSinceLastUpdate, totalBytesTransmitted, totalBytesToBeSent, deviceName,
              checkForTerminateConditionOnly, parametersArray, numberOfParametersInParametersArray);
  });
}

int CDeviceSession::CallReceivedDataCallback(int dataType, void* data, int size) {
  const ReceivedDataCallback fn = m_pfnReceivedData;
  if (fn == nullptr) return 0;
  return CallApplication("received-data callback", [&] { return fn(dataType, data, size); });
}

// Only the outermost request is announced. For Begin, Begin, End, End the count goes 0, 1, 2, 1,
// 0: event 4 is sent by the first call and event 5 by the last. A throwing handler is absorbed in
// CallApplication, so the count is still raised.
void CDeviceSession::BeginRequest() {
  if (m_nRequestNesting == 0) {
    // The parameter is a non-const pointer, so a writable empty string is passed. It lives only
    // for this call.
    char16_t empty[1] = {0};
    NotifyProgressWithParametersArray(0, 4, 0, 0, 0, empty, true, nullptr, 0);
  }
  ++m_nRequestNesting;
}

void CDeviceSession::EndRequest() {
  if (m_nRequestNesting == 1) {
    char16_t empty[1] = {0};
    NotifyProgressWithParametersArray(0, 5, 0, 0, 0, empty, true, nullptr, 0);
  }
  // An EndRequest without a matching BeginRequest sends nothing and leaves the count at 0; a
  // negative count would keep the next BeginRequest from announcing its request.
  if (m_nRequestNesting > 0) --m_nRequestNesting;
}
