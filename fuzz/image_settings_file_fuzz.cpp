// Image-settings files the user opens, read through their path as the Imaging module reads them: the file gives the
// same settings as its bytes do, what is written from them reads back the same through a file, and a file that is
// not there gives every default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "imaging/save_load_settings.h"
#include "platform/ini_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A record whose values differ from every default, so that a value the file does not set shows.
SAVE_LOAD_SETTINGS Record() {
  SAVE_LOAD_SETTINGS r;
  r.nFrameRate = 3;
  r.dwEnables = 0x2D;
  r.pStrImgType = QStringLiteral("BW");
  r.nExposure = 77;
  r.dGamma = 3.5;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > platform::IniFile::kMaxFileSize) return 0;  // the most the program reads
  const CSaveLoadSettings store;
  const SAVE_LOAD_SETTINGS record = Record();
  const QString path = FuzzInputFile(data, size, QStringLiteral("settings.ini"));
  const SAVE_LOAD_SETTINGS read = store.ReadSettingsFromINIFile(path, record);
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Check(read == CSaveLoadSettings::ReadSettingsFromINIBytes(bytes, record));
  Check(read.nFrameRate == record.nFrameRate && read.dwEnables == record.dwEnables &&
        read.pStrImgType == record.pStrImgType);

  const QString copy = path + QStringLiteral(".written");
  QString error;
  Check(store.WriteSettingsToINIFile(copy, read, &error));
  SAVE_LOAD_SETTINGS expected = read;
  expected.bAutoCapture = 0;
  Check(store.ReadSettingsFromINIFile(copy, record) == expected);

  Check(store.ReadSettingsFromINIFile(path + QStringLiteral(".missing"), record) ==
        CSaveLoadSettings::ReadSettingsFromINIBytes(QByteArray(), record));
  return 0;
}
