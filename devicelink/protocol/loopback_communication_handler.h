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

#include "devicelink/serial/communication_handler.h"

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

class CLoopbackCommunicationHandler final : public CCommunicationHandler {
 public:
  // Sees every write before it goes on the line and may change it.
  using Filter = std::function<void(std::vector<uint8_t>& bytes)>;

  // A scripted end: writes are kept in Written().
  explicit CLoopbackCommunicationHandler(std::vector<std::vector<uint8_t>> answers);
  ~CLoopbackCommunicationHandler() override;

  void SetFilter(Filter filter) { m_filter = std::move(filter); }
  [[nodiscard]] std::vector<uint8_t> Written() const;
  // This end's clock: the steady clock, or the virtual clock of a scripted end (give it to TMODEM::SetClock).
  [[nodiscard]] std::chrono::steady_clock::time_point Now() const;

  // What the block transfer uses.
  int IsOpen() override;
  unsigned Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) override;
  int ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) override;
  int Write(TSTRING* data, int offset, int length, bool waitUntilSent) override;
  int WriteString(TSTRING* data) override;
  int GetOutputQueueCount() override { return 0; }
  int WaitAndPurgeInput(unsigned ms) override;
  int Flush() override { return IsOpen(); }
  void Sleep(unsigned ms) override;
  void StartTimer() override;
  long GetElapsedSeconds() override;

  // The rest of the interface: an always-open line without settings, names or hot-plug events.
  TSTRING* BuildModeString(unsigned, char, int, int, const char16_t*) override { return nullptr; }
  int Open(TSTRING*, bool, bool, bool, bool) override { return IsOpen(); }
  int Close() override { return 1; }
  unsigned ReadAvailable(unsigned char* buffer, unsigned capacity) override { return Read(buffer, capacity, 1); }
  int IsPortAvailable(const char16_t*) override { return 1; }
  int SetPortName(const char16_t*) override { return 1; }
  TSTRING* GetPortName() override { return nullptr; }
  int SetBaudRate(int) override { return 1; }
  int GetBaudRate() override { return 115200; }
  int SetDataBits(int) override { return 1; }
  int GetDataBits() override { return 8; }
  int SetParity(char) override { return 1; }
  char GetParity() override { return 'N'; }
  int SetStopBits(int) override { return 1; }
  int GetStopBits() override { return 1; }
  int GetHandle() override { return -1; }
  void EnumeratePorts() override {}
  int GetPortCount() override { return 0; }
  int GetEnumeratedPortName(char16_t*, size_t, int) override { return 0; }
  int GetEnumeratedDeviceName(char16_t*, size_t, int) override { return 0; }
  int GetMaximumBaudRate(const char16_t*) override { return 115200; }
  int GetBaudRateCount(const char16_t*) override { return 0; }
  int GetBaudRates(const char16_t*, int* count, int*, int) override {
    if (count) *count = 0;
    return 1;
  }
  int SaveFramingAndSet8N1() override { return 1; }
  int RestoreFraming() override { return 1; }
  int SetRTS(int) override { return -1; }
  int GetCTSFlowControl() override { return -1; }
  int OnPortArrival(const char*) override { return 0; }
  int OnPortRemoval(const char*) override { return 0; }
  int OnDeviceNodesChanged() override { return 0; }
  int OnPortRemovePending(const char*) override { return 0; }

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
