// VantorDevice: devices of the newer platform. Menu updates are bracketed by MNUUPD0!/MNUUPD1! around a write,
// clone bar codes of imagers begin with "DEFALT;", and firmware goes in as a binary image through the device link
// (the firmware choice, download and its progress are overridden where the download is built).
#pragma once

#include <memory>

#include "model/image_device.h"
#include "model/open_file_chooser.h"

class VantorDevice : public ImageDevice {
 public:
  explicit VantorDevice(DeviceLink* link = nullptr) : ImageDevice(link) {}
  [[nodiscard]] const char* ClassName() const override { return "VantorDevice"; }

  // The imaging overloads stay callable beside the firmware overrides below.
  using ImageDevice::FlashFirmWareFile;
  using ImageDevice::SelectFirmWareFile;

  [[nodiscard]] QString GetRequiredHeaderCommandsToPrint() const override;
  void DisableMenuCommandUpdates() override;
  void EnableMenuCommandUpdates() override;

  // The firmware is a binary image downloaded by the device link (vantor_device_firmware.cpp). The file dialog is
  // m_openFileDlg (the program's chooser when none), started in the last firmware folder.
  bool SelectFirmWareFile(QString& resultText, QString& file, int compressionMode, bool& reconnectNeeded,
                          bool waitForSecondAck, bool writeToFlash) override;
  // Reads the file (its size goes to m_FirmWareFileSize) and downloads it compressed; waitForSecondAck waits for the
  // device to store it, writeToFlash writes it to flash. The result text is the device link's; the result is its
  // outcome.
  bool FlashFirmWareFile(QString& resultText, const QString& file, int compressionMode, bool waitForSecondAck,
                         bool writeToFlash) override;
  // Drives the five-step download dialog from the application download's progress (transfer type 1 only); once every
  // byte is sent the bar gives way to "DO NOT POWER CYCLE DEVICE!". Always 1.
  int ReportProgress(int transferType, int eventType, int bytesSinceLast, int bytesSent, int bytesToSend) override;

  // Serialised field.
  int m_FirmWareFileSize = 0;
  // The firmware file choice (not serialised); none until the program gives one.
  std::shared_ptr<OpenFileChooser> m_openFileDlg;
};
