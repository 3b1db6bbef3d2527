#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace devsim {

// Serial line settings as the device sees them: rate, parity letter (N O E M S), data bits, stop bits.
struct LineSettings {
  std::uint32_t baud = 9600;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;

  bool operator==(const LineSettings&) const = default;
  std::string ToString() const;  // "9600,N,8,1"
};

// Whether a program with these settings understands a device with those. On a pseudo-terminal the kernel
// forces 8 data bits and no parity whatever the program asks for, so only the rate and the stop bits can
// be told apart there.
bool UnderstandsOnPseudoTerminal(const LineSettings& program, const LineSettings& device);

// The settings a terminal (either side of a pseudo-terminal pair) currently has. The rate is read with
// termios2, so rates without a B constant (28800) come back exactly. Empty when the descriptor is no terminal.
std::optional<LineSettings> ReadLineSettings(int fd);

}  // namespace devsim
