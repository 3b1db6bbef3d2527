// Reading untrusted image-settings INI files: every value read lies in its range, and what is written from it reads
// back the same (AutoCapture is always written as 0).
#include <cstddef>
#include <cstdint>

#include "imaging/save_load_settings.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > platform::IniFile::kMaxFileSize) return 0;  // the most the program reads
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const SAVE_LOAD_SETTINGS s = CSaveLoadSettings::ReadSettingsFromINIBytes(bytes, {});
  if (s.uJpegPercent < 0 || s.uJpegPercent > 100 || s.nGain < 0 || s.nGain > 2 || s.dGamma < 0 || s.dGamma > 100 ||
      s.dCycleTestSpeed < 0 || s.dCycleTestSpeed > 5 || s.nCaptureProfile < 0 || s.nCaptureProfile > 4 ||
      s.bAutoCapture < 0 || s.bAutoCapture > 1)
    __builtin_trap();
  SAVE_LOAD_SETTINGS expected = s;
  expected.bAutoCapture = 0;
  if (CSaveLoadSettings::ReadSettingsFromINIBytes(CSaveLoadSettings::SettingsToINIBytes(s), {}) != expected)
    __builtin_trap();
  return 0;
}
