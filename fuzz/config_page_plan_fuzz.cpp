// Fuzzes the plan of the configuration pages over a settings-table file: the rows, groups and controls it gives and
// where they go. Bit 0 of the first byte picks an offline model (options from the file) or an online one (the file's
// options taken as the device's answers). With bit 1 clear the rest is the table file and the device is made from it;
// with bit 1 set the rest is a configuration file, whose device (of any product) meets the table file of the product
// the higher bits pick, as when a file of another product is opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDir>
#include <QFile>

#include "model/config/configure_page_plan.h"
#include "model/dcf/configuration_file_info.h"
#include "model/dcf/device_serializer.h"
#include "model/device.h"
#include "model/vantor_device_data_file.h"

namespace {

// Sizes from the text's length, so the plan does not need a window system.
class LengthMetrics : public PageMetrics {
 public:
  QSize TextExtent(const QString& text) const override { return {7 * int(std::min<qsizetype>(text.size(), 4096)), 15}; }
};

// The products' table files of the data set, read once.
const std::vector<QByteArray>& ProductTables() {
  static const std::vector<QByteArray> tables = [] {
    std::vector<QByteArray> loaded;
    const QDir folder(QStringLiteral(IMVARA_DATA_SET_DIR));
    for (const QString& name : folder.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
      if (name.startsWith(QLatin1String("kd"), Qt::CaseInsensitive)) continue;  // the device list and revision table
      QFile file(folder.filePath(name));
      if (file.open(QIODevice::ReadOnly)) loaded.push_back(file.readAll());
    }
    if (loaded.empty()) std::abort();
    return loaded;
  }();
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool online = (data[0] & 1) != 0;
  const bool fromConfiguration = (data[0] & 2) != 0;
  const QByteArrayView contents(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  VantorDeviceDataFile file(QString(), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));

  std::unique_ptr<Device> read;
  if (fromConfiguration) {
    const std::vector<QByteArray>& tables = ProductTables();
    (void)file.LoadData(tables[(data[0] >> 2) % tables.size()]);
    qsizetype end = 0;
    if (!ConfigurationFileInfo::Deserialize(contents, 0, &end)) return 0;
    read = DeviceSerializer::Deserialize(contents, end, nullptr, nullptr);
    if (!read) return 0;
    read->RebuildTableFormatterLists();
  } else {
    (void)file.LoadData(contents);
    read = std::make_unique<Device>();
    read->DetermineNumberOfTables(true);
    read->CreateSettingsFromFile(file);
  }
  Device& device = *read;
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
