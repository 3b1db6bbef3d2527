/*
 * Walks through the combinations of the chosen filters on a worker thread, which queues each one
 * to the context's thread and waits until it has run. The flags both sides use live in Shared
 * under one mutex. The cycle object, the worker and each queued closure hold it by shared pointer,
 * so it outlives whichever ends first. A null m_shared means idle: Play creates it and Stop drops
 * it.
 */
#include "imaging/test_cycle.h"

#include <QMetaObject>

#include <algorithm>

// What the cycle thread and the steps it handed over share; a step still queued when its cycle ended finds the cycle
// stopped here and does nothing.
struct CTestCycle::Shared {
  std::mutex mutex;
  std::condition_variable cv;
  bool stop = false;
  bool paused = false;
  // Set before a step is queued and cleared once it has run, so at most one step of a running
  // cycle waits in the queue.
  bool stepPending = false;
  bool held = false;  // the thread waits out a pause
  std::chrono::milliseconds interval{250};
};

int CTestCycle::CollectTests(const ImageSettingAttribute& s) {
  int tests = 0;
  if (s.bDocumentFilter && s.nUltraText > 0) tests |= TEST_DOCUMENT_FILTER;
  if (s.bEdgeSharpen && s.nEdgeSharpen > 0) tests |= TEST_EDGE_SHARPEN;
  if (s.bGammaCorrection && s.dGamma > 0) tests |= TEST_GAMMA;
  if (s.bHistogram && s.bHistogramStretch) tests |= TEST_HISTOGRAM;
  return tests;
}

ImageSettingAttribute CTestCycle::StepAttributes(const ImageSettingAttribute& settings, int step) {
  ImageSettingAttribute a = settings;
  // One bit drives both histogram flags, since CollectTests needs both for that test.
  a.bHistogram = a.bHistogramStretch = (step & TEST_HISTOGRAM) != 0;
  a.bGammaCorrection = (step & TEST_GAMMA) != 0;
  a.bDocumentFilter = (step & TEST_DOCUMENT_FILTER) != 0;
  a.bEdgeSharpen = (step & TEST_EDGE_SHARPEN) != 0;
  return a;
}

std::chrono::milliseconds CTestCycle::StepInterval(int cycleSpeed, std::chrono::milliseconds unit) {
  return std::max(cycleSpeed, 1) * unit;
}

CTestCycle::CTestCycle(QObject* context, std::function<void(int)> step) : m_context(context), m_step(std::move(step)) {}

CTestCycle::~CTestCycle() {
  Stop();
}

CTestCycle::State CTestCycle::GetState() const {
  if (!m_shared) return State::Idle;
  std::lock_guard lock(m_shared->mutex);
  return m_shared->paused ? State::Paused : State::Running;
}

bool CTestCycle::IsHeld() const {
  if (!m_shared) return false;
  std::lock_guard lock(m_shared->mutex);
  return m_shared->held && m_shared->paused;  // resumed: no longer held, even before the thread has woken
}

void CTestCycle::SetInterval(std::chrono::milliseconds interval) {
  m_interval = std::max(interval, std::chrono::milliseconds(1));
  // The value is kept in m_interval even when idle, so the next Play starts with it.
  if (!m_shared) return;
  std::lock_guard lock(m_shared->mutex);
  m_shared->interval = m_interval;
}

bool CTestCycle::Play(int tests) {
  if (m_shared) {
    {
      std::lock_guard lock(m_shared->mutex);
      m_shared->paused = false;
    }
    m_shared->cv.notify_all();
    return true;
  }
  if (tests == 0) return false;
  m_shared = std::make_shared<Shared>();
  m_shared->interval = m_interval;
  // The thread receives copies of the shared pointer and the callback, and no pointer to this
  // object.
  m_thread = std::thread(&CTestCycle::Run, m_shared, tests, m_context, m_step);
  return true;
}

void CTestCycle::Pause() {
  if (!m_shared) return;
  std::lock_guard lock(m_shared->mutex);
  // No wake-up is needed: the thread looks at the flag after its interval.
  m_shared->paused = true;
}

void CTestCycle::Stop() {
  if (!m_shared) return;
  {
    std::lock_guard lock(m_shared->mutex);
    // Set under the mutex, so the thread cannot check the flag, miss the notification and then
    // sleep on.
    m_shared->stop = true;
  }
  m_shared->cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
  m_shared.reset();
}

void CTestCycle::Run(std::shared_ptr<Shared> shared, int tests, QObject* context, std::function<void(int)> step) {
  int k = 0;
  std::unique_lock lock(shared->mutex);
  while (!shared->stop) {
    // True only for subsets of the mask: with tests = 6, k = 0, 2, 4 and 6 pass, while 1 gives 0
    // and is skipped without a wait.
    if ((k & tests) == k) {
      // Wait out the interval, then any pause; a stop ends either wait at once.
      shared->cv.wait_for(lock, shared->interval, [&] { return shared->stop; });
      shared->held = shared->paused;
      shared->cv.wait(lock, [&] { return shared->stop || !shared->paused; });
      shared->held = false;
      if (shared->stop) break;
      // The lock is held until the wait below releases it, so the closure cannot clear the flag
      // too early.
      shared->stepPending = true;
      QMetaObject::invokeMethod(
          context,
          [shared, step, k] {
            {
              std::lock_guard stepLock(shared->mutex);
              if (shared->stop) return;
            }
            // Runs without the lock, as the callback may call Pause or GetState, which take the
            // same mutex.
            step(k);
            {
              std::lock_guard stepLock(shared->mutex);
              shared->stepPending = false;
            }
            shared->cv.notify_all();
          },
          Qt::QueuedConnection);
      shared->cv.wait(lock, [&] { return shared->stop || !shared->stepPending; });
    }
    // Four test bits make 16 combinations, so 15 is followed by 0.
    k = (k + 1) % 16;
  }
}
