/*
 * Sets any numeric rate for both directions through BOTHER, keeping the framing already set.
 */
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetCustomBaud(int fd, unsigned baud) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~CBAUD;
  tio.c_cflag |= BOTHER;
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &tio) == 0;
}
