// The Imaging module's capture and processing settings as the panel's controls hold them, apart from the controls:
// slider positions and switches, the conversions between them and the settings record, the labels they show, the
// four capture profiles, the local processing wanted, and the imager's two configuration items. The Imaging view
// keeps one and shows it; each panel event is one operation here.
#pragma once

#include <QString>

#include <array>

#include "devicelink/session/image_items.h"
#include "imaging/image_processing.h"
#include "imaging/save_load_settings.h"

class CCropRectangle;

// Positions and switches of the panel's controls.
struct ImagingControls {
  int quality = 50;                  // 0..100
  int exposure = 0;                  // 0..100; the device exposure is x 78
  int gain = 0;                      // 0..2; shown as 1x, 2x, 4x
  int profile = 0;                   // 0 Auto Exposure, 1 Low Light, 2 Normal Light, 3 Bright Light, 4 Manual Settings
  bool exposureGainEnabled = false;  // the exposure and gain sliders: off at Auto Exposure
  bool leds = false;
  bool blackWhite = false;
  bool histogram = false;  // "Histogram Stretch (Brightness & Contrast)": chosen
  bool flip = false;
  int gamma = 0;           // 0..40, 2.5 % a step
  int documentFilter = 0;  // 0..20, 5 % a step
  int edgeSharpen = 0;     // 0..20, 5 % a step
  // The enable/test page.
  bool histogramEnabled = false;
  bool gammaEnabled = false;
  bool documentFilterEnabled = false;
  bool edgeSharpenEnabled = false;
  int cycleSpeed = 1;  // 0..10, half a second a step

  bool operator==(const ImagingControls&) const = default;
};

// The four capture profiles by list position minus one: Low Light, Normal Light, Bright Light, Manual Settings.
class CCaptureProfiles {
 public:
  static constexpr int kCount = 4;
  CCaptureProfiles() { Reset(); }
  void Reset();
  // The profile of a list position 1..4; position 0 (Auto Exposure) has none.
  [[nodiscard]] CAPTURE_SETTINGS* AtListPosition(int position);
  [[nodiscard]] const CAPTURE_SETTINGS& operator[](int index) const { return m_profiles[index]; }
  void FromRecord(const SAVE_LOAD_SETTINGS& record);
  void ToRecord(SAVE_LOAD_SETTINGS* record) const;
  bool operator==(const CCaptureProfiles&) const = default;

 private:
  std::array<CAPTURE_SETTINGS, kCount> m_profiles;
};

class CImagingSettingsModel {
 public:
  // Where a record applied to the controls comes from.
  enum Source { FROM_STORE_OR_DEVICE = 0, FROM_FILE = 1 };

  static constexpr int kExposureUnit = 78;  // device exposure per slider step
  static constexpr int kMaxQuality = 100, kMaxExposure = 100, kMaxGain = 2, kMaxProfile = 4;
  static constexpr int kMaxGamma = 40, kMaxStrength = 20, kMaxCycleSpeed = 10;

  CImagingSettingsModel();

  [[nodiscard]] const ImagingControls& Controls() const { return m_controls; }
  [[nodiscard]] const ImageSettingAttribute& Attributes() const { return m_attributes; }
  [[nodiscard]] const CCaptureProfiles& Profiles() const { return m_profiles; }

  // --- panel events; each answers whether the shown image is to be rendered again ---------------------------------
  void OnExposureScroll(int position);
  void OnGainScroll(int position);
  void OnProfileSelected(int position);
  bool OnGammaScroll(int position);
  bool OnDocumentFilterScroll(int position);
  bool OnEdgeSharpScroll(int position);
  void OnCycleSpeedScroll(int position);
  bool OnQualityScroll(int position);
  bool OnQualityDecrease();
  bool OnQualityIncrease();
  bool OnHistogramChanged(bool chosen, bool enabled);
  bool OnGammaEnabledChanged(bool enabled);
  bool OnDocumentFilterEnabledChanged(bool enabled);
  bool OnEdgeSharpEnabledChanged(bool enabled);
  // Flip the processing; the crop lines are mirrored.
  bool OnFlipChanged(bool flip, CCropRectangle* crop);
  void SetLeds(bool on) { m_controls.leds = on; }
  void SetBlackWhite(bool on) { m_controls.blackWhite = on; }
  // Play is offered when one of the four enables is on.
  [[nodiscard]] bool PlayEnabled() const;

