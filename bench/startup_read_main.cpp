// The bare read the program's start is measured against: process start to every setting of the connected device
// read through the device model and the facade, as the main window connects, but without any window.
//   imvara-startup-read PORT
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QString>

#include "devicelink/handler/device_handler.h"
#include "model/device.h"
#include "model/device_name.h"
#include "model/progress_reporter.h"
#include "model/vantor_device_data_file.h"
#include "shell/application_home.h"

namespace {
// Taken during static initialization, so the reported time also covers setting up the Qt
// application in main.
const auto kProcessStart = std::chrono::steady_clock::now();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imvara-startup-read PORT\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const QString port = QString::fromLocal8Bit(argv[1]);
  DeviceName::SetDeviceFile(VantorDeviceDataFile::DeviceListPath(ApplicationHome()));

  RecordingProgressReporter progress(4);
  // The first device only detects what is connected. The runtime class found in its name then
  // decides the class of a second device, which does the reading.
  std::unique_ptr<Device> device = CreateDevice(DeviceRuntimeClass::Device);
  QString framing;
  bool read = false;
  if (device->AutoDetect(port, 0, framing, &progress)) {
    // When the name yields no runtime class, read stays false and the run ends as FAILED.
    if (const std::optional<DeviceRuntimeClass> cls = device->GetDeviceName().GetDeviceRuntimeClass()) {
      std::unique_ptr<Device> model = CreateDevice(*cls);
      model->SetCommPort(port);
      if (model->Initialize()) {
        model->DetermineNumberOfTables(false);
        VantorDeviceDataFile tabFile(
            VantorDeviceDataFile::TabFilePath(ApplicationHome(), model->GetDeviceName().GetProdIDString()),
            VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
        // The settings are read only if the tab file, chosen by the initialized model's product
        // ID, has loaded.
        read = tabFile.LoadData() == VantorDeviceDataFile::LOAD_OK && model->CreateSettingsTable(tabFile, &progress);
        if (read) {
          std::printf("%lld settings, ", static_cast<long long>(model->m_ObArraySettings.size()));
        }
      }
    }
  }
  // Measured before the session is closed, so the shutdown does not count.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart);
  std::printf("read %s after %lld ms\n", read ? "done" : "FAILED", static_cast<long long>(ms.count()));
  // Runs after a failed read too; the session is closed through the handler instance before that
  // instance goes.
  CDeviceHandler::GetInstance()->CloseReaderSession();
  CDeviceHandler::CloseInstance();
  // Exit code 1 means a failed read, 2 a wrong call.
  return read ? 0 : 1;
}
