// What the end-to-end tests of the device model and of the windows over it share: a simulated device on its own
// line, named by the port preference, and a fixture that sets the facade and the model up and connects and reads as
// the program does.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"
#include "model/device.h"
#include "model/device_test_support.h"
#include "model/progress_reporter.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace device_test {

// Limits for answers that do come: generous, because a loaded machine may leave the device's thread waiting, and an
// exchange that goes right ends as soon as its answer is in.
inline constexpr int kAnswerTimeoutMs = 5000;
inline constexpr int kProbeByteTimeoutMs = 2000;

// A simulated device on its own line at the personality's rate. A probe at a wrong rate gets a garbled NAK back, so
// the program's rate search moves on once the device has heard it.
struct SimulatedDevice {
  explicit SimulatedDevice(std::shared_ptr<devsim::MenuDevice> p)
      : personality(std::move(p)), sim(personality->DefaultLine()), sandbox(QString::fromStdString(sim.SlavePath())) {
    sim.SetPersonality(personality);
    sim.SetNoiseAnswer({0x15});
  }
  QString Path() const { return QString::fromStdString(sim.SlavePath()); }
  devsim::SettingsStore& Store() { return personality->Unit().Store(); }

  std::shared_ptr<devsim::MenuDevice> personality;
  devsim::DeviceSimulator sim;
  SettingsSandbox sandbox;  // the port preference names this device's line
};

class DeviceModelE2EFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAbortFlag();
    UseDataSetDeviceList();
    Device::SetTiming(DeviceTiming{5, 20, 50});
    h = CDeviceHandler::GetInstance();
    ASSERT_EQ(h->InitializeDeviceSession(), 1);
    // Limits set in a session without a port; the engine keeps them.
    ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
    ASSERT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs), 1);
    ASSERT_EQ(h->SetByteTimeout(kProbeByteTimeoutMs), 1);
    ASSERT_EQ(h->CloseReaderSession(), 1);
    CDeviceHandler::m_pDeviceSession->SetSlidingWindow(kAnswerTimeoutMs, 50);
  }

  void TearDown() override {
    if (h->IsSessionOpen()) h->CloseReaderSession();
    CDeviceHandler::CloseInstance();
  }

  // Connects as the program does: a generic model finds and identifies the device, then a model of the class the
  // device list names reads every setting.
  std::unique_ptr<Device> Connect(SimulatedDevice& device) {
    Device probe;
    QString framing;
    RecordingProgressReporter connecting(4);
    if (!probe.AutoDetect(device.Path(), 0, framing, &connecting)) {
      ADD_FAILURE() << "no device: " << probe.LastError().toStdString();
      return nullptr;
    }
    const auto cls = probe.GetDeviceName().GetDeviceRuntimeClass();
    if (!cls) {
      ADD_FAILURE() << "no class for " << probe.GetDeviceName().GetProdIDString().toStdString();
      return nullptr;
    }
    std::unique_ptr<Device> model = CreateDevice(*cls);
    model->SetCommPort(device.Path());
    EXPECT_TRUE(model->Initialize());
    return model;
  }

  bool ReadAll(Device& model) {
    model.DetermineNumberOfTables(false);
    RecordingProgressReporter reading(4);
    const bool ok = model.CreateSettingsTable(TabFile(model.GetDeviceName().GetProdIDString()), &reading);
    EXPECT_TRUE(ok) << model.LastError().toStdString();
    return ok;
  }

  CDeviceHandler* h = nullptr;
};

}  // namespace device_test
