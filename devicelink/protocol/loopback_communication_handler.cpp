/*
 * Moves bytes between two in-memory ends, or plays scripted answers to a single end. With a line,
 * both ends share its mutex, queues and hang-up flag, and a write wakes a reader waiting in
 * ReadString. Without a line, m_pLine is null, nothing is locked, and time advances only through
 * short reads and Sleep. Writes pass the filter before they reach a queue or the record.
 */
#include "devicelink/protocol/loopback_communication_handler.h"

#include <algorithm>
#include <thread>

#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The queues are crossed: what A writes to m_toB is what B reads. The ends keep raw pointers to
// them, so the line must outlive any use of its ends.
CLoopbackLine::CLoopbackLine()
    : m_pA(new CLoopbackCommunicationHandler(this, &m_toA, &m_toB)),
      m_pB(new CLoopbackCommunicationHandler(this, &m_toB, &m_toA)) {}

void CLoopbackLine::HangUp() {
  std::lock_guard lock(m_mutex);
  m_bHungUp = true;
  m_changed.notify_all();
}

CLoopbackCommunicationHandler::CLoopbackCommunicationHandler(CLoopbackLine* line, std::deque<uint8_t>* in,
                                                             std::deque<uint8_t>* out)
    : m_pLine(line), m_pIn(in), m_pOut(out), m_timerStart(steady_clock::now()) {}

CLoopbackCommunicationHandler::CLoopbackCommunicationHandler(std::vector<std::vector<uint8_t>> answers)
    : m_answers(std::move(answers)), m_bVirtualClock(true) {
  m_pIn = &m_ownIn;
  m_pOut = &m_ownOut;
  // Taken after the virtual clock flag is set, so that timer and clock share one time base.
  m_timerStart = Now();
}

CLoopbackCommunicationHandler::~CLoopbackCommunicationHandler() = default;

steady_clock::time_point CLoopbackCommunicationHandler::Now() const {
  return m_bVirtualClock ? steady_clock::time_point(m_virtualNow) : steady_clock::now();
}

std::vector<uint8_t> CLoopbackCommunicationHandler::Written() const {
  return m_written;
}

void CLoopbackCommunicationHandler::ReleaseAnswer() {
  if (m_nextAnswer >= m_answers.size()) return;
  const auto& answer = m_answers[m_nextAnswer++];
  m_pIn->insert(m_pIn->end(), answer.begin(), answer.end());
}

int CLoopbackCommunicationHandler::IsOpen() {
  if (!m_pLine) return 1;
  std::lock_guard lock(m_pLine->m_mutex);
  return m_pLine->m_bHungUp ? 0 : 1;
}

// Like the serial handler: returns when count bytes are there or the time is up, and stops early once the abort
// flag is set (after at least one poll).
int CLoopbackCommunicationHandler::ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) {
  if (!out) return 0;
  if (out->GetCapacity() < count) out->Resize(count, false);
  count = std::min(count, out->GetCapacity());
  out->SetSize(0);
  std::vector<uint8_t> got;
  if (!m_pLine) {
    // Covers a script in which the device speaks first. Once a write has released an answer, reads
    // release none.
    if (m_nextAnswer == 0) ReleaseAnswer();
    while (got.size() < count && !m_pIn->empty()) {
      got.push_back(m_pIn->front());
      m_pIn->pop_front();
    }
    // A short read costs its whole timeout: 3 bytes wanted, 1 queued and 1000 ms allowed returns 1
    // byte and moves the clock by 1000 ms.
    if (got.size() < count) m_virtualNow += milliseconds(timeoutMs);
  } else {
    std::unique_lock lock(m_pLine->m_mutex);
    // 0 means a closed line; a timeout returns 1 with fewer bytes, so callers must check the size
    // too.
    if (m_pLine->m_bHungUp) return 0;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
      while (got.size() < count && !m_pIn->empty()) {
        got.push_back(m_pIn->front());
        m_pIn->pop_front();
      }
      // Tested after the queue is drained, so timeout 0 still takes waiting bytes, and a hang-up
      // during the wait still delivers what had arrived.
      if (got.size() >= count || m_pLine->m_bHungUp || steady_clock::now() >= deadline) break;
      // Poll in 10 ms slices so that the abort flag is seen as the serial handler sees it.
      m_pLine->m_changed.wait_until(lock, std::min(deadline, steady_clock::now() + milliseconds(10)));
      // The wait gives up the lock, so bytes may have arrived meanwhile; they are taken before the
      // abort ends the read.
      if (IsAbortFlagSet() && got.size() < count) {
        while (got.size() < count && !m_pIn->empty()) {
          got.push_back(m_pIn->front());
          m_pIn->pop_front();
        }
        break;
      }
    }
  }
  out->Copy(reinterpret_cast<const char*>(got.data()), static_cast<unsigned>(got.size()));
  return 1;
}

unsigned CLoopbackCommunicationHandler::Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) {
  TSTRING in(count, true);
  if (!ReadString(&in, count, timeoutMs)) return 0;
  std::copy(in.buffer, in.buffer + in.size, buffer);
  return in.size;
}

int CLoopbackCommunicationHandler::WriteString(TSTRING* data) {
  return data ? Write(data, 0, static_cast<int>(data->size), false) : 0;
}

int CLoopbackCommunicationHandler::Write(TSTRING* data, int offset, int length, bool /*waitUntilSent*/) {
  // Offset and length are known to be non-negative here; adding them as unsigned avoids signed
  // overflow.
  if (!data || offset < 0 || length < 0 || static_cast<unsigned>(offset) + static_cast<unsigned>(length) > data->size)
    return 0;
  const auto* begin = reinterpret_cast<const uint8_t*>(data->buffer) + offset;
  // The filter works on a copy, so the caller's string stays as it was for a resend.
  std::vector<uint8_t> bytes(begin, begin + length);
  if (m_filter) m_filter(bytes);
  if (!m_pLine) {
    m_written.insert(m_written.end(), bytes.begin(), bytes.end());
    // A write that the filter empties releases no answer, which plays a lost block, yet the writer
    // still sees success.
    if (!bytes.empty()) ReleaseAnswer();
    return 1;
  }
  std::lock_guard lock(m_pLine->m_mutex);
  if (m_pLine->m_bHungUp) return 0;
  m_pOut->insert(m_pOut->end(), bytes.begin(), bytes.end());
  m_pLine->m_changed.notify_all();
  return 1;
}

int CLoopbackCommunicationHandler::WaitAndPurgeInput(unsigned ms) {
  // Sleeps before locking, so the other end can write meanwhile; those bytes are purged too.
  Sleep(ms);
  if (!m_pLine) {
    m_pIn->clear();
    return 1;
  }
  std::lock_guard lock(m_pLine->m_mutex);
  m_pIn->clear();
  return m_pLine->m_bHungUp ? 0 : 1;
}

void CLoopbackCommunicationHandler::Sleep(unsigned ms) {
  if (m_bVirtualClock)
    m_virtualNow += milliseconds(ms);
  else
    std::this_thread::sleep_for(milliseconds(ms));
}

void CLoopbackCommunicationHandler::StartTimer() {
  m_timerStart = Now();
}

long CLoopbackCommunicationHandler::GetElapsedSeconds() {
  // Whole seconds, rounded down: 1999 ms counts as 1.
  const auto elapsed = std::chrono::duration_cast<milliseconds>(Now() - m_timerStart);
  return static_cast<long>(elapsed / std::chrono::seconds(1));
}
