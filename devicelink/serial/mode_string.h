// Serial line settings as a mode string: "<port>:<baud>,<parity>,<data bits>,<stop bits>", for example
// "/dev/ttyUSB0:115200,N,8,1". The port is everything before the last colon, so paths with colons stay whole.
#pragma once

#include <string>
#include <string_view>

struct ModeSettings {
  std::string port;
  unsigned baud = 0;
  char parity = 'N';  // upper case: N none, O odd, E even, M mark, S space
  int dataBits = 8;   // 5 to 8
  int stopBits = 1;   // 1 or 2
};

enum class ModeStringError {
  kOk,
  kNoColon,      // no colon at all
  kEmptyPort,    // nothing before the colon, or a NUL byte in the port name
  kZeroBaud,     // the baud rate is 0
  kBadBaud,      // the baud rate is not 1 to 9 decimal digits
  kBadParity,    // not one of N O E M S (either case)
  kBadDataBits,  // not a single digit 5 to 8
  kBadStopBits,  // not a single digit 1 or 2
  kBadLayout,    // commas missing or extra characters
};

// Pure parser: checks the whole text and fills out only on kOk.
[[nodiscard]] ModeStringError ParseModeString(std::string_view mode, ModeSettings* out);

// The mode string of the settings; the parity letter is written as given.
[[nodiscard]] std::string FormatModeString(const ModeSettings& settings);
