#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/devsim/bytes.h"

namespace devsim {

// Everything that crossed the line, in order, with the time it was seen. Thread-safe: the device thread
// appends while tests read.
class ByteLog {
 public:
  enum class Kind {
    Received,  // bytes the program sent at the device's line settings
    Noise,     // bytes the program sent at other settings; the device could not make sense of them
    Sent,      // bytes the device put on the line
    Note,      // an event without bytes (hang-up, discarded input), described by the text
  };
  struct Entry {
    std::chrono::steady_clock::time_point time;
    Kind kind;
    Bytes bytes;
    std::string text;
  };

  void Add(Kind kind, Bytes bytes, std::string text = {});
  void Clear();

  std::vector<Entry> Entries() const;
  // All bytes of one kind, joined in order.
  Bytes Joined(Kind kind) const;
  Bytes Received() const { return Joined(Kind::Received); }
  Bytes Sent() const { return Joined(Kind::Sent); }
  Bytes Noise() const { return Joined(Kind::Noise); }
  bool HasNote(const std::string& text) const;
  // One line per entry with milliseconds since the first; for failure messages.
  std::string Dump() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

}  // namespace devsim
