// Helpers shared by the block-transfer tests: a recording progress sink and short protocol timeouts.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/tmodem.h"
#include "devicelink/strings/tstring.h"

class CRecordingTransferStatus : public TTRANSFER_STATUS {
 public:
  using TTRANSFER_STATUS::ReportProgress;
  using TTRANSFER_STATUS::SetPosition;

  bool ReportProgress(int delta, int total, bool /*checkOnly*/) override {
    ++m_reports;
    std::lock_guard lock(m_mutex);
    m_progress += delta;
    m_total = total;
    if (m_cancelAfter >= 0 && m_progress >= m_cancelAfter) return false;
    return !m_cancel;
  }
  void LogMessage(TSTRING* text) override {
    std::lock_guard lock(m_mutex);
    m_log.append(text->buffer, text->size);
  }
  void SetPosition(int position, int /*total*/) override {
    std::lock_guard lock(m_mutex);
    m_position = position;
  }
  void DataPhaseStarted() override { ++m_phasesStarted; }
  void DataPhaseEnded() override { ++m_phasesEnded; }

  std::string Log() {
    std::lock_guard lock(m_mutex);
    return m_log;
  }
  long long Progress() {
    std::lock_guard lock(m_mutex);
    return m_progress;
  }

  std::atomic<bool> m_cancel{false};
  long long m_cancelAfter = -1;  // cancel once this many bytes were reported
  std::atomic<int> m_phasesStarted{0}, m_phasesEnded{0};
  std::atomic<int> m_reports{0};  // calls of ReportProgress

 private:
  std::mutex m_mutex;
  std::string m_log;
  long long m_progress = 0;
  int m_total = 0;
  int m_position = -1;
};

// Waits far shorter than a device's, yet long enough for a thread that a loaded machine (many sanitizer builds on
// few cores) leaves unscheduled for a good while. A transfer that goes right waits none of them out; only tests of
// lost or damaged bytes do. The start wait ends at the first 'C', so it can be long.
inline void UseShortTimeouts(TMODEM& modem, int byteTimeoutMs = 400, int ackWaitMs = 2000) {
  modem.SetByteTimeout(byteTimeoutMs);
  modem.SetAckWaitMs(ackWaitMs);
  modem.SetStartWaitMs(30000);
  modem.SetFinalWaitMs(ackWaitMs);
  modem.SetPause(20);
}

inline std::string LastError(const TMODEM& modem) {
  const TSTRING* text = modem.GetLastError();
  return std::string(text->buffer, text->size);
}

inline std::vector<uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}
