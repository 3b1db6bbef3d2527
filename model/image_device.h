// ImageDevice: area imagers. Initialize also asks for the image sensor size; older firmware (revision below 16)
// reads LINPRI as a numeric range that the pages show as a list; firmware compatibility follows the imagers' rule.
#pragma once

#include "model/device.h"

class ImageDevice : public Device {
 public:
  // Below this firmware revision LINPRI answers a numeric range.
  static constexpr quint32 kLinpriListRevision = 16;

  explicit ImageDevice(DeviceLink* link = nullptr) : Device(link) {}
  [[nodiscard]] const char* ClassName() const override { return "ImageDevice"; }

  bool CreateSettingsTable(const VantorDeviceDataFile& tabFile, ProgressReporter* progress) override;
  bool Initialize() override;
  [[nodiscard]] bool IsRevisionCompatible(const DeviceName& other) const override;
  int ReportProgress(int transferType, int eventType, int bytesSinceLast, int bytesSent, int bytesToSend) override;

  // The imagers' forms of the firmware choice and flash that have nothing to do: they succeed at once.
  virtual bool SelectFirmWareFile(QString resultText) {
    (void)resultText;
    return true;
  }
  virtual bool FlashFirmWareFile(QString& resultText, const QString& file, int compressionMode, bool waitForSecondAck,
                                 bool writeToFlash, bool& reconnectNeeded) {
    (void)resultText, (void)file, (void)compressionMode, (void)waitForSecondAck, (void)writeToFlash,
        (void)reconnectNeeded;
    return true;
  }
  using Device::FlashFirmWareFile;
  using Device::SelectFirmWareFile;
};
