/*
 * Builds and parses tagged frames and plays a device that answers them. For sending, a body is
 * laid out first and a header with its length put in front. For receiving, the bytes are first
 * judged to be a whole frame or not, and then taken apart by one index that moves from the command
 * name to the payload. The personality does this on the bytes the simulator has pending, then
 * answers and records the frame. A mutex guards the records, which tests read while the device may
 * still be running.
 */
#include "tests/e2e/tag_frame_peer.h"

#include <cstdio>

namespace tag_peer {

namespace {

constexpr std::uint8_t kSyn = 0x16;
constexpr std::uint8_t kMark = 0xFE;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kGs = 0x1D;
constexpr std::size_t kHeader = 7;
constexpr std::size_t kName = 6;

void Put(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Returns -1 for anything that is not a hex digit, which Unescape takes as a malformed value.
int Hex(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// The device's printable form: backslash doubled, quote and everything outside 0x20..0x7E as \HH.
std::string Escape(const std::string& value) {
  std::string out;
  // The unsigned type matters: as a negative char, a byte from 0x80 up would print more than two
  // hex digits.
  for (unsigned char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c > 0x7E || c == '"') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "\\%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Accepts a doubled backslash, \HH and \xHH; any other use of a backslash makes the whole value
// malformed. In \221 the digits 22 give a quote and the 1 is ordinary text again.
std::optional<std::string> Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) ++j;
    if (j + 2 > text.size()) return std::nullopt;
    const int hi = Hex(static_cast<std::uint8_t>(text[j]));
    const int lo = Hex(static_cast<std::uint8_t>(text[j + 1]));
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i = j + 1;
  }
  return out;
}

}  // namespace

// Returns the first match, or null when there is none. The pointer leads into this frame, so it
// ends with the frame or a change to its parameters.
const Parameter* Frame::Find(const std::string& name) const {
  for (const Parameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

Bytes Header(std::uint32_t length) {
  return {kSyn,
          kMark,
          static_cast<std::uint8_t>(length),
          static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 24),
          kCr};
}

// A value stands before its name, as in 0RSPREQ, and nothing separates the parameters: the start
// of the next value ends a name. A name therefore must not contain a digit, a minus sign, a quote
// or GS.
Bytes Body(const Frame& frame) {
  Bytes out;
  Put(out, frame.command);
  Put(out, frame.protocol);
  out.push_back('P');
  for (const Parameter& p : frame.parameters) {
    if (p.isString) {
      out.push_back('"');
      Put(out, Escape(p.value));
      out.push_back('"');
    } else {
      Put(out, p.value);
    }
    Put(out, p.name);
  }
  out.push_back(kGs);
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
}

Bytes Encode(const Frame& frame) {
  const Bytes body = Body(frame);
  Bytes out = Header(static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Refuses as soon as a byte is wrong, but a lone SYN may still become a frame. Bytes behind the
// frame are ignored, and *length is set just for Whole.
Judgement Judge(ByteView bytes, std::size_t* length) {
  if (bytes.empty()) return Judgement::Incomplete;
  if (bytes[0] != kSyn) return Judgement::NotAFrame;
  if (bytes.size() >= 2 && bytes[1] != kMark) return Judgement::NotAFrame;
  if (bytes.size() < kHeader) return Judgement::Incomplete;
  if (bytes[6] != kCr) return Judgement::NotAFrame;
  const std::size_t body = std::size_t{bytes[2]} | (std::size_t{bytes[3]} << 8) | (std::size_t{bytes[4]} << 16) |
                           (std::size_t{bytes[5]} << 24);
  // The size is known to be at least 7 here, so the subtraction cannot wrap: 57 bytes with a body
  // of 50 are whole, 56 are not.
  if (bytes.size() - kHeader < body) return Judgement::Incomplete;
  *length = kHeader + body;
  return Judgement::Whole;
}

std::optional<Frame> Decode(ByteView bytes) {
  std::size_t length = 0;
  // Six name characters, one protocol digit and "P" are the least a body must have before parsing
  // starts.
  if (Judge(bytes, &length) != Judgement::Whole || length < kHeader + kName + 2) return std::nullopt;
  Frame frame;
  std::size_t i = kHeader;
  frame.command.assign(bytes.begin() + kHeader, bytes.begin() + kHeader + kName);
  i += kName;
  while (i < length && IsDigit(bytes[i])) frame.protocol += static_cast<char>(bytes[i++]);
  if (frame.protocol.empty() || i >= length || bytes[i] != 'P') return std::nullopt;
  ++i;
  while (i < length && bytes[i] != kGs) {
    Parameter p;
    if (bytes[i] == '"') {
      // The first quote closes the string, because a quote inside a value travels as \22.
      std::size_t close = i + 1;
      while (close < length && bytes[close] != '"') ++close;
      if (close >= length) return std::nullopt;
      auto value = Unescape(std::string(bytes.begin() + i + 1, bytes.begin() + close));
      if (!value) return std::nullopt;
      p.isString = true;
      p.value = *value;
      i = close + 1;
    } else {
      const std::size_t start = i;
      if (bytes[i] == '-') ++i;
      while (i < length && IsDigit(bytes[i])) ++i;
      // Refuses a parameter that starts with neither a quote nor a number, and a minus sign
      // without digits.
      if (i == start || (i == start + 1 && bytes[start] == '-')) return std::nullopt;
      p.value.assign(bytes.begin() + start, bytes.begin() + i);
    }
    const std::size_t nameStart = i;
    while (i < length && !IsDigit(bytes[i]) && bytes[i] != '-' && bytes[i] != '"' && bytes[i] != kGs) ++i;
    if (i == nameStart) return std::nullopt;
    p.name.assign(bytes.begin() + nameStart, bytes.begin() + i);
    frame.parameters.push_back(std::move(p));
  }
  if (i >= length) return std::nullopt;  // no GS
  // Everything after the first GS outside a string is payload, taken as it is, so it may contain
  // further GS bytes.
  frame.payload.assign(bytes.begin() + i + 1, bytes.begin() + length);
  return frame;
}

devsim::Match TagFramePersonality::OnBytes(ByteView pending, std::vector<devsim::Reply>& replies,
                                           devsim::DeviceSimulator& /*device*/) {
  std::size_t length = 0;
  switch (Judge(pending, &length)) {
    case Judgement::NotAFrame:
      return devsim::Match::None();
    case Judgement::Incomplete:
      return devsim::Match::Wait();
    case Judgement::Whole:
      break;
  }
  std::optional<Frame> frame = Decode(pending.first(length));
  // Held while the answer is made, so the answer function must not call Received() or Malformed()
  // on this object: the mutex is not recursive.
  std::lock_guard lock(m_mutex);
  if (!frame) {
    ++m_malformed;
    // A malformed frame gets no answer but is still taken as a request of its full length, so that
    // what follows it can be judged afresh.
    return devsim::Match::Request(length);
  }
  if (m_answer) {
    Bytes answer = m_answer(*frame);
    if (!answer.empty()) replies.push_back(devsim::Reply{std::move(answer), std::nullopt});
  }
  // Comes after the answer because the move empties the frame.
  m_received.push_back(std::move(*frame));
  return devsim::Match::Request(length);
}

// Returns a copy, which the caller can go through without the lock while further frames come in.
std::vector<Frame> TagFramePersonality::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

int TagFramePersonality::Malformed() const {
  std::lock_guard lock(m_mutex);
  return m_malformed;
}

}  // namespace tag_peer
