// Fuzzes the reader of the device list and the settings-table files, and the identity look-ups over a fuzzed
// device list. The first byte picks the layout; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/device_name.h"
#include "model/vantor_device_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool deviceList = (data[0] & 1) == 0;
  const QByteArrayView contents(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const QStringList& titles =
      deviceList ? VantorDeviceDataFile::DeviceListTitles() : VantorDeviceDataFile::TabFileTitles();

  VantorDeviceDataFile file(QString(), titles, QStringLiteral(","));
  const int result = file.LoadData(contents);
  if (result < 0 || result > 3) std::abort();

  // Every kept row yields all its columns, and each one equals the field taken alone.
  for (int row = 0; row < file.GetNumTableEntries(); ++row) {
    QStringList values;
    if (!file.GetRow(row, values) || values.size() != titles.size()) std::abort();
    for (int column = 0; column < titles.size(); ++column) {
      QString item;
      if (!file.GetItem(row, titles.at(column), item) || item != values.at(column)) std::abort();
    }
  }
  QString missing;
  if (file.GetItem(file.GetNumTableEntries(), titles.first(), missing) || !missing.isEmpty()) std::abort();

  // The loader splits a row in one pass; that must agree with taking each field by the column walk.
  qsizetype end = 0;
  while (end < contents.size() && contents[end] != '\n' && contents[end] != '\r') ++end;
  const QString line = QString::fromLatin1(contents.first(end)).trimmed();
  if (!line.isEmpty() && !line.endsWith(u'\\') && !line.contains(QLatin1String("//")) &&
      line.size() <= VantorDeviceDataFile::kMaxLineLength) {
    VantorDeviceDataFile single(QString(), titles, QStringLiteral(","));
    const bool loaded = single.LoadData(line.toLatin1()) == VantorDeviceDataFile::LOAD_OK;
    QStringList values;
    if (loaded && !single.GetRow(0, values)) std::abort();
    bool allTaken = true;
    for (int column = 0; column < titles.size(); ++column) {
      QString value;
      const bool taken = VantorDeviceDataFile::TakeField(line, column, static_cast<int>(titles.size()), u',', value);
      allTaken = allTaken && taken;
      if (loaded && (!taken || value != values.at(column))) std::abort();
    }
    if (!loaded && allTaken) std::abort();
  }

  if (deviceList) {
    DeviceName::SetDeviceFile(file);
    const auto shared = DeviceName::DeviceFile();
    for (int row = 0; row < shared->GetNumTableEntries() && row < 64; ++row) {
      QString base;
      QString prodId;
      shared->GetItem(row, QStringLiteral("Base Number"), base);
      shared->GetItem(row, QStringLiteral("ProdID"), prodId);
      DeviceName name(base + QStringLiteral("-001"));
      name.SetProdID(prodId);
      name.DetermineDeviceIndex();
      name.DetermineDeviceID();
      (void)name.IsUsingCts();
      (void)name.IsDeviceLinear();
      (void)name.GetProductName();
      (void)name.GetCompactName();
      if (name.GetDeviceIndex() >= shared->GetNumTableEntries()) std::abort();
    }
  } else {
    // The same bytes as identity texts: device answers and file names are untrusted too.
    const QString text = QString::fromLatin1(contents.first(std::min<qsizetype>(contents.size(), 256)));
    DeviceName name(text);
    (void)name.GetCompactName();
    (void)DeviceName::IsProdIDMatch(text, text.mid(text.size() / 2));
  }
  return 0;
}
