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

  [[nodiscard]] QString GetRequiredHeaderCommandsToPrint() const override;
  void DisableMenuCommandUpdates() override;
  void EnableMenuCommandUpdates() override;

  // Serialised field.
  int m_FirmWareFileSize = 0;
  // The firmware file choice (not serialised); none until the program gives one.
  std::shared_ptr<OpenFileChooser> m_openFileDlg;
};
