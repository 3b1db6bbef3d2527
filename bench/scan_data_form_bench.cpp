// 1 MiB of scan data arriving in 200-byte blocks, shown by the scan-data window, beside a plain text box that
// appends each block as it comes (QPlainTextEdit::appendPlainText). Both are shown, and the time includes every
// layout and paint the blocks cause until the last one is on the screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QTemporaryDir>
#include <QTextCursor>

#include <cstdlib>
#include <vector>

#include "terminal/scan_data_form.h"

namespace {

constexpr int kTotalBytes = 1 << 20;
constexpr int kBlockBytes = 200;

// Scanned bar codes, one per line, cut into the blocks the device link delivers.
const std::vector<QString>& Blocks() {
  static const std::vector<QString> blocks = [] {
    QString all;
    for (int n = 0; all.size() < kTotalBytes; ++n) {
      all += QStringLiteral("%1\r\n").arg(4006381333931ll + n * 7919ll);
    }
    all.truncate(kTotalBytes);
    std::vector<QString> out;
    for (int at = 0; at < all.size(); at += kBlockBytes) out.push_back(all.mid(at, kBlockBytes));
    return out;
  }();
  return blocks;
}

void BM_ScanDataForm(benchmark::State& state) {
  for (auto _ : state) {
    ScanDataForm form(ScanDataForm::Kind::ScanData);
    form.show();
    for (const QString& block : Blocks()) {
      form.ConvertTextAndAppend(block);
      QCoreApplication::processEvents();  // the user-interface thread between two blocks
    }
    form.FlushPendingText();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(form.m_rtbScanData->document()->characterCount());
  }
  state.SetBytesProcessed(state.iterations() * kTotalBytes);
}
BENCHMARK(BM_ScanDataForm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The slowest line a device can keep up: every block shown on its own before the next arrives.
void BM_ScanDataFormEveryBlockShown(benchmark::State& state) {
  for (auto _ : state) {
    ScanDataForm form(ScanDataForm::Kind::ScanData);
    form.show();
    for (const QString& block : Blocks()) {
      form.ConvertTextAndAppend(block);
      form.FlushPendingText();
      QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(form.m_rtbScanData->document()->characterCount());
  }
  state.SetBytesProcessed(state.iterations() * kTotalBytes);
}
BENCHMARK(BM_ScanDataFormEveryBlockShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTextEditAppend(benchmark::State& state) {
  for (auto _ : state) {
    QPlainTextEdit box;
    box.resize(454, 339);
    box.show();
    for (const QString& block : Blocks()) {
      box.appendPlainText(block);
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(box.document()->characterCount());
  }
  state.SetBytesProcessed(state.iterations() * kTotalBytes);
}
BENCHMARK(BM_PlainTextEditAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window reads and writes the settings store: keep both files out of the user's own.
  QTemporaryDir settings;
  qputenv("IMVARA_SYSTEM_SETTINGS", settings.filePath(QStringLiteral("system.ini")).toLocal8Bit());
  qputenv("IMVARA_USER_SETTINGS", settings.filePath(QStringLiteral("user.ini")).toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
