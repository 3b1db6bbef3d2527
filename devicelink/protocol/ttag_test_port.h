// Test double for the tag tests: a port whose input is a fixed byte queue (a read that finds too few bytes returns
// what there is, as a timed-out read does, and records the timeout it was given), whose writes are kept, and whose
// writes can be made to fail from the n-th on. Its clock is virtual: a read that comes up short has waited out its
// timeout and a sleep its length, so waits measured on the port's clock end without taking real time. A transfer status
// that records progress and can cancel. A frame builder for hand-made frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/inert_communication_handler.h"
#include "devicelink/strings/tstring.h"

class CTagTestPort final : public CInertCommunicationHandler {
 public:
  explicit CTagTestPort(const std::string& input = {}) { Feed(input); }

  void Feed(const std::string& bytes) { m_input.insert(m_input.end(), bytes.begin(), bytes.end()); }
  [[nodiscard]] const std::string& Written() const { return m_written; }
  [[nodiscard]] std::size_t Unread() const { return m_input.size(); }
  // Writes numbered from 1; this one and every later one fail (0: never).
  void FailWritesFrom(int n) { m_failFrom = n; }
  std::vector<unsigned> readTimeouts;
  int writes = 0;

  int ReadString(TSTRING* out, unsigned count, unsigned timeoutMs) override {
    readTimeouts.push_back(timeoutMs);
    out->SetSize(0);
    unsigned got = 0;
    for (; got < count && !m_input.empty(); ++got) {
      out->AppendChar(m_input.front());
      m_input.pop_front();
    }
    if (got < count) m_now += std::chrono::milliseconds(timeoutMs);
    return 1;
  }
  unsigned Read(unsigned char* buffer, unsigned count, unsigned timeoutMs) override {
    TSTRING s(count + 1);
    ReadString(&s, count, timeoutMs);
    for (unsigned i = 0; i < s.size; ++i) buffer[i] = static_cast<unsigned char>(s.buffer[i]);
    return s.size;
  }
  int Write(TSTRING* data, int offset, int length, bool /*waitUntilSent*/) override {
    ++writes;
    if (m_failFrom != 0 && writes >= m_failFrom) return 0;
    m_written.append(data->buffer + offset, static_cast<std::size_t>(length));
    return 1;
  }
  int WriteString(TSTRING* data) override { return Write(data, 0, static_cast<int>(data->size), false); }
  void Sleep(unsigned ms) override { m_now += std::chrono::milliseconds(ms); }
  int WaitAndPurgeInput(unsigned ms) override {
    Sleep(ms);
    return 1;
  }
  [[nodiscard]] std::chrono::steady_clock::time_point Now() const override { return m_now; }

 private:
  std::deque<char> m_input;
  std::string m_written;
  int m_failFrom = 0;
  std::chrono::steady_clock::time_point m_now{};
};

class CTagTestStatus final : public TTRANSFER_STATUS {
 public:
  // Progress reports numbered from 1; this one answers "stop" (0: never).
  int cancelAt = 0;
  std::vector<int> deltas;
  std::vector<int> positions;

  bool ReportProgress(int delta, int /*total*/, bool /*checkOnly*/) override {
    deltas.push_back(delta);
    return cancelAt == 0 || static_cast<int>(deltas.size()) < cancelAt;
  }
  void SetPosition(int position, int /*total*/) override { positions.push_back(position); }
};

inline std::string Str(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}

inline const std::string kGs(1, '\x1D');

// SYN, 0xFE, the body's length (32 bits, little-endian), CR, then the body.
inline std::string Frame(const std::string& body) {
  const auto n = static_cast<uint32_t>(body.size());
  std::string f = "\x16\xFE";
  for (int i = 0; i < 4; ++i) f += static_cast<char>((n >> (8 * i)) & 0xFF);
  return f + "\r" + body;
}
