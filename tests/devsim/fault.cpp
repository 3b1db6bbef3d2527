/*
 * Keeps a list of armed faults behind a mutex and turns each reply into timed output steps. Shape
 * first picks the faults due for this reply and counts them down under the lock, then works on its
 * own copies without it. Byte edits and drop marks come first, then the cut, then the split into
 * steps.
 */
#include "tests/devsim/fault.h"

#include <algorithm>

namespace devsim {

void FaultInjector::Arm(Fault fault) {
  std::lock_guard lock(m_mutex);
  m_faults.push_back(fault);
}

void FaultInjector::Clear() {
  std::lock_guard lock(m_mutex);
  m_faults.clear();
}

bool FaultInjector::Armed() const {
  std::lock_guard lock(m_mutex);
  return !m_faults.empty();
}

std::vector<OutputStep> FaultInjector::Shape(Reply reply) {
  std::vector<Fault> due;
  {
    std::lock_guard lock(m_mutex);
    for (Fault& f : m_faults) {
      // A fault still skipping uses up one skip for this reply and does nothing else: Skip(2) lets
      // two replies pass and strikes the third.
      if (f.skip > 0) {
        --f.skip;
        continue;
      }
      due.push_back(f);
      // A negative count is left alone, so such a fault stays armed until Clear.
      if (f.answers > 0) --f.answers;
    }
    std::erase_if(m_faults, [](const Fault& f) { return f.skip == 0 && f.answers == 0; });
  }

  Bytes& bytes = reply.bytes;
  std::vector<bool> dropped(bytes.size(), false);
  std::size_t keep = bytes.size();
  bool silent = false;
  bool hangUp = false;
  std::chrono::milliseconds trickle{0};
  for (const Fault& f : due) {
    switch (f.kind) {
      case Fault::Kind::Silence:
        silent = true;
        break;
      case Fault::Kind::DropByte:
        // The byte is marked rather than erased here, so positions named by later faults don't
        // shift.
        if (f.index < bytes.size()) dropped[f.index] = true;
        break;
      case Fault::Kind::CorruptByte:
        if (f.index < bytes.size()) bytes[f.index] ^= f.value;
        break;
      case Fault::Kind::CutAfter:
        keep = std::min(keep, f.index);
        break;
      case Fault::Kind::Trickle:
        trickle = std::max(trickle, f.delay);
        break;
      case Fault::Kind::HangUpAfter:
        keep = std::min(keep, f.index);
        hangUp = true;
        break;
      case Fault::Kind::WrongStatus:
        if (reply.statusIndex && *reply.statusIndex < bytes.size()) bytes[*reply.statusIndex] = f.value;
        break;
    }
  }

  Bytes out;
  if (!silent) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!dropped[i]) out.push_back(bytes[i]);
    }
    // A cut counts the bytes that actually go out.
    if (out.size() > keep) out.resize(keep);
  }

  std::vector<OutputStep> steps;
  if (trickle.count() > 0) {
    for (std::uint8_t b : out) steps.push_back(OutputStep{Bytes{b}, trickle, false});
  } else if (!out.empty()) {
    steps.push_back(OutputStep{std::move(out), {}, false});
  }
  if (hangUp) {
    // With no bytes left to send, an empty step is still needed to carry the hang-up.
    if (steps.empty()) steps.push_back(OutputStep{});
    steps.back().hangUpAfter = true;
  }
  return steps;
}

}  // namespace devsim
