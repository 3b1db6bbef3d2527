#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/devsim/personality.h"

namespace devsim {

// A fault the device commits on its next answers. Drop and corrupt positions count from 0 in the answer
// as the device meant it; cut and hang-up counts are bytes that actually go out. Several faults may hit one
// answer.
struct Fault {
  enum class Kind {
    Silence,      // the answer is not sent at all
    DropByte,     // byte `index` is left out
    CorruptByte,  // byte `index` is XORed with `value`
    CutAfter,     // only the first `index` bytes are sent
    Trickle,      // `delay` before every byte
    HangUpAfter,  // `index` bytes are sent, then the device hangs up the line
    WrongStatus,  // the answer's status byte is replaced by `value` (answers that mark one)
  };

  Kind kind = Kind::Silence;
  std::size_t index = 0;
  std::uint8_t value = 0;
  std::chrono::milliseconds delay{0};
  int skip = 0;     // answers that pass untouched before the fault strikes
  int answers = 1;  // answers it strikes; negative: every following answer

  static Fault Silence() { return {Kind::Silence}; }
  static Fault DropByte(std::size_t index) { return {Kind::DropByte, index}; }
  static Fault CorruptByte(std::size_t index, std::uint8_t xorMask = 0xFF) {
    return {Kind::CorruptByte, index, xorMask};
  }
  static Fault CutAfter(std::size_t count) { return {Kind::CutAfter, count}; }
  static Fault Trickle(std::chrono::milliseconds delay) { return {Kind::Trickle, 0, 0, delay}; }
  static Fault HangUpAfter(std::size_t count) { return {Kind::HangUpAfter, count}; }
  static Fault WrongStatus(std::uint8_t status) { return {Kind::WrongStatus, 0, status}; }

  Fault& Skip(int n) {
    skip = n;
    return *this;
  }
  Fault& ForAnswers(int n) {
    answers = n;
    return *this;
  }
  Fault& Always() { return ForAnswers(-1); }
};

// One piece of output: wait `delayBefore`, write `bytes`, then hang up when asked.
struct OutputStep {
  Bytes bytes;
  std::chrono::milliseconds delayBefore{0};
  bool hangUpAfter = false;
};

// Holds the armed faults and turns each answer into the steps that go on the line. Thread-safe.
class FaultInjector {
 public:
  void Arm(Fault fault);
  void Clear();
  bool Armed() const;

  // Consumes the faults due for this answer.
  std::vector<OutputStep> Shape(Reply reply);

 private:
  mutable std::mutex m_mutex;
  std::vector<Fault> m_faults;
};

}  // namespace devsim
