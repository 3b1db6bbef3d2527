#include "model/image_device.h"

#include "model/device_link.h"
#include "model/revision_compatibility.h"

bool ImageDevice::Initialize() {
  if (!Device::Initialize()) return false;
  Link().RequestImageSensorSize();  // the engine keeps the size for imaging
  return true;
}

bool ImageDevice::CreateSettingsTable(const VantorDeviceDataFile& tabFile, ProgressReporter* progress) {
  if (!Device::CreateSettingsTable(tabFile, progress)) return false;
  if (GetDeviceName().GetRevNumber() < kLinpriListRevision) {
    // Older firmware answers LINPRI with a numeric range; the pages show it as a list of its numbers. A device that
    // already answered a list keeps it.
    if (DeviceSetting* linpri = FindSetting(QStringLiteral("LINPRI")); linpri && linpri->m_strarrayList.isEmpty()) {
      constexpr int kMaxOptions = 1000;
      if (linpri->m_nMax >= linpri->m_nMin && qint64{linpri->m_nMax} - linpri->m_nMin < kMaxOptions) {
        for (int v = linpri->m_nMin; v <= linpri->m_nMax; ++v) linpri->m_strarrayList.append(QString::number(v));
        linpri->m_nMin = 0;
        linpri->m_nMax = 0;
      }
    }
  }
  return true;
}

bool ImageDevice::IsRevisionCompatible(const DeviceName& other) const {
  return RevisionCompatibility::Current()->IsCompatibleImager(GetDeviceName(), other);
}

int ImageDevice::ReportProgress(int, int, int, int, int) {
  return 1;
}
