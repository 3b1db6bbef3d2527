#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/devsim/bytes.h"

namespace devsim {

class DeviceSimulator;

// How a rule or a personality judged the bytes the device holds.
struct Match {
  enum class Kind {
    No,        // not a request this party understands
    NeedMore,  // the start of one; wait for more bytes
    Yes,       // a whole request: the first `length` bytes
  };
  Kind kind = Kind::No;
  std::size_t length = 0;

  static Match None() { return {}; }
  static Match Wait() { return {Kind::NeedMore, 0}; }
  static Match Request(std::size_t length) { return {Kind::Yes, length}; }
};

// One answer of the device. The status byte position, when the answer has one, lets a fault replace it.
struct Reply {
  Bytes bytes;
  std::optional<std::size_t> statusIndex;
};

// A kind of device (linear scanner, imager, base station, boot loader ...). The simulator hands it the
// received bytes not yet consumed, at the device's line settings, on the device thread.
class Personality {
 public:
  virtual ~Personality() = default;

  virtual std::string Name() const = 0;

  // Judges pending (which starts at the first unconsumed byte). On Match::Yes the request's bytes are
  // consumed and the replies are sent in order, each through the fault injector.
  virtual Match OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) = 0;
};

}  // namespace devsim
