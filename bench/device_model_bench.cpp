// Reading every setting of the largest product (the cordless base station, all seven tables, with ranges and
// defaults) through the device model and the facade over a pseudo-terminal, beside the time the same dialogue needs
// on a serial line at 115200 baud (10 bits a byte), worked out from its byte count. A pseudo-terminal carries bytes at
// once, so the time measured is the program's own (and the simulated device's); host_share is that time over the
// wire time. Argument 0 keeps the waits the device needs before each exchange; 1 leaves them out, which shows the
// program's processing alone.
#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/base_station_tables.h"
#include "devicelink/handler/device_handler.h"
#include "devicelink/winutil/win_util.h"
#include "model/device_link.h"
#include "model/device_name.h"
#include "model/progress_reporter.h"
#include "model/vantor_device_data_file.h"
#include "model/vantor_rf_base_device.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr double kWireBaud = 115200.0;
// The menu frame's SYN "M" CR before every command.
constexpr qsizetype kFrame = 3;

// The facade's link, counting the bytes of the dialogue both ways.
class CountingLink final : public DeviceLink {
 public:
  qint64 bytes = 0;

  bool OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) override {
    return m_link.OpenAndIdentify(port, baud, framing, baudOut);
  }
  void CloseReaderSession() override { m_link.CloseReaderSession(); }
  void CloseDevice() override { m_link.CloseDevice(); }
  bool IsDeviceConnected() override {
    bytes += 3 + 4;  // the probe and its answer
    return m_link.IsDeviceConnected();
  }
  std::optional<QByteArray> QueryMenu(const QByteArray& tag) override {
    auto value = m_link.QueryMenu(tag);
    // Sent with "?" inserted; answered with the echo, the value, a status byte and the terminator.
    bytes += kFrame + tag.size() + 1 + 6 + (value ? value->size() : 0) + 2;
    return value;
  }
  Answer SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) override {
    Answer answer = m_link.SendMenuCommand(command, sliding, repeatable);
    bytes += kFrame + command.size() + answer.bytes.size();
    return answer;
  }
  void WaitAndPurgeInput(int ms) override { m_link.WaitAndPurgeInput(ms); }
  void RequestImageSensorSize() override { m_link.RequestImageSensorSize(); }
  void Pause(int ms) override { m_link.Pause(ms); }

 private:
  FacadeDeviceLink& m_link = FacadeDeviceLink::Instance();
};

void BM_ReadAllSettingsOfTheBaseStation(benchmark::State& state) {
  ClearAbortFlag();
  const std::optional<VantorDeviceDataFile> tables = bench_data::LoadBaseStationTables();
  if (!tables) {
    state.SkipWithError("no settings table");
    return;
  }
  const VantorDeviceDataFile& tabFile = *tables;
  Device::SetTiming(state.range(0) == 0 ? DeviceTiming{} : DeviceTiming{0, 0, 0});

  auto personality = std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A", "SCN-B"});
  devsim::DeviceSimulator sim(personality->DefaultLine());
  sim.SetPersonality(personality);
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  CountingLink link;
  int found = 0;
  if (!link.OpenAndIdentify(QString::fromStdString(sim.SlavePath()), static_cast<int>(sim.Line().baud), "8N1",
                            &found)) {
    state.SkipWithError("no device");
    CDeviceHandler::CloseInstance();
    return;
  }
  VantorRFBaseDevice model(&link);
  RecordingProgressReporter progress(4);
  double seconds = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    link.bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    model.DetermineNumberOfTables(false);
    const bool ok = model.CreateSettingsTable(tabFile, &progress);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok || model.m_ObArraySettings.size() < 300) {
      state.SkipWithError("the settings were not read");
      break;
    }
    bytes = link.bytes;
    sim.Log().Clear();
  }
  const double wire = static_cast<double>(bytes) * kBitsPerByte / kWireBaud;
  const double perRead = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["dialogue_bytes"] = static_cast<double>(bytes);
  state.counters["tables"] = model.GetNumberOfTables();
  state.counters["wire_s"] = wire;
  state.counters["host_s"] = perRead;
  state.counters["host_share"] = wire > 0 ? perRead / wire : 0;
  handler->CloseReaderSession();
  CDeviceHandler::CloseInstance();
}

BENCHMARK(BM_ReadAllSettingsOfTheBaseStation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
