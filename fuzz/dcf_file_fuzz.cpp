// Fuzzes the configuration-file reader: the description stream, then the device object bound to the model. A file
// that was read is written again as the program saves it and must read back the same, description and device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/dcf/configuration_file_info.h"
#include "model/dcf/device_serializer.h"
#include "model/device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qsizetype end = 0;
  const auto info = ConfigurationFileInfo::Deserialize(bytes, 0, &end);
  if (!info) return 0;
  const auto device = DeviceSerializer::Deserialize(bytes, end, nullptr, nullptr);
  if (!device) return 0;
  if (device->m_nTables < 1 || device->m_nTables > Device::kMaxTables || device->m_nCurrentTable < 0 ||
      device->m_nCurrentTable >= Device::kMaxTables)
    std::abort();
  device->RebuildTableFormatterLists();
  const QByteArray again = info->Serialize() + DeviceSerializer::Serialize(*device);
  qsizetype againEnd = 0;
  const auto rereadInfo = ConfigurationFileInfo::Deserialize(again, 0, &againEnd);
  if (!rereadInfo || rereadInfo->m_strFileDescription != info->m_strFileDescription) std::abort();
  const auto reread = DeviceSerializer::Deserialize(again, againEnd, nullptr, nullptr);
  if (!reread || !(reread->m_ObArraySettings == device->m_ObArraySettings) ||
      reread->m_strarrayTerminalNumber != device->m_strarrayTerminalNumber ||
      reread->GetDeviceName().GetProdIDString() != device->GetDeviceName().GetProdIDString())
    std::abort();
  return 0;
}
