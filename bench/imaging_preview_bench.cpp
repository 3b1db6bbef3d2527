// Preview through the Imaging view on the offscreen platform against the simulated newer imager. The imager answers
// every preview request at once over a pseudo-terminal, which carries the frames faster than the device's own
// 115200-baud line could; each image is decoded on the worker and handed to the view on the user-interface thread as
// the callback object does, and the view shows only the newest frame waiting. Beside it, the same preview decoded and
// dropped without a view: the rate the line and the decoder allow.
//
// Counters: frames_received and frames_shown per second, shown_per_received, and wire_frames: the frames per second
// the device's serial line carries at its rate (ten bits a byte), the rate a real imager could send at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "devicelink/handler/device_handler.h"
#include "imaging/imaging_window_test_support.h"
#include "services/testing/settings_sandbox.h"
#include "tests/e2e/facade_e2e_support.h"
#include "tests/e2e/imaging_view_feeder.h"

namespace {

constexpr int kFrameWaitMs = 10000;

bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < kFrameWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

void Preview(benchmark::State& state, bool intoView) {
  SettingsSandbox sandbox;
  facade_e2e::Device device(std::make_shared<devsim::NewerImager>());
  imagingtest::ViewFeeder feeder;
  if (const std::string failed = imagingtest::ConnectToImager(device, feeder); !failed.empty()) {
    state.SkipWithError(("no imager: " + failed).c_str());
    imagingtest::DisconnectFromImager();
    return;
  }
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  std::unique_ptr<imagingtest::ImagingWindow> window;
  if (intoView) {
    int width = 0, height = 0;
    h->GetImageSensorSize(&width, &height);
    window = std::make_unique<imagingtest::ImagingWindow>();
    window->View().frmImagingView_Load();
    window->View().SetCropRectangle(width, height);
    feeder.Attach(&window->View());
    window->Frame().show();
    window->View().btnPreviewMode_Click();
  } else {
    h->PreviewMode(true, 3, 6, 30);
  }
  if (h->IsPreviewModeEnabled() != 1 || !PumpUntil([&] { return feeder.Images() >= 3; })) {
    state.SkipWithError("preview did not start");
  } else {
    const int receivedBefore = feeder.Images();
    const std::uint64_t bytesBefore = feeder.ImageBytes();
    const std::uint64_t shownBefore = window ? window->View().FramesShown() : 0;
    for (auto _ : state) {
      const int before = feeder.Images();
      if (!PumpUntil([&] { return feeder.Images() > before; })) {
        state.SkipWithError("preview stalled");
        break;
      }
    }
    const double received = feeder.Images() - receivedBefore;
    const double shown = window ? static_cast<double>(window->View().FramesShown() - shownBefore) : 0.0;
    const double bytesPerFrame = received > 0 ? static_cast<double>(feeder.ImageBytes() - bytesBefore) / received : 0;
    state.counters["frames_received"] = benchmark::Counter(received, benchmark::Counter::kIsRate);
    state.counters["frames_shown"] = benchmark::Counter(shown, benchmark::Counter::kIsRate);
    state.counters["shown_per_received"] = received > 0 ? shown / received : 0.0;
    state.counters["frame_bytes"] = bytesPerFrame;
    state.counters["wire_frames"] = bytesPerFrame > 0 ? device.Baud() / 10.0 / bytesPerFrame : 0.0;
  }
  if (window) window->View().CancelSnapshotPreviewMode();
  feeder.Attach(nullptr);
  window.reset();
  imagingtest::DisconnectFromImager();
}

void BM_PreviewIntoTheView(benchmark::State& state) {
  Preview(state, true);
}
void BM_PreviewDecodedWithoutAView(benchmark::State& state) {
  Preview(state, false);
}

BENCHMARK(BM_PreviewIntoTheView)->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewDecodedWithoutAView)->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("IMVARA_SOURCE_DIR")) qputenv("IMVARA_SOURCE_DIR", IMVARA_SOURCE_DIR);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
