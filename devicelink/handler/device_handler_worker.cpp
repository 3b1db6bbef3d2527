// The worker thread of a threaded reader session and the hand-over of requests to it.
//
// One request at a time is handed over: the caller puts its request block in m_pRequest under m_mutex and wakes the
// worker through an eventfd; the worker runs it and marks it done. There is no time limit on either side, so a
// caller can neither miss its turn nor be left waiting. Between requests the worker waits in poll() on the port and
// the eventfd and runs the received-data parser whenever the device sent something, unless the port is lent out. A
// request or a loan that waits ends the parse at the next boundary between received items, so a device that sends
// without pause (preview) cannot keep it waiting.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "devicelink/handler/device_handler.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"

namespace {

// An Escape stops what the parser was reading; once the port has been left alone this long the flag is cleared, so
// that one Escape between requests does not keep every later scan from being read.
constexpr int kAbortRestMs = 50;
// Escape mode reads in short slices, so the parser keeps sending its bursts.
constexpr int kEscapeModeSliceMs = 10;

}  // namespace

bool CDeviceHandler::StartWorker() {
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0) return false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pRequest = nullptr;
    m_nPumpDepth = 0;
    m_bParsing = false;
    m_bWorkerGone = false;
  }
  m_bPortFault = false;
  try {
    m_worker = std::thread([this] { WorkerMain(); });
  } catch (const std::system_error&) {
    close(m_wakeFd);
    m_wakeFd = -1;
    return false;
  }
  return true;
}

void CDeviceHandler::StopWorker() {
  if (m_worker.joinable()) m_worker.join();
  if (m_wakeFd >= 0) close(m_wakeFd);
  m_wakeFd = -1;
}

void CDeviceHandler::WorkerMain() {
  MarkWorkerThread();
  try {
    WorkerLoop();
  } catch (...) {
    // Nothing may escape a thread body; a caller still waiting is answered below.
  }
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bWorkerGone = true;
    if (m_pRequest != nullptr) {
      m_pRequest->result = 0;
      m_pRequest->done = true;
      m_pRequest = nullptr;
    }
    m_bParsing = false;
  }
  m_cv.notify_all();
}

void CDeviceHandler::WorkerLoop() {
  for (;;) {
    RequestBlock* request = nullptr;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      request = std::exchange(m_pRequest, nullptr);
    }
    if (request == nullptr) {
      WaitForWork();
      continue;
    }
    m_bWorkerExecuting = true;
    const int result = Execute(request->code, request->call);
    m_bWorkerExecuting = false;
    m_bPortFault = false;  // the request may have reopened or replaced the port
    const bool last = request->code == REQUEST_CLOSE_READER_SESSION;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      request->result = result;
      request->done = true;
    }
    m_cv.notify_all();
    if (last) return;
  }
}

void CDeviceHandler::WaitForWork() {
  bool lent = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    lent = m_nPortLoans > 0;
  }
  CSerialCommunicationHandler* port = m_pDeviceSession->GetCommunicationHandler();
  const int portFd = m_pDeviceSession->IsPortOpen() ? port->GetHandle() : -1;
  const bool aborted = IsAbortFlagSet();
  const bool escapeMode = m_pDeviceSession->IsEscapeMode();
  const bool watchPort = portFd >= 0 && !lent && !aborted && !m_bPortFault;

  pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {watchPort ? portFd : -1, POLLIN, 0}};
  int timeoutMs = -1;
  if (watchPort && escapeMode) {
    timeoutMs = kEscapeModeSliceMs;
  } else if (portFd >= 0 && !lent && aborted) {
    timeoutMs = kAbortRestMs;
  }
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0) return;  // EINTR: look again
  if (ready == 0 && aborted && !watchPort) ClearAbortFlag();
  if ((fds[0].revents & POLLIN) != 0) DrainWake();
  if (!watchPort) return;
  const short events = fds[1].revents;
  if (escapeMode || (events & POLLIN) != 0) {
    ParseReceivedDataOnWorker();
  } else if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // Let the port see the hang-up; should it still count as open, stop watching it until the next request.
    ParseReceivedDataOnWorker();
    if (m_pDeviceSession->IsPortOpen()) m_bPortFault = true;
  }
}

void CDeviceHandler::ParseReceivedDataOnWorker() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nPortLoans > 0) return;
    m_bParsing = true;
  }
  try {
    m_pDeviceSession->ProcessReceivedData(nullptr, true);
  } catch (...) {
    // A failing handler must not end the session; the bytes it was given are gone.
  }
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bParsing = false;
  }
  m_cv.notify_all();
}

bool CDeviceHandler::ParsingShouldYield() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_bParsing && (m_pRequest != nullptr || m_nPortLoans > 0);
}

void CDeviceHandler::Wake() {
  const uint64_t one = 1;
  if (m_wakeFd >= 0) {
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
  }
}

void CDeviceHandler::DrainWake() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof count);
}

template <typename Done>
void CDeviceHandler::WaitPumping(std::unique_lock<std::mutex>& lock, Done done) {
  const bool pumpThread = IsPumpThread();
  unsigned seenStarts = m_nPumpStarts;
  // A call into the application that began since the last look counts even when it has ended already, so that a
  // short progress report still lets this thread's queue (and an Escape in it) be seen.
  auto pumpWanted = [&] { return pumpThread && (m_nPumpDepth > 0 || m_nPumpStarts != seenStarts); };
  while (!done()) {
    if (pumpWanted()) {
      seenStarts = m_nPumpStarts;
      lock.unlock();
      PumpMessagesCheckEscape();
      lock.lock();
      // The worker may be waiting for this thread's event queue: come back to it after a slice.
      if (m_nPumpDepth > 0) m_cv.wait_for(lock, std::chrono::milliseconds(m_pumpSliceMs.load()), done);
    } else {
      m_cv.wait(lock, [&] { return done() || pumpWanted(); });
    }
  }
}

int CDeviceHandler::HandOver(int code, RequestCall call) {
  RequestBlock block;
  block.code = code;
  block.call = call;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_bWorkerGone) return 0;
  m_pRequest = &block;
  lock.unlock();
  Wake();
  lock.lock();
  WaitPumping(lock, [&] { return block.done; });
  return block.result;
}

void CDeviceHandler::StartPump() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nPumpDepth;
    ++m_nPumpStarts;
  }
  m_cv.notify_all();
}

void CDeviceHandler::StopPump() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nPumpDepth > 0) --m_nPumpDepth;
  }
  m_cv.notify_all();
}

void CDeviceHandler::BorrowPort() {
  std::unique_lock<std::mutex> lock(m_mutex);
  ++m_nPortLoans;
  if (OnWorkerThread()) return;  // the parser may be this very thread's caller
  lock.unlock();
  Wake();
  lock.lock();
  WaitPumping(lock, [&] { return !m_bParsing; });
}

void CDeviceHandler::ReturnPort() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nPortLoans > 0) --m_nPortLoans;
  }
  Wake();
}
