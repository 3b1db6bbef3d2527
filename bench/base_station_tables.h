// The data set the connection benchmarks read the cordless base station with: the device list from the source tree
// and the station's settings table, loaded.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "model/device_name.h"
#include "model/vantor_device_data_file.h"

namespace bench_data {

// The station's settings table; nullopt when the source tree's data set cannot be loaded.
inline std::optional<VantorDeviceDataFile> LoadBaseStationTables() {
  if (qEnvironmentVariableIsEmpty("IMVARA_SOURCE_DIR")) qputenv("IMVARA_SOURCE_DIR", IMVARA_SOURCE_DIR);
  const QString dataSet = QStringLiteral(IMVARA_SOURCE_DIR "/data/config/dat files");
  DeviceName::SetDeviceFile(dataSet + QStringLiteral("/kddevfil.dat"));
  VantorDeviceDataFile tabFile(dataSet + QStringLiteral("/VB7200.dat"), VantorDeviceDataFile::TabFileTitles(),
                               QStringLiteral(","));
  if (tabFile.LoadData() != VantorDeviceDataFile::LOAD_OK) return std::nullopt;
  return tabFile;
}

}  // namespace bench_data
