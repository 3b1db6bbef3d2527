// Device: the firmware choice and the flash through the boot loader.
#include "model/boot_loader_flasher.h"
#include "model/boot_loader_port.h"
#include "model/device.h"
#include "model/device_link.h"
#include "model/firmware_prompts.h"
#include "model/progress_reporter.h"

// Checks that a device is connected, has the user pick a firmware file, and writes a chosen file
// to the device through the boot loader. Choosing and flashing are separate calls: the load entry
// point ends with the file name in hand, and the caller passes that name to the flash call. The
// boot loader calls each open a port from the link and hand it to a flasher made for that one
// call.
bool Device::OnLoadFirmware(QString& resultText, QString& file, int compressionMode, bool& reconnectNeeded,
                            bool waitForSecondAck, bool writeToFlash) {
  if (!Link().IsDeviceConnected()) {
    resultText = QStringLiteral("No Device Detected. Cancelling Firmware Load.");
    return false;
  }
  return SelectFirmWareFile(resultText, file, compressionMode, reconnectNeeded, waitForSecondAck, writeToFlash);
}

// With no chooser installed, or when nothing is chosen, this returns false with an empty message
// and leaves the file name untouched. The reconnect flag is set to true before the choice, so it
// says nothing about the outcome.
bool Device::SelectFirmWareFile(QString& resultText, QString& file, int, bool& reconnectNeeded, bool, bool) {
  reconnectNeeded = true;
  resultText.clear();
  const auto chooser = FirmwarePrompts::Current().fileChooser;
  const auto chosen =
      chooser ? ChooseFirmwareFile(*chooser, GetStringLiteral(QStringLiteral("CONF_BIN_HEX_FILE")), QString())
              : std::nullopt;
  if (!chosen) return false;
  file = *chosen;
  return true;
}

bool Device::FlashFirmWareFile(QString& resultText, const QString& file, int, bool, bool) {
  return WriteMemory(file, resultText);
}

bool Device::WriteMemory(const QString& file, QString& resultText) {
  const auto port = Link().OpenBootLoaderPort();
  return BootLoaderFlasher(*this, *port).WriteMemory(file, resultText);
}

bool Device::GetWriteCommands(QByteArray& enterCommand, QString& portSetting, QByteArray& resetCommand) {
  const auto port = Link().OpenBootLoaderPort();
  return BootLoaderFlasher(*this, *port).GetWriteCommands(enterCommand, portSetting, resetCommand);
}

bool Device::IsStillConnected() {
  const auto port = Link().OpenBootLoaderPort();
  return BootLoaderFlasher(*this, *port).IsStillConnected();
}
