// A time limit on the steady clock, shared by every timed wait of the serial port.
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  Deadline() = default;
  explicit Deadline(uint64_t ms) { Start(ms); }

  void Start(uint64_t ms) { m_end = Clock::now() + std::chrono::milliseconds(ms); }

  [[nodiscard]] bool Expired() const { return Clock::now() >= m_end; }

  // Milliseconds left, rounded up so that a poll does not wake just before the end; 0 once expired. Capped to fit a
  // poll() timeout.
  [[nodiscard]] int RemainingMs() const {
    const auto left = m_end - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  }

 private:
  Clock::time_point m_end = Clock::now();
};
