// An independent tagged-frame peer for end-to-end tests: the device's own framing of tagged messages (SYN 0xFE, a
// 32-bit little-endian length, CR, command name, protocol, parameters, GS, payload), written apart from the engine
// with the standard library only, so that a misunderstanding in the engine cannot hide behind the same one here.
// The personality plugs it into the simulated device: it takes whole frames the program sends and answers them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/devsim/personality.h"

namespace tag_peer {

using devsim::Bytes;
using devsim::ByteView;

struct Parameter {
  std::string name;
  bool isString = false;
  std::string value;  // decimal text, or the string's bytes (unescaped)
};

struct Frame {
  std::string command;
  std::string protocol;  // the digits as sent
  std::vector<Parameter> parameters;
  Bytes payload;

  [[nodiscard]] const Parameter* Find(const std::string& name) const;
};

// The 7-byte header for a body of `length` bytes.
Bytes Header(std::uint32_t length);
// Command name, protocol digits, "P", the parameters, GS and the payload.
Bytes Body(const Frame& frame);
// Header and body.
Bytes Encode(const Frame& frame);

enum class Judgement { NotAFrame, Incomplete, Whole };
// Whether bytes begin with a whole frame; *length is its size when whole.
Judgement Judge(ByteView bytes, std::size_t* length);
// Parses one whole frame; empty when it is malformed.
std::optional<Frame> Decode(ByteView bytes);

// Plays a device that understands tagged frames: records each one and answers with the frame `answer` makes of it
// (no answer when that is empty).
class TagFramePersonality : public devsim::Personality {
 public:
  using Answer = std::function<Bytes(const Frame& received)>;

  explicit TagFramePersonality(Answer answer = {}) : m_answer(std::move(answer)) {}
  std::string Name() const override { return "tagged-frame device"; }
  devsim::Match OnBytes(ByteView pending, std::vector<devsim::Reply>& replies,
                        devsim::DeviceSimulator& device) override;

  std::vector<Frame> Received() const;
  int Malformed() const;

 private:
  Answer m_answer;
  mutable std::mutex m_mutex;
  std::vector<Frame> m_received;
  int m_malformed = 0;
};

}  // namespace tag_peer
