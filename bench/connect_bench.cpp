// Connecting to the cordless base station as the main window does (the rate search from the fastest rate, the
// identification, the model's own identification, the table count and every setting of every table with ranges and
// defaults) over a pseudo-terminal, once against a station that acknowledges its table selections and once against
// one that answers them without a status byte, in the same iteration. The figure is the ratio of the two times: what
// a station that does not confirm its selections costs on top of the connection itself.
#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/base_station_tables.h"
#include "devicelink/handler/device_handler.h"
#include "devicelink/winutil/win_util.h"
#include "model/device.h"
#include "model/device_name.h"
#include "model/progress_reporter.h"
#include "model/vantor_device_data_file.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace {

struct Station {
  explicit Station(bool acknowledged)
      : personality(std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A", "SCN-B"})),
        sim(personality->DefaultLine()) {
    personality->SetTableSelectionAcknowledged(acknowledged);
    sim.SetPersonality(personality);
  }
  std::shared_ptr<devsim::CordlessBase> personality;
  devsim::DeviceSimulator sim;
};

// Seconds from opening the port to the last setting read; nullopt when the connection failed.
std::optional<double> Connect(Station& station, const VantorDeviceDataFile& tabFile) {
  const QString port = QString::fromStdString(station.sim.SlavePath());
  RecordingProgressReporter progress(4);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Device> found = CreateDevice(DeviceRuntimeClass::Device);
  QString framing;
  bool read = false;
  if (found->AutoDetect(port, 0, framing, &progress)) {
    if (const std::optional<DeviceRuntimeClass> cls = found->GetDeviceName().GetDeviceRuntimeClass()) {
      std::unique_ptr<Device> model = CreateDevice(*cls);
      model->SetCommPort(port);
      if (model->Initialize()) {
        model->DetermineNumberOfTables(false);
        read = model->CreateSettingsTable(tabFile, &progress) && model->m_ObArraySettings.size() >= 300;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CDeviceHandler::GetInstance()->CloseDevice();
  CDeviceHandler::GetInstance()->CloseReaderSession();
  station.sim.Log().Clear();
  if (!read) return std::nullopt;
  return seconds;
}

void BM_ConnectToABaseStationThatDoesNotConfirmItsTables(benchmark::State& state) {
  ClearAbortFlag();
  const std::optional<VantorDeviceDataFile> tables = bench_data::LoadBaseStationTables();
  if (!tables) {
    state.SkipWithError("no settings table");
    return;
  }
  const VantorDeviceDataFile& tabFile = *tables;
  Device::SetTiming(DeviceTiming{});
  Station acknowledging(true);
  Station unconfirmed(false);
  double acknowledgingSeconds = 0;
  double unconfirmedSeconds = 0;
  for (auto _ : state) {
    const std::optional<double> a = Connect(acknowledging, tabFile);
    const std::optional<double> u = Connect(unconfirmed, tabFile);
    if (!a || !u) {
      state.SkipWithError("a connection failed");
      break;
    }
    acknowledgingSeconds += *a;
    unconfirmedSeconds += *u;
    state.SetIterationTime(*u);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["acknowledging_s"] = acknowledgingSeconds / n;
  state.counters["unconfirmed_s"] = unconfirmedSeconds / n;
  state.counters["ratio"] = acknowledgingSeconds > 0 ? unconfirmedSeconds / acknowledgingSeconds : 0;
  CDeviceHandler::CloseInstance();
}

BENCHMARK(BM_ConnectToABaseStationThatDoesNotConfirmItsTables)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
