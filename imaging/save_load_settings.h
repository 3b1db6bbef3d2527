// CSaveLoadSettings: the Imaging module's capture and processing settings in an image-settings INI file the user
// names, and in the settings store between runs. It only moves values between the records and the two stores.
//
// Decimal values are written with "." whatever the locale, in their shortest exact form (2.5, 10). A value read
// from a file beyond its range stops at the nearest end of it (CycleTestSpeed=7.5 reads 5); a decimal that is no
// number reads 0. The file is written aside and renamed over the old one, so a failed write leaves the old file whole.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct CAPTURE_SETTINGS {
  int nExposure = 0;  // device units
  int nGain = 0;

  bool operator==(const CAPTURE_SETTINGS&) const = default;
};

struct SAVE_LOAD_SETTINGS {
  int nImgBottom = 0;
  int nImgRight = 0;
  int nImgTop = 0;
  int nImgLeft = 0;
  int uJpegPercent = 0;
  std::int16_t bUseCaptureLEDs = 0;
  std::int16_t bAutoCapture = 0;
  int nExposure = 0;
  int nGain = 0;
  int nFrameRate = 0;
  std::int16_t bHistogram = 0;
  QString pStrImgType;  // "BW" or "GRAYSCALE"
  std::int16_t bHistogramStretch = 0;
  std::int16_t bGammaCorrection = 0;
  std::int16_t bDocumentFilter = 0;
  std::int16_t bEdgeSharpen = 0;
  std::int16_t bFlipImage = 0;
  double dGamma = 0;
  int nUltraText = 0;
  int nEdgeSharpen = 0;
  std::uint32_t dwEnables = 0;
  double dCycleTestSpeed = 0;
  int nCaptureProfile = 0;  // 0 Auto Exposure, 1 Low Light, 2 Normal Light, 3 Bright Light, 4 Manual Settings
  CAPTURE_SETTINGS BrightLight;
  CAPTURE_SETTINGS LowLight;
  CAPTURE_SETTINGS Manual;
  CAPTURE_SETTINGS NormalLight;

  bool operator==(const SAVE_LOAD_SETTINGS&) const = default;
};

struct REGISTRY_SETTINGS {
  SAVE_LOAD_SETTINGS controlSettings;
  std::optional<QString> pStrLastBaselineImage;
  std::optional<QString> pStrLastCmdFile;
  std::optional<QString> pStrLastIniFile;
};

class CSaveLoadSettings {
 public:
  CSaveLoadSettings() = default;

  // The record with every field the file holds replaced by the file's value, limited to its range, or by its default
  // when the key is missing. nFrameRate, dwEnables and pStrImgType keep the record's values.
  [[nodiscard]] SAVE_LOAD_SETTINGS ReadSettingsFromINIFile(const QString& file, const SAVE_LOAD_SETTINGS& record) const;
  // The same from the file's bytes.
  [[nodiscard]] static SAVE_LOAD_SETTINGS ReadSettingsFromINIBytes(const QByteArray& bytes,
                                                                   const SAVE_LOAD_SETTINGS& record);
  // Replaces the file by the settings' lines. False, with the reason in *error, when it could not be written; the
  // old file is then untouched.
  bool WriteSettingsToINIFile(const QString& file, const SAVE_LOAD_SETTINGS& record, QString* error = nullptr) const;
  // The file's bytes: CR LF lines, AutoCapture always 0 and FrameRate always 4.
  [[nodiscard]] static QByteArray SettingsToINIBytes(const SAVE_LOAD_SETTINGS& record);

  // Every value of the store; the three file names only when present. False when a value could not be written.
  static bool WriteImageSettingsToRegistry(const REGISTRY_SETTINGS& settings);
  [[nodiscard]] static REGISTRY_SETTINGS ReadImageSettingsFromRegistry();
};
