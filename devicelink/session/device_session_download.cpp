// Firmware download: the checks of an image against the device, the device's preparation, the block transfer and
// the wait until the device has stored what it received.
#include "devicelink/session/device_session.h"

bool CDeviceSession::DownloadApplication(const char*, int, char*, int, bool, bool) {
  return false;
}

bool CDeviceSession::DownloadBootCode(const char*, int, char*, int, bool) {
  return false;
}
