/*
 * Lets a worker thread hand a function to the thread that owns the object and block until it has
 * run there. Run queues the function together with a shared Call record, then waits on the
 * condition variable in State; Shutdown wakes the waiters and Reopen lifts the refusal. The mutex
 * in State guards the shutdown flag and both fields of a Call.
 */
#include "services/ui_invoker.h"

#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

struct UiInvoker::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool shutDown = false;
};

namespace {

// One hand-over: whether it ran and whether its caller has stopped waiting.
struct Call {
  bool done = false;
  bool abandoned = false;
};

}  // namespace

UiInvoker::UiInvoker(QObject* parent) : QObject(parent), m_state(std::make_shared<State>()) {}

UiInvoker::~UiInvoker() {
  Shutdown();
}

bool UiInvoker::Run(std::function<void()> work) {
  if (QThread::currentThread() == thread()) {
    if (IsShutDown()) return false;
    work();
    return true;
  }
  auto call = std::make_shared<Call>();
  {
    const std::lock_guard lock(m_state->mutex);
    if (m_state->shutDown) return false;
  }
  // The queued function holds its own references, so State and Call outlast a caller that has
  // given up.
  std::shared_ptr<State> state = m_state;
  QMetaObject::invokeMethod(
      this,
      [state, call, work = std::move(work)] {
        {
          const std::lock_guard lock(state->mutex);
          if (call->abandoned) return;
        }
        work();
        {
          const std::lock_guard lock(state->mutex);
          call->done = true;
        }
        state->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  // A Shutdown that slips in after the check above is still noticed, because the predicate is
  // tested before sleeping.
  state->cv.wait(lock, [&] { return call->done || state->shutDown; });
  if (call->done) return true;
  call->abandoned = true;
  return false;
}

void UiInvoker::Shutdown() {
  {
    const std::lock_guard lock(m_state->mutex);
    m_state->shutDown = true;
  }
  m_state->cv.notify_all();
}

void UiInvoker::Reopen() {
  const std::lock_guard lock(m_state->mutex);
  m_state->shutDown = false;
}

bool UiInvoker::IsShutDown() const {
  const std::lock_guard lock(m_state->mutex);
  return m_state->shutDown;
}