  // --- labels -------------------------------------------------------------------------------------------------------
  [[nodiscard]] static QString ExposureLabel(int position);
  [[nodiscard]] static QString GainLabel(int position);
  [[nodiscard]] static QString PercentLabel(double percent);
  [[nodiscard]] static QString SecondsLabel(double seconds);
  [[nodiscard]] QString QualityLabel() const { return PercentLabel(m_controls.quality); }
  [[nodiscard]] QString GammaLabel() const { return PercentLabel(m_attributes.dGamma); }
  [[nodiscard]] QString DocumentFilterLabel() const { return PercentLabel(m_attributes.nUltraText); }
  [[nodiscard]] QString EdgeSharpLabel() const { return PercentLabel(m_attributes.nEdgeSharpen); }
  [[nodiscard]] QString CycleSpeedLabel() const { return SecondsLabel(m_dCycleSeconds); }

  // --- the settings record ------------------------------------------------------------------------------------------
  // The record of the controls and the crop (LoadSaveStructWithValue).
  [[nodiscard]] SAVE_LOAD_SETTINGS FillRecord(const CCropRectangle& crop) const;
  // Applies the record to the controls and the crop (ApplySettingsToControls). From a file the sliders follow the
  // record's percentages and the profile table the record's profiles; from the store or the device the sliders stand
  // where that source put them and the profiles are the store's. The profile table is in place before the profile is
  // chosen, so that choosing it shows the exposure and gain of the profiles applied.
  void ApplyRecord(const SAVE_LOAD_SETTINGS& record, Source source, CCropRectangle* crop);
  // Restore All Settings To Default (the crop is the view's).
  void RestoreDefaults();

  // --- the settings store -------------------------------------------------------------------------------------------
  // At load: the store's record; the processing and cycle sliders at the stored positions, then the record applied.
  void LoadFromStore(const REGISTRY_SETTINGS& stored, CCropRectangle* crop);
  // At disposal: the record for the store, the four slider values as positions.
  [[nodiscard]] REGISTRY_SETTINGS StoreRecord(const CCropRectangle& crop, const QString& lastImageFile) const;

  // --- the imager's configuration items -----------------------------------------------------------------------------
  // The acquisition item (mask 0x168) and the transfer item (mask 0x1734) of a record. The window is limited to the
  // sensor's last column and row.
  static void BuildConfigItems(const SAVE_LOAD_SETTINGS& record, int sensorWidth, int sensorHeight,
                               _tagIMAGE_ACQUISITION* acquisition, _tagIMAGE_TRANSFER* transfer);
  // Both items zeroed with their sizes and masks, for reading.
  static void PrepareConfigItems(_tagIMAGE_ACQUISITION* acquisition, _tagIMAGE_TRANSFER* transfer);
  // What the device holds, into the record and the controls (ReadSettingsFromDevice steps 2 to 4). The exposure and
  // gain shown are the device's, also when its profile holds others; the profile takes them.
  void ApplyConfigItems(const _tagIMAGE_ACQUISITION& acquisition, const _tagIMAGE_TRANSFER& transfer,
                        SAVE_LOAD_SETTINGS* record, CCropRectangle* crop);

  static constexpr std::int32_t kAcquisitionMask = ACQ_SNPLED | ACQ_SNPGAN | ACQ_SNPEXP | ACQ_SNPSTY;
  static constexpr std::int32_t kTransferMask =
      XFR_WINDOW | XFR_IMGHIS | XFR_IMGJQF | XFR_IMGEDG | XFR_IMGGAM | XFR_IMGUSH | XFR_IMGROT;

 private:
  void SetQuality(int quality);

  ImagingControls m_controls;
  ImageSettingAttribute m_attributes;
  double m_dCycleSeconds = 0.5;
  CCaptureProfiles m_profiles;
  // The profiles and image type read from the store when the view loaded.
  CCaptureProfiles m_storeProfiles;
  QString m_strStoreImageType;
};
