// Test double of the communication handler: an in-memory line between two ends, so the block transfer runs in
// tests without a port. Each end reads what the other wrote. A filter per end can drop or change bytes on their
// way out. A scripted end has no other end: it plays a list of answers, one released per write of the engine (the
// first also by a read before any write), and runs on a virtual clock so reads never block: an empty read lets
// the clock run on by its timeout instead. Fuzzing and single-threaded tests use it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "devicelink/protocol/inert_communication_handler.h"

class CLoopbackCommunicationHandler;

// The shared line: one byte queue per direction.
class CLoopbackLine {
 public:
  CLoopbackLine();

  [[nodiscard]] CLoopbackCommunicationHandler& EndA() { return *m_pA; }
  [[nodiscard]] CLoopbackCommunicationHandler& EndB() { return *m_pB; }

  // Closing the line makes both ends report a closed port, as after a hang-up.
  void HangUp();

 private:
  friend class CLoopbackCommunicationHandler;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<uint8_t> m_toA, m_toB;
  bool m_bHungUp = false;
  std::unique_ptr<CLoopbackCommunicationHandler> m_pA, m_pB;
};

class CLoopbackCommunicationHandler final : public CInertCommunicationHandler {
 public:
  // Sees every write before it goes on the line and may change it.
  using Filter = std::function<void(std::vector<uint8_t>& bytes)>;

  // A scripted end: writes are kept in Written().
  explicit CLoopbackCommunicationHandler(std::vector<std::vector<uint8_t>> answers);
  ~CLoopbackCommunicationHandler() override;

  void SetFilter(Filter filter) { m_filter = std::move(filter); }
  [[nodiscard]] std::vector<uint8_t> Written() const;
  // This end's clock: the steady clock, or the virtual clock of a scripted end (give it to TMODEM::SetClock).
  [[nodiscard]] std::chrono::steady_clock::time_point Now() const override;

  // What the block transfer uses.
  int IsOpen() override;
  unsigned Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) override;
  int ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) override;
  int Write(TSTRING* data, int offset, int length, bool waitUntilSent) override;
  int WriteString(TSTRING* data) override;
  int WaitAndPurgeInput(unsigned ms) override;
  void Sleep(unsigned ms) override;
  void StartTimer() override;
  long GetElapsedSeconds() override;

  // Waits 1 ms for bytes, as a port read of everything queued does.
  unsigned ReadAvailable(unsigned char* buffer, unsigned capacity) override { return Read(buffer, capacity, 1); }

 private:
  friend class CLoopbackLine;
  CLoopbackCommunicationHandler(CLoopbackLine* line, std::deque<uint8_t>* in, std::deque<uint8_t>* out);

  CLoopbackLine* m_pLine = nullptr;
  std::deque<uint8_t>* m_pIn = nullptr;
  std::deque<uint8_t>* m_pOut = nullptr;
  // Queues and script of an end without a line.
  std::deque<uint8_t> m_ownIn, m_ownOut;
  std::vector<std::vector<uint8_t>> m_answers;
  std::size_t m_nextAnswer = 0;
  void ReleaseAnswer();
  bool m_bVirtualClock = false;
  std::chrono::milliseconds m_virtualNow{0};
  std::chrono::steady_clock::time_point m_timerStart;
  Filter m_filter;
  std::vector<uint8_t> m_written;
};
