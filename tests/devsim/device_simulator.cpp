/*
 * Runs a device on the master side of a pseudo-terminal in its own thread. RunLoop polls the line
 * and a wake descriptor; input goes through ReadInput to ProcessInput, where rules and then the
 * personality match requests, and their replies pass the fault shaping into m_output for
 * WriteOutput. Settings and requests from other threads are shared under m_mutex, and Wake ends a
 * poll that must notice them. The input and output queues belong to the device thread and need no
 * lock. Changes are logged before Notify lets waiting tests look.
 */
#include "tests/devsim/device_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;

// While the program has the slave closed the master reports POLLHUP without pause, so the device looks
// again at this interval instead of spinning.
constexpr std::chrono::milliseconds kClosedSlaveRecheck{10};

// Longest wait for the program to read what was sent before a hang-up.
constexpr std::chrono::milliseconds kHangUpDrainLimit{1000};

// What a byte sent at the wrong rate looks like at the other end: never the byte that was meant.
Bytes Garble(Bytes bytes) {
  // XOR with a nonzero constant changes every byte, so 0x06 arrives as 0xA3.
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(b ^ 0xA5);
  return bytes;
}

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  // Rounded up, so a remaining 0.4 ms becomes 1 and not 0, which would make poll() spin until the
  // time is reached.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

DeviceSimulator::DeviceSimulator(LineSettings line) : m_line(line) {
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  // Started last, because the thread polls the wake descriptor at once.
  m_thread = std::thread([this] { Run(); });
}

DeviceSimulator::~DeviceSimulator() {
  // The thread must have ended before its wake descriptor is closed.
  Stop();
  close(m_wakeFd);
}

LineSettings DeviceSimulator::Line() const {
  std::lock_guard lock(m_mutex);
  return m_line;
}

void DeviceSimulator::SetLine(LineSettings line) {
  std::lock_guard lock(m_mutex);
  m_line = line;
}

std::optional<LineSettings> DeviceSimulator::ProgramLine() const {
  std::lock_guard lock(m_mutex);
  // The lock keeps DoHangUp from closing the master between this check and its use.
  if (m_pty.MasterFd() < 0) return std::nullopt;
  return ReadLineSettings(m_pty.MasterFd());
}

std::optional<bool> DeviceSimulator::ProgramHardwareFlowControl() const {
  std::lock_guard lock(m_mutex);
  termios tio{};
  if (m_pty.MasterFd() < 0 || tcgetattr(m_pty.MasterFd(), &tio) != 0) return std::nullopt;
  return (tio.c_cflag & CRTSCTS) != 0;
}

void DeviceSimulator::SetPersonality(std::shared_ptr<Personality> personality) {
  std::lock_guard lock(m_mutex);
  m_personality = std::move(personality);
}

void DeviceSimulator::SetUnmatchedPolicy(UnmatchedPolicy policy) {
  std::lock_guard lock(m_mutex);
  m_unmatched = std::move(policy);
}

void DeviceSimulator::SetNoiseAnswer(Bytes answer) {
  std::lock_guard lock(m_mutex);
  m_noiseAnswer = std::move(answer);
}

void DeviceSimulator::SetPartialTimeout(std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(m_mutex);
    m_partialTimeout = timeout;
  }
  // A poll() already under way still has the old timeout; waking it makes the loop work out a new
  // one.
  Wake();
}

void DeviceSimulator::Push(Bytes bytes) {
  {
    std::lock_guard lock(m_mutex);
    m_pushes.push_back(std::move(bytes));
  }
  Wake();
}

void DeviceSimulator::HangUp() {
  {
    std::lock_guard lock(m_mutex);
    m_hangUpRequested = true;
  }
  Wake();
}

bool DeviceSimulator::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_waitMutex);
  // The condition is tested before the first wait and runs with m_waitMutex held, so it must not
  // call anything that ends in Notify.
  return m_waitCv.wait_for(lock, timeout, condition);
}

bool DeviceSimulator::WaitForReceived(ByteView needle, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return Contains(m_log.Received(), needle); }, timeout);
}

void DeviceSimulator::Stop() {
  // The flag is set before the wake, so the loop sees it when poll() returns. A second call finds
  // nothing to join, which lets the destructor follow an explicit Stop.
  m_stop = true;
  Wake();
  if (m_thread.joinable()) m_thread.join();
}

