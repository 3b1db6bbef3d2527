// The facade's lifetime, its reader sessions and the guard every request passes.
#include "devicelink/handler/device_handler.h"

#include <unistd.h>

#include "devicelink/serial/ser_comm.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"

namespace {

// The worker thread of the facade that owns it; null on every other thread.
thread_local const CDeviceHandler* t_pWorkerOf = nullptr;

}  // namespace

// Covers creating the single instance and detaching it for deletion.
std::mutex CDeviceHandler::s_instanceMutex;
CDeviceHandler* CDeviceHandler::s_pInstance = nullptr;
// Shared, non-owning view of the engine. InitializeDeviceSession sets it, the destructor clears
// it, and the instance's m_pOwnedSession owns the object.
CDeviceSession* CDeviceHandler::m_pDeviceSession = nullptr;

CDeviceHandler::CDeviceHandler() = default;

// CloseReaderSession gives 0 while another request holds m_bBusy, so the loop tries again each
// millisecond. The flag is read a second time because a close that ran but failed also gives 0,
// yet leaves the session closed.
CDeviceHandler::~CDeviceHandler() {
  // A request still running on another thread must end before the engine goes.
  while (m_bSessionOpen.load() && CloseReaderSession() == 0 && m_bSessionOpen.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Cleared before the engine is destroyed, so PassesGuard refuses from here on.
  m_pDeviceSession = nullptr;
  m_pOwnedSession.reset();
}

CDeviceHandler* CDeviceHandler::GetInstance() {
  const std::lock_guard<std::mutex> lock(s_instanceMutex);
  if (s_pInstance == nullptr) s_pInstance = new CDeviceHandler();
  return s_pInstance;
}

void CDeviceHandler::CloseInstance() {
  CDeviceHandler* instance = nullptr;
  {
    const std::lock_guard<std::mutex> lock(s_instanceMutex);
    // The worker cannot delete the engine it runs on.
    if (s_pInstance == nullptr || s_pInstance->OnWorkerThread()) return;
    // The pointer is detached under the lock but deleted outside it: the destructor may wait for a
    // running request, and GetInstance should not be blocked meanwhile.
    instance = s_pInstance;
    s_pInstance = nullptr;
  }
  delete instance;
}

// The engine is made on the first call and kept across sessions until the facade is destroyed;
// later calls change nothing and also return 1.
int CDeviceHandler::InitializeDeviceSession() {
  if (m_pOwnedSession == nullptr) {
    DeviceSessionLinks links;
    links.transferStatus = this;
    links.imageDelivery = this;
    links.scriptProcessor = this;
    links.scriptHostCommandProcessor = this;
    links.scriptHostDataProcessor = this;
    links.fileProcessor = this;
    links.codeProcessor = this;
    links.pumpEvents = this;
    m_pOwnedSession = std::make_unique<CDeviceSession>(links);
    m_pDeviceSession = m_pOwnedSession.get();
    // A device that sends without pause must not keep a request or a port loan waiting.
    m_pOwnedSession->SetReceivedDataInterruptCheck([this] { return ParsingShouldYield(); });
  }
  return 1;
}

CCommunicationHandler* CDeviceHandler::GetCommunicationHandler() {
  return m_pOwnedSession != nullptr ? m_pOwnedSession->GetCommunicationHandler() : nullptr;
}

// Reports a loss only in an open session with a worker; without one the answer is false even when
// the port is shut.
bool CDeviceHandler::IsPortLost() const {
  if (!m_bSessionOpen.load() || !m_bThreaded.load() || m_pOwnedSession == nullptr) return false;
  CSerialCommunicationHandler* port = m_pOwnedSession->GetCommunicationHandler();
  return port != nullptr && (!port->Port().IsOpen() || port->Port().IsRemoved());
}

bool CDeviceHandler::OnWorkerThread() const {
  return t_pWorkerOf == this;
}

// Has to run on the worker itself, because the variable it sets is separate for each thread.
void CDeviceHandler::MarkWorkerThread() {
  t_pWorkerOf = this;
}

// Opens the session and, when a port is given, the port too. m_bBusy is claimed by
// compare-and-exchange, so two callers cannot both open a session, and every early exit after the
// claim must give it back.
int CDeviceHandler::OpenReaderSessionAndIdentifyDevice(bool threaded, const char16_t* port, int baud,
                                                       const char* framing, int* openResult, bool identify,
                                                       bool tryAllBaudRates, int* baudOut) {
  bool idle = false;
  if (OnWorkerThread() || !m_bBusy.compare_exchange_strong(idle, true)) {
    if (openResult != nullptr) *openResult = 0;
    return 0;
  }
  if (m_bSessionOpen.load()) {
    m_bBusy.store(false);
    if (openResult != nullptr) *openResult = 0;
    return 0;
  }
  InitializeDeviceSession();
  // The worker is started before the session flag is set, so a failed start leaves the session
  // closed.
  if (threaded && !StartWorker()) {
    m_bBusy.store(false);
    if (openResult != nullptr) *openResult = 0;
    return 0;
  }
  m_bThreaded.store(threaded);
  m_bSessionOpen.store(true);
  // Released before OpenPort, which goes through Request and claims the flag itself; holding it
  // here would get that request refused.
  m_bBusy.store(false);

  int value = 1;
  int result = 1;
  // A port that fails to open does not close the session again: OpenPort can be tried once more,
  // or CloseReaderSession called.
  if (port != nullptr) result = OpenPort(port, baud, framing, &value, identify, tryAllBaudRates, baudOut);
  if (openResult != nullptr) *openResult = value;
  return result;
}

// Opens the session without worker or port first, so the empty framing is never used; the port
// then follows with 8N1.
int CDeviceHandler::OpenReaderSession(const char16_t* port, int baud) {
  if (OpenReaderSessionAndIdentifyDevice(false, nullptr, 0, "", nullptr, false, false, nullptr) == 0) return 0;
  if (port == nullptr) return 1;
  return OpenPort(port, baud);
}

// The return value is 1 or 0, while openResult gets the engine's own code, or the detection's code
// when identify is set. Engine code 2 counts as an open port.
int CDeviceHandler::OpenPort(const char16_t* port, int baud, const char* framing, int* openResult, bool identify,
                             bool tryAllBaudRates, int* baudOut) {
  // Rate 0 means "not known": start at the first rate of the port's list and search from there.
  bool search = tryAllBaudRates;
  if (baud <= 0) {
    int count = 0;
    int rates[16] = {};
    // With rate 0 and no list for the port, the start is 9600.
    baud = CSerComm::GetBaudRates(port, &count, rates, 16) && count > 0 ? rates[0] : 9600;
    search = true;
  }
  const int opened = Request(REQUEST_OPEN_PORT, [&] { return m_pDeviceSession->OpenPort(port, baud, framing); });
  // A refused request gives 0 and so takes this branch as well.
  if (opened != 2 || !identify) {
    if (openResult != nullptr) *openResult = opened;
    return opened == 2 ? 1 : 0;
  }
  int detection = 0;
  const int found = AutoDetectBaudRate(&detection, search, baudOut);
  if (openResult != nullptr) *openResult = detection;
  return found;
}

int CDeviceHandler::OpenPort(const char16_t* port, int baud) {
  return OpenPort(port, baud, "8N1", nullptr, false, false, nullptr);
}

// Closes without going through Request, because m_bBusy has to stay claimed until the worker is
// stopped and the flags are reset. Returns 0 on the worker thread, while a request runs, or with
// no session open.
int CDeviceHandler::CloseReaderSession() {
  bool idle = false;
  if (OnWorkerThread() || !m_bBusy.compare_exchange_strong(idle, true)) return 0;
  if (!m_bSessionOpen.load()) {
    m_bBusy.store(false);
    return 0;
  }
  ClearAbortFlag();
  auto close = [] {
    m_pDeviceSession->ClosePort();
    return 1;
  };
  // Must come before StopWorker: with m_bThreaded still set, Run hands the close to the worker.
  // The session ends even if the result is 0.
  const int result = Run(REQUEST_CLOSE_READER_SESSION, MakeCall(close));
  m_bSessionOpen.store(false);
  if (m_bThreaded.load()) StopWorker();
  m_bThreaded.store(false);
  m_bBusy.store(false);
  return result;
}

bool CDeviceHandler::PassesGuard(int code) const {
  if (m_pDeviceSession == nullptr) return false;
  switch (code) {
    case REQUEST_SET_PROGRESS_CALLBACK:
    case REQUEST_SET_PROGRESS_WITH_PARAMETERS_CALLBACK:
    case REQUEST_PROGRESS_UPDATE_HANDLER:
    case REQUEST_PROGRESS_WITH_PARAMETERS_HANDLER:
    case REQUEST_PROGRESS_WITHOUT_TYPE_HANDLER:
    case REQUEST_RECEIVED_DATA_HANDLER:
      return true;  // handlers are registered once, before the first session
    case REQUEST_PARSE_RECEIVED_DATA:
      // Callers may ask for parsing only in a session without a worker.
      return m_bSessionOpen.load() && !m_bThreaded.load();
    default:
      return m_bSessionOpen.load();
  }
}

// A result of 0 may come from the call itself or from a refusal; refused tells them apart. It
// starts true and turns false only when the call is about to run.
int CDeviceHandler::Request(int code, RequestCall call, bool* refused) {
  if (refused != nullptr) *refused = true;
  if (OnWorkerThread()) {
    // From inside a callback: at once, unless a request is already running here.
    if (m_bWorkerExecuting || !PassesGuard(code)) return 0;
    if (refused != nullptr) *refused = false;
    // A request made from a callback inside this call finds the flag set and is refused, so
    // requests do not nest on the worker.
    m_bWorkerExecuting = true;
    const int result = Execute(code, call);
    m_bWorkerExecuting = false;
    return result;
  }
  bool idle = false;
  // A second caller is turned away at once, not queued. The guard is checked after the claim
  // because closing needs the same flag, so the session cannot end between check and run.
  if (!m_bBusy.compare_exchange_strong(idle, true)) return 0;
  if (!PassesGuard(code)) {
    m_bBusy.store(false);
    return 0;
  }
  if (refused != nullptr) *refused = false;
  // One Escape must not poison every later read.
  ClearAbortFlag();
  const int result = Run(code, call);
  m_bBusy.store(false);
  return result;
}

int CDeviceHandler::Run(int code, RequestCall call) {
  return m_bThreaded.load() ? HandOver(code, call) : Execute(code, call);
}

// Brackets the call with BeginRequest and EndRequest, except when closing the session. Exceptions
// are caught in between so that EndRequest still runs, and the caller sees 0.
int CDeviceHandler::Execute(int code, RequestCall call) {
  if (code != REQUEST_CLOSE_READER_SESSION) m_pDeviceSession->BeginRequest();
  int result = 0;
  try {
    result = call.invoke(call.context);
  } catch (...) {
    result = 0;  // the worker must survive whatever a request throws
  }
  if (code != REQUEST_CLOSE_READER_SESSION) m_pDeviceSession->EndRequest();
  return result;
}

// Goes straight to the port without Request, so it neither claims m_bBusy nor needs an open
// session; -1 means there is no engine or handler yet.
int CDeviceHandler::SetClearRTS(int function) {
  CCommunicationHandler* port = GetCommunicationHandler();
  return port != nullptr ? port->SetRTS(function) : -1;
}

int CDeviceHandler::CheckCTSStatus() {
  CCommunicationHandler* port = GetCommunicationHandler();
  return port != nullptr ? port->GetCTSFlowControl() : -1;
}

// Refused with 0 when no session is open or a request is running; the two options are stored only
// after both checks.
int CDeviceHandler::SetImageDeliveryOptions(bool parameterBlocks, bool bitmaps) {
  if (!m_bSessionOpen.load() || m_bBusy.load()) return 0;
  m_bParameterBlocks.store(parameterBlocks);
  m_bBitmaps.store(bitmaps);
  return 1;
}

int CDeviceHandler::SetSynchronousTransfers(bool /*on*/) {
  // Nothing to store: every transfer runs to its end inside its request.
  return m_bSessionOpen.load() && !m_bBusy.load() ? 1 : 0;
}
