/*
 * Picks the header for printed commands and sends the paired menu-update off and on commands.
 */
#include "model/vantor_device.h"

#include "model/device_link.h"

QString VantorDevice::GetRequiredHeaderCommandsToPrint() const {
  // Linear devices get a tilde prefix and end in a period, not a semicolon.
  return GetDeviceName().IsDeviceLinear() ? QStringLiteral("~DEFALT.") : QStringLiteral("DEFALT;");
}

void VantorDevice::DisableMenuCommandUpdates() {
  SendAndForget(QByteArrayLiteral("MNUUPD0!"));
}

void VantorDevice::EnableMenuCommandUpdates() {
  SendAndForget(QByteArrayLiteral("MNUUPD1!"));
}
