#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/devsim/personality.h"

namespace devsim {

// The device's side of the serial dialogue: its own reading of the request frames and its own reply builder.

constexpr std::uint8_t kSyn = 0x16;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kEnq = 0x05;  // the command is not present in the device
constexpr std::uint8_t kNak = 0x15;  // the value is out of range
constexpr std::uint8_t kRs = 0x1E;   // separates the names of the scanners behind a base station

// The device reads mnemonics and scanner names without regard to the case of the letters a to z.
std::string UpperCase(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);

// One framed request: SYN and a channel letter, then what the channel carries.
struct Request {
  enum class Channel {
    Menu,     // SYN "M" CR [":" address ":"] commands terminator
    NonMenu,  // SYN "N" argument "," [":" address ":"] command CR
    Third,    // SYN "Y" CR commands terminator; never addressed
    Probe,    // SYN "C" CR
    Trigger,  // SYN "T" CR pulls, SYN "U" CR releases the trigger
    Broken,   // a frame cut short by the next SYN: consumed, not answered
  };
  Channel channel = Channel::Broken;
  std::string address;   // the scanner named by the address prefix; empty without one
  std::string body;      // menu and third channel: the commands with their terminator; non-menu: the command
  std::string argument;  // non-menu only
};

// Judges the bytes the device holds. On Match::Yes, *request describes the first `length` bytes.
Match FrameRequest(ByteView pending, Request* request);

// One command of a batch.
struct MenuPart {
  enum class Kind {
    Query,  // tag (or a shorter tag prefix, empty for the whole table) followed by "?", "^", "*" or "$"
    Write,  // six-character tag followed by a value, possibly empty
    Short,  // neither: too short to name a setting
  };
  Kind kind = Kind::Short;
  std::string text;  // as received
  std::string tag;
  char query = 0;
  std::string value;
};

struct MenuBatch {
  std::vector<MenuPart> parts;
  char terminator = '.';
};

// Splits commands joined by ";" and ended by the terminator (the body's last byte).
MenuBatch SplitBatch(std::string_view body);

// Builds an answer: entries (echo, value, status byte) joined by ";", then the request's terminator. The status
// byte before the terminator is marked for the fault injector.
class ReplyBuilder {
 public:
  void Add(std::string_view text, std::optional<std::uint8_t> status);
  Reply Finish(char terminator) const;

 private:
  Bytes m_bytes;
  std::optional<std::size_t> m_lastStatus;
};

}  // namespace devsim