void DeviceSimulator::Wake() {
  const std::uint64_t one = 1;
  // The result can be ignored: a write refused because the counter is full leaves the descriptor
  // readable, and the thread wakes anyway.
  [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

void DeviceSimulator::Notify() {
  // Taking the lock orders the change before a waiter's next look at its condition.
  { std::lock_guard lock(m_waitMutex); }
  m_waitCv.notify_all();
}

void DeviceSimulator::Run() {
  // An exception leaving the thread function would end the whole process; as a note it shows up in
  // the log instead.
  try {
    RunLoop();
  } catch (const std::exception& e) {
    m_log.Add(ByteLog::Kind::Note, {}, std::string("device thread failed: ") + e.what());
    Notify();
  }
}

void DeviceSimulator::RunLoop() {
  while (!m_stop) {
    TakeRequests();
    // Steps without bytes (a hang-up after nothing) need no writable line.
    while (!m_output.empty() && m_output.front().step.bytes.empty()) {
      // Copied before the pop destroys the step. DoHangUp empties the queue, which also ends this
      // loop.
      const bool hangUp = m_output.front().step.hangUpAfter;
      m_output.pop_front();
      if (hangUp) DoHangUp("hang-up");
    }
    const int master = m_hungUp ? -1 : m_pty.MasterFd();
    const auto now = Clock::now();
    // Negative means wait without limit; shorten then keeps the nearest of the deadlines below.
    int timeout = -1;
    auto shorten = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };

    bool wantWrite = false;
    if (master >= 0 && !m_output.empty()) {
      Output& head = m_output.front();
      // The delay starts when a step reaches the front, not when it is queued, so two steps of 50
      // ms each go out about 100 ms after the first one's start. Once set, the due time survives
      // further rounds.
      if (!head.due) head.due = now + head.step.delayBefore;
      if (*head.due <= now) {
        wantWrite = true;
      } else {
        shorten(MillisecondsUntil(*head.due, now));
      }
    }
    std::chrono::milliseconds partialTimeout;
    {
      std::lock_guard lock(m_mutex);
      partialTimeout = m_partialTimeout;
    }
    if (!m_input.empty() && partialTimeout.count() > 0) {
      shorten(MillisecondsUntil(m_lastInput + partialTimeout, now));
    }

    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
    nfds_t count = 2;
    if (master < 0 || m_slaveClosed) {
      count = 1;
      if (m_slaveClosed) shorten(static_cast<int>(kClosedSlaveRecheck.count()));
    }
    if (poll(fds, count, timeout) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t value;
      // Reading resets the counter, so several wakes are handled in one round by TakeRequests.
      [[maybe_unused]] const ssize_t n = read(m_wakeFd, &value, sizeof value);
    }
    if (count == 2) {
      // Input is tested before the hang-up flag, so bytes the program wrote just before closing
      // are still read.
      if (fds[1].revents & POLLIN) {
        ReadInput(master);
      } else if (fds[1].revents & (POLLHUP | POLLERR)) {
        m_slaveClosed = true;
      }
      if ((fds[1].revents & POLLOUT) && !m_hungUp) WriteOutput(master);
    } else {
      m_slaveClosed = false;  // look at the master again on the next round
    }

    // The time is taken afresh, as input read in this round has moved m_lastInput and earned the
    // request a new period.
    if (!m_input.empty() && partialTimeout.count() > 0 && Clock::now() >= m_lastInput + partialTimeout) {
      DropInput("incomplete request dropped");
    }
  }
}

void DeviceSimulator::TakeRequests() {
  std::deque<Bytes> pushes;
  bool hangUp;
  {
    std::lock_guard lock(m_mutex);
    pushes.swap(m_pushes);
    hangUp = m_hangUpRequested;
    m_hangUpRequested = false;
  }
  // A hang-up goes before pushes collected in the same round, and those are then discarded.
  if (hangUp && !m_hungUp) DoHangUp("hang-up requested");
  if (m_hungUp || pushes.empty()) return;
  // Settings are compared when the bytes are queued, so a later change of rate does not alter what
  // is already waiting.
  const bool matches = ProgramMatches(m_pty.MasterFd());
  for (Bytes& bytes : pushes) {
    m_output.push_back(Output{OutputStep{matches ? std::move(bytes) : Garble(std::move(bytes))}, std::nullopt});
  }
}

bool DeviceSimulator::ProgramMatches(int master) const {
  const std::optional<LineSettings> program = ReadLineSettings(master);
  // Line() locks m_mutex, which is not recursive, so callers must not hold it.
  return program && UnderstandsOnPseudoTerminal(*program, Line());
}

void DeviceSimulator::ReadInput(int master) {
  std::uint8_t buffer[4096];
  const ssize_t n = read(master, buffer, sizeof buffer);
  if (n < 0) {
    if (errno == EIO) m_slaveClosed = true;  // the program closed its side
    return;
  }
  if (n == 0) return;
  // One read may hold part of a request or several of them; m_input gathers the pieces and
  // ProcessInput splits them.
  Bytes bytes(buffer, buffer + n);
  const std::optional<LineSettings> program = ReadLineSettings(master);
  const LineSettings line = Line();
  if (!program || !UnderstandsOnPseudoTerminal(*program, line)) {
    m_log.Add(ByteLog::Kind::Noise, std::move(bytes),
              "program at " + (program ? program->ToString() : std::string("?")) + ", device at " + line.ToString());
    // Noise breaks whatever request was being received.
    if (!m_input.empty()) DropInput("input broken by noise");
    Bytes answer;
    {
      std::lock_guard lock(m_mutex);
      answer = m_noiseAnswer;
    }
    // This answer goes straight to the queue, past the fault shaping that replies go through.
    if (!answer.empty()) m_output.push_back(Output{OutputStep{Garble(std::move(answer))}, std::nullopt});
    Notify();
    return;
  }
  m_log.Add(ByteLog::Kind::Received, bytes);
  m_input.insert(m_input.end(), bytes.begin(), bytes.end());
  m_lastInput = Clock::now();
  ProcessInput();
  Notify();
}

void DeviceSimulator::ProcessInput() {
  while (!m_input.empty() && !m_hungUp) {
    std::vector<Reply> replies;
    Match match = m_rules.Process(m_input, replies, *this);
    if (match.kind == Match::Kind::No) {
      std::shared_ptr<Personality> personality;
      {
        std::lock_guard lock(m_mutex);
        // The copy keeps the personality alive if a test replaces it meanwhile, and OnBytes runs
        // unlocked so that it may call SetLine.
        personality = m_personality;
      }
      if (personality) match = personality->OnBytes(m_input, replies, *this);
    }
    // The input stays as it is and is matched again from its start when more arrives, or dropped
    // after the partial timeout.
    if (match.kind == Match::Kind::NeedMore) return;
    if (match.kind == Match::Kind::Yes) {
      // At least one byte is consumed, so the loop cannot stall, and no more than there are: with
      // 5 pending, a length of 0 becomes 1 and a length of 9 becomes 5.
      const std::size_t length = std::clamp<std::size_t>(match.length, 1, m_input.size());
      m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(length));
      for (Reply& reply : replies) Enqueue(m_faults.Shape(std::move(reply)));
      continue;
    }
    UnmatchedPolicy policy;
    {
      std::lock_guard lock(m_mutex);
      policy = m_unmatched;
    }
    // Dropping one byte lets a request behind stray bytes still match; the other policies give up
    // all pending input.
    if (policy.kind == UnmatchedPolicy::Kind::DiscardByte) {
      m_log.Add(ByteLog::Kind::Note, Bytes{m_input.front()}, "unmatched byte dropped");
      m_input.erase(m_input.begin());
    } else {
      DropInput("unmatched input dropped");
      if (policy.kind == UnmatchedPolicy::Kind::Answer) Enqueue(m_faults.Shape(Reply{policy.answer, std::nullopt}));
    }
  }
}

