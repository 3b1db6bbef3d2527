// Fuzzes the plan of the configuration pages over a settings-table file: the rows, groups and controls it gives and
// where they go. The first byte picks an offline model (options from the file) or an online one (the file's options
// taken as the device's answers); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/config/configure_page_plan.h"
#include "model/device.h"
#include "model/vantor_device_data_file.h"

namespace {

// Sizes from the text's length, so the plan does not need a window system.
class LengthMetrics : public PageMetrics {
 public:
  QSize TextExtent(const QString& text) const override { return {7 * int(std::min<qsizetype>(text.size(), 4096)), 15}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool online = (data[0] & 1) != 0;
  const QByteArrayView contents(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  VantorDeviceDataFile file(QString(), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  (void)file.LoadData(contents);

  Device device;
  device.DetermineNumberOfTables(true);
  device.CreateSettingsFromFile(file);
  if (online) device.GetDeviceName().SetName(QStringLiteral("KD51205600-001"));
  SyncDeviceToFile(device, file);

  const LengthMetrics metrics;
  const ConfigurePagePlanner planner(device, file, metrics, QStringLiteral("Data Formatter Wizard"));
  const std::vector<TreeItem> items = ConfigurePagePlanner::DetermineTreeInfo(file);
  if (items.size() > ConfigurePagePlanner::kMaxTreeItems) std::abort();
  for (const ConfigurePagePlan& page : planner.PlanAll()) {
    if (page.controls.empty() || page.groups.size() > ConfigurePageLayout::kMaxGroups) std::abort();
    const QRect extent(QPoint(0, 0), page.extent);
    for (const PlannedControl& c : page.controls) {
      if (c.row < page.firstRow || c.row >= page.firstRow + page.rowCount) std::abort();
      if (c.settingIndex < 0 || c.settingIndex >= device.m_ObArraySettings.size()) std::abort();
      if (c.geometry.radios.size() > ConfigurePageLayout::kMaxRadioButtons) std::abort();
      if (c.radioOptionIndex.size() != c.geometry.radios.size()) std::abort();
      for (const QRect& r : {c.geometry.rect, c.geometry.labelRect, c.geometry.boxRect}) {
        if (!r.isNull() && !extent.contains(r)) std::abort();
      }
      for (const PlannedRadioButton& radio : c.geometry.radios) {
        if (!c.geometry.rect.contains(radio.rect)) std::abort();
      }
    }
  }
  return 0;
}
