// termios2 lives in the kernel's headers, which clash with <termios.h>; this file includes only those.
#include "tests/devsim/line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace devsim {

std::string LineSettings::ToString() const {
  return std::to_string(baud) + "," + std::string(1, parity) + "," + std::to_string(dataBits) + "," +
         std::to_string(stopBits);
}

// Parity and data bits are left out of the comparison, so 9600,E,7,1 against 9600,N,8,1 counts as
// understood, while 9600 against 19200 does not.
bool UnderstandsOnPseudoTerminal(const LineSettings& program, const LineSettings& device) {
  return program.baud == device.baud && program.stopBits == device.stopBits;
}

std::optional<LineSettings> ReadLineSettings(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  LineSettings line;
  // The output rate stands for both directions; a separate input rate is not looked at.
  line.baud = tio.c_ospeed;
  // PARENB is tested first because PARODD and CMSPAR mean nothing without it; CMSPAR then turns
  // odd into mark and even into space.
  if (!(tio.c_cflag & PARENB)) {
    line.parity = 'N';
  } else if (tio.c_cflag & CMSPAR) {
    line.parity = (tio.c_cflag & PARODD) ? 'M' : 'S';
  } else {
    line.parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
  }
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      line.dataBits = 5;
      break;
    case CS6:
      line.dataBits = 6;
      break;
    case CS7:
      line.dataBits = 7;
      break;
    default:
      line.dataBits = 8;
      break;
  }
  line.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  return line;
}

}  // namespace devsim
