/*
 * Gives the end-to-end tests an application side that records each report and data block the
 * facade delivers, and lets a test thread wait for them. Calls arrive on the delivering thread,
 * are stored under one mutex and raise a generation counter, which wakes WaitFor to check its
 * condition again. Hooks run with that mutex free, so they may read the records or block. The
 * queue hands work from a delivering thread to the one that serves it, and the device helpers
 * script replies and read back the traffic.
 */
#include "tests/e2e/facade_e2e_support.h"

#include <future>

#include "devicelink/handler/transfer_codes.h"
#include "tests/devsim/rule.h"

namespace facade_e2e {

void RecordingHandler::SetOnData(std::function<void(int)> hook) {
  std::lock_guard lock(m_mutex);
  m_onData = std::move(hook);
}

void RecordingHandler::SetOnProgress(std::function<void(const ProgressEvent&)> hook) {
  std::lock_guard lock(m_mutex);
  m_onProgress = std::move(hook);
}

int RecordingHandler::UpdateProgress(int type, int event, int delta, int position, int total) {
  std::function<void(const ProgressEvent&)> hook;
  {
    std::lock_guard lock(m_mutex);
    hook = m_onProgress;
    m_progress.push_back({type, event, delta, position, total, false});
    ++m_generation;
  }
  m_cv.notify_all();
  // Runs on a copy taken under the lock, so replacing the hook meanwhile does not disturb this
  // call.
  if (hook) hook({type, event, delta, position, total, false});
  return 1;
}

// Stores the report flagged as having parameters; the progress hook does not run for it.
int RecordingHandler::UpdateProgressWithParametersArray(int type, int event, int delta, int position, int total,
                                                        char16_t*, bool, void**, int) {
  {
    std::lock_guard lock(m_mutex);
    m_progress.push_back({type, event, delta, position, total, true});
    ++m_generation;
  }
  m_cv.notify_all();
  return 1;
}

// Leaves the generation alone, so a waiting WaitFor does not wake for it.
int RecordingHandler::UpdateProgressWithoutTransferType(unsigned, unsigned) {
  return 1;
}

int RecordingHandler::ProcessReceivedData(int type, void* data, int size) {
  std::function<void(int)> hook;
  {
    std::lock_guard lock(m_mutex);
    hook = m_onData;
  }
  // Since recording follows, a test that sees this block knows its hook has returned.
  if (hook) hook(type);
  ReceivedData r;
  r.type = type;
  r.thread = std::this_thread::get_id();
  const auto text = [](const unsigned char* p, int n) {
    return p == nullptr || n <= 0 ? std::string()
                                  : std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
  };
  // The cast needs the exact size; a block of any other size is kept as plain bytes.
  if (type == RECEIVED_DATA_IMAGE_PARAMETERS && size == static_cast<int>(sizeof(IMAGE_PARAMETER_BLOCK))) {
    r.block = *static_cast<const IMAGE_PARAMETER_BLOCK*>(data);
    r.image = text(r.block.m_pImageData, r.block.m_nImageDataSize);
    r.bitmap = text(r.block.m_pBitmap, r.block.m_nBitmapSize);
    r.message = text(r.block.m_pTaggedMessage, r.block.m_nTaggedMessageSize);
  } else {
    r.bytes = text(static_cast<const unsigned char*>(data), size);
  }
  {
    std::lock_guard lock(m_mutex);
    m_data.push_back(std::move(r));
    ++m_generation;
  }
  m_cv.notify_all();
  return 1;
}

bool RecordingHandler::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(m_mutex);
  for (;;) {
    // The condition takes the lock itself; a call recorded meanwhile changes the generation, so none is missed.
    const std::uint64_t seen = m_generation;
    // Conditions call Data() or Text(), which lock this non-recursive mutex.
    lock.unlock();
    const bool met = condition();
    lock.lock();
    if (met) return true;
    // A call recorded right at the deadline still earns one more check; even a zero timeout checks
    // once.
    if (!m_cv.wait_until(lock, deadline, [&] { return m_generation != seen; })) return false;
  }
}

std::vector<ReceivedData> RecordingHandler::Data(int type) const {
  std::lock_guard lock(m_mutex);
  std::vector<ReceivedData> out;
  for (const ReceivedData& r : m_data)
    if (r.type == type) out.push_back(r);
  return out;
}

std::vector<ProgressEvent> RecordingHandler::Progress(int type) const {
  std::lock_guard lock(m_mutex);
  std::vector<ProgressEvent> out;
  for (const ProgressEvent& p : m_progress)
    if (p.type == type) out.push_back(p);
  return out;
}

std::string RecordingHandler::Text() const {
  std::string out;
  for (const ReceivedData& r : Data(RECEIVED_DATA_TEXT)) out += r.bytes;
  return out;
}

void RecordingHandler::Clear() {
  std::lock_guard lock(m_mutex);
  m_data.clear();
  m_progress.clear();
}

void UiQueue::Serve() {
  std::deque<std::function<void()>> items;
  {
    std::lock_guard lock(m_mutex);
    // Swapping lets items run unlocked; work they post waits for the next Serve.
    items.swap(m_items);
  }
  for (auto& item : items) item();
}

bool UiQueue::RunAndWait(std::function<void()> work, std::chrono::milliseconds timeout) {
  // Shared because std::function needs a copyable callable, and because the item may run after a
  // timed-out caller has left.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  {
    std::lock_guard lock(m_mutex);
    m_items.push_back([work = std::move(work), done] {
      work();
      done->set_value();
    });
  }
  return ran.wait_for(timeout) == std::future_status::ready;
}

std::string Device::Received(const std::string& tail) {
  // On a timeout the log is returned as it stands, so the test's comparison shows what did arrive.
  sim.WaitForReceived(devsim::ToBytes(tail), std::chrono::milliseconds(kAnswerTimeoutMs));
  const devsim::Bytes bytes = sim.Log().Received();
  return std::string(bytes.begin(), bytes.end());
}

void Device::Answer(const std::string& command, const std::string& reply) {
  sim.Rules().Add(devsim::Rule::Exact(kMenu + command).Answer(reply).Times(1));
}

}  // namespace facade_e2e
