// Loading the largest settings-table file of the installed data and the device list with its identity look-ups,
// each beside reading the same file into memory, which is the limit for any reader.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "model/device_name.h"
#include "model/vantor_device_data_file.h"

namespace {

// Times the parsing of a settings table and a device list against plain reads of the same files.
// files() settles on one pair of paths per process: the largest installed table with the installed
// device list, or a generated pair when either is absent. The two ReadAll benchmarks share
// readAll; the other two load through the model's classes and then walk all rows. Each reports
// bytes of file per second, so a load can be compared directly with its baseline.
struct Files {
  QString tabFile;
  QString deviceList;
};

// A short write counts as failure, just as a failed open does; the file is closed when the
// function returns.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A settings-table file of several hundred rows and a device list, for a tree without the installed data.
Files generate(const QString& folder) {
  QByteArray tab = "// generated settings table\n";
  for (int i = 0; i < 600; ++i) {
    // Row 45 becomes CMD045 in group 2, page 3, with 3 in the %4 field and 1045 at the end. The
    // 600 rows stay below the modulus of 1000, so no command repeats, and %4 stays within 0 to 5
    // beside a list of six choices.
    tab += QStringLiteral(
               "CMD%1,Settings.Group %2.Page %3,COMBO1,COMBO,Group %2,0,%4,1,"
               "Off|On|Auto|Low|Medium|High,N,N,%5\n")
               .arg(i % 1000, 3, 10, QLatin1Char('0'))
               .arg(i / 20)
               .arg(i % 7)
               .arg(i % 6)
               .arg(1000 + i)
               .toLatin1();
  }
  QByteArray list = "// generated device list\n";
  for (int i = 0; i < 40; ++i)
    list += QStringLiteral("%1,Product %1,KD3120%2,ImageDevice,N,N,Y,%3\n")
                .arg(i)
                .arg(1000 + i, 4, 10, QLatin1Char('0'))
                .arg(5000 + i)
                .toLatin1();
  const Files files{folder + QStringLiteral("/5000.dat"), folder + QStringLiteral("/kddevfil.dat")};
  if (!writeFile(files.tabFile, tab) || !writeFile(files.deviceList, list)) std::fprintf(stderr, "cannot write\n");
  return files;
}

const Files& files() {
  // Static and outside the lambda because QTemporaryDir deletes its folder when destroyed; the
  // generated files have to last as long as the paths handed out.
  static std::unique_ptr<QTemporaryDir> temp;
  static const Files found = [] {
    const QString home = QStringLiteral(IMVARA_SOURCE_DIR "/data");
    const QString folder = VantorDeviceDataFile::ResolvePathNoCase(home, QStringLiteral("config\\dat files"));
    Files result{QString(), VantorDeviceDataFile::DeviceListPath(home)};
    // Starts below zero so that even an empty file can be chosen. Of files equal in size, the
    // first one met stays.
    qint64 largest = -1;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
      if (info.suffix().compare(QLatin1String("dat"), Qt::CaseInsensitive) != 0) continue;
      // The device list lies among the tables and must not be taken for one, however large it is.
      if (info.fileName().compare(QLatin1String("kddevfil.dat"), Qt::CaseInsensitive) == 0) continue;
      if (info.size() > largest) {
        largest = info.size();
        result.tabFile = info.filePath();
      }
    }
    // Both files must be there; an installed file is never paired with a generated one.
    if (!result.tabFile.isEmpty() && QFileInfo::exists(result.deviceList)) return result;
    temp = std::make_unique<QTemporaryDir>();
    std::fprintf(stderr, "no installed data files; using generated ones\n");
    return generate(temp->path());
  }();
  return found;
}

void readAll(benchmark::State& state, const QString& path) {
  for (auto _ : state) {
    // Opened anew in each pass, so the baseline includes the cost of opening.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("cannot open");
    QByteArray bytes = file.readAll();
    benchmark::DoNotOptimize(bytes.data());
    state.SetBytesProcessed(state.bytes_processed() + bytes.size());
  }
}

void BM_TabFile_ReadAll(benchmark::State& state) {
  readAll(state, files().tabFile);
}

void BM_TabFile_Load(benchmark::State& state) {
  const qint64 size = QFileInfo(files().tabFile).size();
  for (auto _ : state) {
    // A new object for each pass, so that every load starts from nothing.
    VantorDeviceDataFile file(files().tabFile, VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
    if (file.LoadData() != VantorDeviceDataFile::LOAD_OK) state.SkipWithError("tab file did not load cleanly");
    // What the model does with it: every row's fields, the command by title.
    QStringList values;
    QString command;
    for (int row = 0; row < file.GetNumTableEntries(); ++row) {
      file.GetRow(row, values);
      file.GetItem(row, QStringLiteral("Command"), command);
      // Using both sizes keeps the compiler from dropping the look-ups.
      benchmark::DoNotOptimize(values.size() + command.size());
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_DeviceList_ReadAll(benchmark::State& state) {
  readAll(state, files().deviceList);
}

void BM_DeviceList_LoadAndLookUp(benchmark::State& state) {
  const qint64 size = QFileInfo(files().deviceList).size();
  for (auto _ : state) {
    // The call is static: it sets the list for the class, and DeviceFile then hands that list back
    // for the walk over its rows.
    if (!DeviceName::SetDeviceFile(files().deviceList)) state.SkipWithError("device list did not load cleanly");
    const auto list = DeviceName::DeviceFile();
    QString base;
    QString prodId;
    for (int row = 0; row < list->GetNumTableEntries(); ++row) {
      list->GetItem(row, QStringLiteral("Base Number"), base);
      list->GetItem(row, QStringLiteral("ProdID"), prodId);
      DeviceName name;
      // Each row's own product id and base number are fed back, so the look-ups ask for values the
      // list holds.
      name.SetProdID(prodId);
      name.SetName(base + QStringLiteral("-001"));
      benchmark::DoNotOptimize(name.GetDeviceIndex());
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_TabFile_ReadAll);
BENCHMARK(BM_TabFile_Load);
BENCHMARK(BM_DeviceList_ReadAll);
BENCHMARK(BM_DeviceList_LoadAndLookUp);

}  // namespace

BENCHMARK_MAIN();
