// VantorRFBaseDevice: the cordless base station of the newer platform, which keeps up to nine menu tables for
// groups of scanners. The table selector is shown, tables are selected with "CURTBL<n>." (the answer is noted, not
// required), and a station that does not say how many tables it has is taken to have seven.
#pragma once

#include "model/vantor_device.h"

class VantorRFBaseDevice : public VantorDevice {
 public:
  static constexpr unsigned kFallbackTables = 7;

  explicit VantorRFBaseDevice(DeviceLink* link = nullptr) : VantorDevice(link) {}
  [[nodiscard]] const char* ClassName() const override { return "VantorRFBaseDevice"; }

  bool SetCurrentTableIndex(int table, bool offline) override;
  unsigned DetermineNumberOfTables(bool offline) override;
  [[nodiscard]] bool DisplayTableBox() const override { return true; }
};