void DeviceSimulator::Enqueue(std::vector<OutputStep> steps) {
  for (OutputStep& step : steps) m_output.push_back(Output{std::move(step), std::nullopt});
}

void DeviceSimulator::WriteOutput(int master) {
  if (m_output.empty()) return;
  Output& head = m_output.front();
  const ssize_t n = write(master, head.step.bytes.data(), head.step.bytes.size());
  if (n < 0) {
    // The step stays at the front and is tried again in a later round.
    if (errno == EAGAIN || errno == EINTR) return;
    m_log.Add(ByteLog::Kind::Note, head.step.bytes, "write failed: " + std::string(std::strerror(errno)));
    m_output.pop_front();
    Notify();
    return;
  }
  const auto written = static_cast<std::size_t>(n);
  m_log.Add(ByteLog::Kind::Sent, Bytes(head.step.bytes.begin(), head.step.bytes.begin() + n));
  // A short write leaves the rest at the front, already due, so it follows as soon as the line is
  // writable.
  head.step.bytes.erase(head.step.bytes.begin(), head.step.bytes.begin() + n);
  // The hang-up waits for the last byte of the step, however many writes that takes.
  if (written > 0 && head.step.bytes.empty()) {
    const bool hangUp = head.step.hangUpAfter;
    m_output.pop_front();
    if (hangUp) DoHangUp("hang-up");
  }
  Notify();
}

void DeviceSimulator::DrainBeforeHangUp() {
  const int master = m_pty.MasterFd();
  if (master < 0) return;
  // A second handle on the slave shows whether its input is empty; poll() there first moves bytes still
  // in flight into the input.
  const int peer = ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (peer < 0) return;  // the program holds the line exclusively: hang up at once
  const auto deadline = Clock::now() + kHangUpDrainLimit;
  while (!m_stop && Clock::now() < deadline) {
    pollfd p{peer, POLLIN, 0};
    // Ends once the program has read everything; the deadline covers a program that has stopped
    // reading.
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(peer);
}

void DeviceSimulator::DoHangUp(const std::string& why) {
  DrainBeforeHangUp();
  // Flag and note come first: the program may look at them as soon as it sees the line drop.
  m_hungUp = true;
  m_log.Add(ByteLog::Kind::Note, {}, why);
  {
    // Taken only for the close, since DrainBeforeHangUp may wait and must not hold up other
    // threads' calls.
    std::lock_guard lock(m_mutex);
    m_pty.CloseMaster();
  }
  // Replies and fragments from before the hang-up are void, and empty queues stop the loops that
  // called this.
  m_output.clear();
  m_input.clear();
  Notify();
}

void DeviceSimulator::DropInput(const std::string& why) {
  m_log.Add(ByteLog::Kind::Note, std::move(m_input), why);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  m_input.clear();
  Notify();
}

}  // namespace devsim
