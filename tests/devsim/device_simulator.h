#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/devsim/byte_log.h"
#include "tests/devsim/fault.h"
#include "tests/devsim/line_settings.h"
#include "tests/devsim/personality.h"
#include "tests/devsim/pty_pair.h"
#include "tests/devsim/rule.h"

namespace devsim {

// What the device does with received bytes that neither a rule nor the personality takes.
struct UnmatchedPolicy {
  enum class Kind {
    DiscardByte,  // drop the first byte and look at the rest again (resynchronises on the next request)
    DiscardAll,   // drop everything held
    Answer,       // drop everything held and send `answer` (a NAK, say) through the faults
  };
  Kind kind = Kind::DiscardByte;
  Bytes answer;
};

// A serial device on the master side of a pseudo-terminal pair; the program under test opens SlavePath().
//
// The device has its own line settings and understands the program only while the program's side of the
// line has the same rate and stop bits (a pseudo-terminal carries no parity or data bits); bytes sent at
// other settings are logged as noise and ignored, and bytes the device sends meanwhile arrive as noise. Received bytes
// go to the rules first, then to the personality; answers pass the fault injector on their way out. Everything runs on
// the device's own thread, which sleeps in poll() until bytes, a request or a due output wake it.
//
// All public operations are thread-safe. Rule handlers and the personality run on the device thread and
// may call them too, except WaitUntil and Stop.
class DeviceSimulator {
 public:
  explicit DeviceSimulator(LineSettings line = {});
  ~DeviceSimulator();

  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  const std::string& SlavePath() const { return m_pty.SlavePath(); }

  LineSettings Line() const;
  void SetLine(LineSettings line);
  // The settings the program's side of the line has now; empty after a hang-up.
  std::optional<LineSettings> ProgramLine() const;
  // Whether the program's side of the line has hardware (RTS/CTS) flow control on; empty after a hang-up.
  std::optional<bool> ProgramHardwareFlowControl() const;

  void SetPersonality(std::shared_ptr<Personality> personality);
  RuleSet& Rules() { return m_rules; }
  FaultInjector& Faults() { return m_faults; }
  ByteLog& Log() { return m_log; }

  void SetUnmatchedPolicy(UnmatchedPolicy policy);
  // What the device sends back whenever it hears bytes at settings other than its own (nothing by default); it
  // arrives garbled and is not subject to faults. A program searching for the device's rate then learns at once that
  // a wrong rate was not understood, instead of waiting out a timeout that a slow device thread could overrun.
  void SetNoiseAnswer(Bytes answer);
  // Bytes that start a request but stay incomplete this long are dropped; zero (the default) waits forever.
  void SetPartialTimeout(std::chrono::milliseconds timeout);

  // Unsolicited output, such as a scanned bar code; not subject to faults.
  void Push(Bytes bytes);
  // Closes the master, as a cable pulled out. Bytes already sent reach the program first: the kernel
  // would drop what the program has not read yet, which no real line does.
  void HangUp();
  bool IsHungUp() const { return m_hungUp.load(); }

  // Waits until condition() holds, re-checking whenever the device logs something; false on timeout.
  // The condition must not call WaitUntil.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
  bool WaitForReceived(ByteView needle, std::chrono::milliseconds timeout);

  // Ends the device thread; the line stays open. Called by the destructor.
  void Stop();

 private:
  struct Output {
    OutputStep step;
    std::optional<std::chrono::steady_clock::time_point> due;
  };

  void Run();
  void RunLoop();
  void Wake();
  void Notify();
  void TakeRequests();
  void ReadInput(int master);
  void ProcessInput();
  void Enqueue(std::vector<OutputStep> steps);
  void WriteOutput(int master);
  void DrainBeforeHangUp();
  void DoHangUp(const std::string& why);
  void DropInput(const std::string& why);
  bool ProgramMatches(int master) const;

  PtyPair m_pty;
  int m_wakeFd = -1;
  RuleSet m_rules;
  FaultInjector m_faults;
  ByteLog m_log;

  mutable std::mutex m_mutex;  // guards the members below and the closing of the master
  LineSettings m_line;
  std::shared_ptr<Personality> m_personality;
  UnmatchedPolicy m_unmatched;
  Bytes m_noiseAnswer;
  std::chrono::milliseconds m_partialTimeout{0};
  std::deque<Bytes> m_pushes;
  bool m_hangUpRequested = false;

  // Device thread only.
  Bytes m_input;
  std::chrono::steady_clock::time_point m_lastInput;
  std::deque<Output> m_output;
  bool m_slaveClosed = false;

  std::atomic<bool> m_hungUp{false};
  std::atomic<bool> m_stop{false};
  std::mutex m_waitMutex;
  std::condition_variable m_waitCv;
  std::thread m_thread;
};

}  // namespace devsim
