/*
 * Keeps slider positions, switches, processing attributes and the four capture profiles in step
 * with one another. A panel event limits its input to the slider's range, stores it and derives
 * the matching attribute or profile value. Settings from a file, the store or the device all pass
 * through ApplyRecord, and FillRecord goes the other way. Records come in two forms: percentages
 * and seconds in those FillRecord makes, slider positions in those of the store. LoadFromStore and
 * ApplyConfigItems therefore set sliders before they call ApplyRecord, which derives the
 * attributes from them.
 */
#include "imaging/imaging_settings_model.h"

#include <algorithm>
#include <cmath>

#include "imaging/crop_rectangle.h"
#include "services/application_settings.h"

namespace {

// The order is that of list positions 1 to 4, and FromRecord and ToRecord rely on the same order.
constexpr CAPTURE_SETTINGS kDefaultProfiles[CCaptureProfiles::kCount] = {
    {7874, 1},  // Low Light
    {400, 1},   // Normal Light
    {75, 1},    // Bright Light
    {400, 1},   // Manual Settings
};

// With the slider limits these steps span the full ranges: 40 x 2.5 and 20 x 5 both reach 100
// percent, and 10 x 0.5 reaches 5 seconds.
constexpr double kGammaPerStep = 2.5;
constexpr int kStrengthPerStep = 5;
constexpr double kSecondsPerStep = 0.5;

int Clamp(int value, int high) {
  return std::clamp(value, 0, high);
}

// A double from a file or the device into an int slider: truncated, then limited.
int ClampTruncated(double value, int high) {
  // NaN and infinities become position 0, because std::clamp does not limit a NaN.
  if (!std::isfinite(value)) return 0;
  // The limits are applied while the value is still a double, since converting one outside int's
  // range is undefined.
  return static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(high)));
}

// An infinite value yields 0, not 100; only finite values are limited to the nearer end.
double ClampPercent(double value) {
  return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0;
}

}  // namespace

void CCaptureProfiles::Reset() {
  std::copy(std::begin(kDefaultProfiles), std::end(kDefaultProfiles), m_profiles.begin());
}

// Returns a pointer into the live table, so callers change the profile through it. Null means that
// no profile applies, and callers test for it.
CAPTURE_SETTINGS* CCaptureProfiles::AtListPosition(int position) {
  if (position < 1 || position > kCount) return nullptr;
  return &m_profiles[static_cast<std::size_t>(position - 1)];
}

void CCaptureProfiles::FromRecord(const SAVE_LOAD_SETTINGS& record) {
  m_profiles = {record.LowLight, record.NormalLight, record.BrightLight, record.Manual};
}

void CCaptureProfiles::ToRecord(SAVE_LOAD_SETTINGS* record) const {
  record->LowLight = m_profiles[0];
  record->NormalLight = m_profiles[1];
  record->BrightLight = m_profiles[2];
  record->Manual = m_profiles[3];
}

CImagingSettingsModel::CImagingSettingsModel() {
  RestoreDefaults();
}

// Position 5 stores 5 x 78 = 390 in the selected profile. With Auto Exposure selected, only the
// slider changes.
void CImagingSettingsModel::OnExposureScroll(int position) {
  m_controls.exposure = Clamp(position, kMaxExposure);
  if (CAPTURE_SETTINGS* profile = m_profiles.AtListPosition(m_controls.profile)) {
    profile->nExposure = m_controls.exposure * kExposureUnit;
    profile->nGain = m_controls.gain == 0 ? 1 : m_controls.gain * 2;
  }
}

void CImagingSettingsModel::OnGainScroll(int position) {
  m_controls.gain = Clamp(position, kMaxGain);
  if (CAPTURE_SETTINGS* profile = m_profiles.AtListPosition(m_controls.profile)) profile->nGain = m_controls.gain * 2;
}

// Shows the chosen profile's values by integer division: exposure 400 gives 400 / 78 = 5, and gain
// 1 gives 1 / 2 = 0, labelled 1x. The profile itself is not rewritten, so its 400 stays until a
// slider moves. Auto Exposure leaves both sliders where they stand and disables them.
void CImagingSettingsModel::OnProfileSelected(int position) {
  m_controls.profile = Clamp(position, kMaxProfile);
  m_controls.exposureGainEnabled = m_controls.profile != 0;
  if (const CAPTURE_SETTINGS* profile = m_profiles.AtListPosition(m_controls.profile)) {
    m_controls.exposure = Clamp(profile->nExposure / kExposureUnit, kMaxExposure);
    m_controls.gain = Clamp(profile->nGain / 2, kMaxGain);
  }
}

// The percentage is stored even while gamma correction is off, so switching it on later uses the
// current slider. The result asks for a new rendering only while the correction is on; the
// document filter and edge sharpening work the same way.
bool CImagingSettingsModel::OnGammaScroll(int position) {
  m_controls.gamma = Clamp(position, kMaxGamma);
  m_attributes.dGamma = m_controls.gamma * kGammaPerStep;
  return m_attributes.bGammaCorrection;
}

bool CImagingSettingsModel::OnDocumentFilterScroll(int position) {
  m_controls.documentFilter = Clamp(position, kMaxStrength);
  m_attributes.nUltraText = m_controls.documentFilter * kStrengthPerStep;
  return m_attributes.bDocumentFilter;
}

bool CImagingSettingsModel::OnEdgeSharpScroll(int position) {
  m_controls.edgeSharpen = Clamp(position, kMaxStrength);
  m_attributes.nEdgeSharpen = m_controls.edgeSharpen * kStrengthPerStep;
  return m_attributes.bEdgeSharpen;
}

void CImagingSettingsModel::OnCycleSpeedScroll(int position) {
  m_controls.cycleSpeed = Clamp(position, kMaxCycleSpeed);
  m_dCycleSeconds = m_controls.cycleSpeed * kSecondsPerStep;
}

// The one place that changes slider and JPEG factor together after an event or an applied record.
void CImagingSettingsModel::SetQuality(int quality) {
  m_controls.quality = Clamp(quality, kMaxQuality);
  m_attributes.nJpegQualFactor = m_controls.quality;
}

bool CImagingSettingsModel::OnQualityScroll(int position) {
  SetQuality(position);
  return true;
}

bool CImagingSettingsModel::OnQualityDecrease() {
  // Steps by 5 and stops at the ends: 3 goes to 0 here, and 97 goes to 100 in OnQualityIncrease.
  SetQuality(m_controls.quality <= 5 ? 0 : m_controls.quality - 5);
  return true;
}

bool CImagingSettingsModel::OnQualityIncrease() {
  SetQuality(m_controls.quality >= 96 ? 100 : m_controls.quality + 5);
  return true;
}

// The two switches are independent: the chosen one ends up in the transfer item's IMGHIS, the
// enabled one in the local stretch attribute.
bool CImagingSettingsModel::OnHistogramChanged(bool chosen, bool enabled) {
  m_controls.histogram = chosen;
  m_controls.histogramEnabled = enabled;
  m_attributes.bHistogram = chosen;
  m_attributes.bHistogramStretch = enabled;
  return true;
}

bool CImagingSettingsModel::OnGammaEnabledChanged(bool enabled) {
  m_controls.gammaEnabled = m_attributes.bGammaCorrection = enabled;
  return true;
}

bool CImagingSettingsModel::OnDocumentFilterEnabledChanged(bool enabled) {
  m_controls.documentFilterEnabled = m_attributes.bDocumentFilter = enabled;
  return true;
}

bool CImagingSettingsModel::OnEdgeSharpEnabledChanged(bool enabled) {
  m_controls.edgeSharpenEnabled = m_attributes.bEdgeSharpen = enabled;
  return true;
}

bool CImagingSettingsModel::OnFlipChanged(bool flip, CCropRectangle* crop) {
  // Mirroring twice would undo itself, so a repeated event with the same state must leave the crop
  // alone.
  if (flip == m_controls.flip) return false;
  m_controls.flip = m_attributes.bFlipImage = flip;
  if (crop != nullptr) crop->Mirror();
  return true;
}

bool CImagingSettingsModel::PlayEnabled() const {
  return m_controls.documentFilterEnabled || m_controls.edgeSharpenEnabled || m_controls.gammaEnabled ||
         m_controls.histogramEnabled;
}

// A step is labelled as 10 milliseconds, so position 5 shows 50; the last position, 100, is shown
// as a full second instead of 1000.
QString CImagingSettingsModel::ExposureLabel(int position) {
  if (position == kMaxExposure) return QStringLiteral("1 sec");
  return QString::number(position * 10) + CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_MSEC"));
}

QString CImagingSettingsModel::GainLabel(int position) {
  return position == 0 ? QStringLiteral("1x") : QString::number(position * 2) + QLatin1Char('x');
}

QString CImagingSettingsModel::PercentLabel(double percent) {
  return QString::number(percent) + QLatin1Char('%');
}

QString CImagingSettingsModel::SecondsLabel(double seconds) {
  return QString::number(seconds) + CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_SEC"));
}

// Values are in the form BuildConfigItems expects: exposure in device units, strengths in percent.
// Gain is the slider position here, whereas a profile holds twice the position.
SAVE_LOAD_SETTINGS CImagingSettingsModel::FillRecord(const CCropRectangle& crop) const {
  SAVE_LOAD_SETTINGS r;
  r.nImgLeft = crop.Left();
  r.nImgTop = crop.Top();
  r.nImgRight = crop.Right();
  r.nImgBottom = crop.Bottom();
  r.bUseCaptureLEDs = m_controls.leds ? 1 : 0;
  r.nExposure = m_controls.exposure * kExposureUnit;
  r.nGain = m_controls.gain;
  r.bHistogram = m_controls.histogram ? 1 : 0;
  r.bHistogramStretch = m_controls.histogramEnabled ? 1 : 0;
  r.bGammaCorrection = m_controls.gammaEnabled ? 1 : 0;
  r.bDocumentFilter = m_controls.documentFilterEnabled ? 1 : 0;
  r.bEdgeSharpen = m_controls.edgeSharpenEnabled ? 1 : 0;
  r.bFlipImage = m_controls.flip ? 1 : 0;
  r.dGamma = m_controls.gamma * kGammaPerStep;
  r.nUltraText = m_controls.documentFilter * kStrengthPerStep;
  r.nEdgeSharpen = m_controls.edgeSharpen * kStrengthPerStep;
  r.uJpegPercent = m_controls.quality;
  r.dCycleTestSpeed = m_controls.cycleSpeed * kSecondsPerStep;
  r.nCaptureProfile = m_controls.profile;
  r.pStrImgType = m_controls.blackWhite ? QStringLiteral("BW") : QStringLiteral("GRAYSCALE");
  m_profiles.ToRecord(&r);
  return r;
}

// The order of steps matters: sliders first, then the attributes, then the profile table, and the
// profile choice last.
void CImagingSettingsModel::ApplyRecord(const SAVE_LOAD_SETTINGS& r, Source source, CCropRectangle* crop) {
  if (crop != nullptr) crop->SetLines(r.nImgLeft, r.nImgTop, r.nImgRight, r.nImgBottom);
  // A switch in the record counts as on only when it is exactly 1; other nonzero values read as
  // off.
  m_controls.leds = r.bUseCaptureLEDs == 1;
  m_controls.exposure = Clamp(r.nExposure / kExposureUnit, kMaxExposure);
  // This may also write to the profile selected so far, but that table is replaced further down.
  OnGainScroll(r.nGain);

  // The record's crop stands as it is: the switches are taken without mirroring it again.
  m_controls.histogram = m_attributes.bHistogram = r.bHistogram == 1;
  m_controls.histogramEnabled = m_attributes.bHistogramStretch = r.bHistogramStretch == 1;
  m_controls.gammaEnabled = m_attributes.bGammaCorrection = r.bGammaCorrection == 1;
  m_controls.documentFilterEnabled = m_attributes.bDocumentFilter = r.bDocumentFilter == 1;
  m_controls.edgeSharpenEnabled = m_attributes.bEdgeSharpen = r.bEdgeSharpen == 1;
  m_controls.flip = m_attributes.bFlipImage = r.bFlipImage == 1;

  if (source == FROM_FILE) {
    // Turns a percentage back into a position: 50 x 0.4 = 20, the inverse of 2.5 percent a step.
    m_controls.gamma = ClampTruncated(r.dGamma * 0.4, kMaxGamma);
    m_controls.documentFilter = Clamp(r.nUltraText / kStrengthPerStep, kMaxStrength);
    m_controls.edgeSharpen = Clamp(r.nEdgeSharpen / kStrengthPerStep, kMaxStrength);
    m_controls.cycleSpeed = ClampTruncated(r.dCycleTestSpeed * 2, kMaxCycleSpeed);
    // The attributes keep the file's own value, not the slider's step: 51 percent puts the slider
    // at 20, which stands for 50, but processing uses 51.
    m_attributes.dGamma = ClampPercent(r.dGamma);
    m_attributes.nUltraText = Clamp(r.nUltraText, 100);
    m_attributes.nEdgeSharpen = Clamp(r.nEdgeSharpen, 100);
    m_dCycleSeconds = std::isfinite(r.dCycleTestSpeed) ? std::clamp(r.dCycleTestSpeed, 0.0, 5.0) : 0.0;
  } else {
    // Here the sliders are the source, so the caller must have set them already; the record's own
    // strengths are not read.
    m_attributes.dGamma = m_controls.gamma * kGammaPerStep;
    m_attributes.nUltraText = m_controls.documentFilter * kStrengthPerStep;
    m_attributes.nEdgeSharpen = m_controls.edgeSharpen * kStrengthPerStep;
    m_dCycleSeconds = m_controls.cycleSpeed * kSecondsPerStep;
  }
  SetQuality(r.uJpegPercent);

  if (source == FROM_FILE) {
    m_profiles.FromRecord(r);
  } else {
    m_profiles = m_storeProfiles;
  }
  const int profile = Clamp(r.nCaptureProfile, kMaxProfile);
  // A changed profile replaces the record's exposure and gain on the sliders with its own; an
  // unchanged one leaves the record's values showing.
  if (profile != m_controls.profile) OnProfileSelected(profile);
  m_controls.exposureGainEnabled = m_controls.profile != 0;
  if (m_strStoreImageType == QLatin1String("BW")) m_controls.blackWhite = true;
}

// The attributes are reset separately from the controls, so quality and cycle time are copied over
// to make them agree. The profiles and image type kept from the store are untouched, and a later
// ApplyRecord still uses them.
void CImagingSettingsModel::RestoreDefaults() {
  m_controls = ImagingControls{};
  m_attributes = ImageSettingAttribute{};
  m_attributes.nJpegQualFactor = m_controls.quality;
  m_dCycleSeconds = m_controls.cycleSpeed * kSecondsPerStep;
  m_profiles.Reset();
}

void CImagingSettingsModel::LoadFromStore(const REGISTRY_SETTINGS& stored, CCropRectangle* crop) {
  const SAVE_LOAD_SETTINGS& r = stored.controlSettings;
  // Must precede ApplyRecord, which takes its profile table and image type from these two members.
  m_storeProfiles.FromRecord(r);
  m_strStoreImageType = r.pStrImgType;
  // The store keeps these four as slider positions.
  m_controls.gamma = ClampTruncated(r.dGamma, kMaxGamma);
  m_controls.edgeSharpen = Clamp(r.nEdgeSharpen, kMaxStrength);
  m_controls.cycleSpeed = ClampTruncated(r.dCycleTestSpeed, kMaxCycleSpeed);
  m_controls.documentFilter = Clamp(r.nUltraText, kMaxStrength);
  ApplyRecord(r, FROM_STORE_OR_DEVICE, crop);
}

// FillRecord comes first and the four strengths are then overwritten with positions: gamma slider
// 20 is stored as 20, not as 50 percent. LoadFromStore reads them back in that form.
REGISTRY_SETTINGS CImagingSettingsModel::StoreRecord(const CCropRectangle& crop, const QString& lastImageFile) const {
  REGISTRY_SETTINGS stored;
  SAVE_LOAD_SETTINGS& r = stored.controlSettings;
  r = FillRecord(crop);
  r.dGamma = m_controls.gamma;
  r.nEdgeSharpen = m_controls.edgeSharpen;
  r.dCycleTestSpeed = m_controls.cycleSpeed;
  r.nUltraText = m_controls.documentFilter;
  stored.pStrLastBaselineImage = lastImageFile;
  stored.pStrLastCmdFile = lastImageFile;
  return stored;
}

void CImagingSettingsModel::PrepareConfigItems(_tagIMAGE_ACQUISITION* acquisition, _tagIMAGE_TRANSFER* transfer) {
  *acquisition = {};
  acquisition->size = sizeof(_tagIMAGE_ACQUISITION);
  acquisition->mask = kAcquisitionMask;
  *transfer = {};
  transfer->size = sizeof(_tagIMAGE_TRANSFER);
  transfer->mask = kTransferMask;
}

// Needs a record with percentages, as FillRecord makes it, not one with slider positions.
void CImagingSettingsModel::BuildConfigItems(const SAVE_LOAD_SETTINGS& r, int sensorWidth, int sensorHeight,
                                             _tagIMAGE_ACQUISITION* acquisition, _tagIMAGE_TRANSFER* transfer) {
  PrepareConfigItems(acquisition, transfer);
  acquisition->SNPLED = r.bUseCaptureLEDs == 1 ? 1 : 0;
  acquisition->SNPGAN = r.nGain;
  acquisition->SNPEXP = r.nExposure;
  // Always 0: the device acts on SNPSTY, and the window's profile index is no value for it.
  acquisition->SNPSTY = 0;

  // The window lies on the sensor: its last column and row are the limit.
  const int lastColumn = std::max(sensorWidth - 1, 1);
  // At least 1, even for a sensor size of 0, because std::clamp requires its lower limit not to
  // exceed the upper.
  const int lastRow = std::max(sensorHeight - 1, 1);
  // Right and bottom are settled first, since left and top are limited by them and the window
  // keeps at least one column and row of difference. With a last column of 99, right 200 becomes
  // 99 and left 150 becomes 98.
  transfer->IMGWNR = std::clamp(r.nImgRight, 1, lastColumn);
  transfer->IMGWNB = std::clamp(r.nImgBottom, 1, lastRow);
  transfer->IMGWNL = std::clamp(r.nImgLeft, 0, transfer->IMGWNR - 1);
  transfer->IMGWNT = std::clamp(r.nImgTop, 0, transfer->IMGWNB - 1);
  transfer->IMGHIS = r.bHistogram == 1;
  transfer->IMGJQF = r.uJpegPercent;
  transfer->IMGEDG = r.nEdgeSharpen;
  // The item holds a whole number, so the fraction is dropped: 52.5 is sent as 52.
  transfer->IMGGAM = static_cast<std::int32_t>(ClampPercent(r.dGamma));
  transfer->IMGUSH = r.nUltraText;
  transfer->IMGROT = r.bFlipImage == 1;
}

// Turns the device's percentages into slider positions within the record, the same form the store
// uses: edge sharpening 35 becomes 35 / 5 = 7. Record fields that the items do not supply, such as
// the cycle speed, keep the caller's values.
void CImagingSettingsModel::ApplyConfigItems(const _tagIMAGE_ACQUISITION& acquisition,
                                             const _tagIMAGE_TRANSFER& transfer, SAVE_LOAD_SETTINGS* r,
                                             CCropRectangle* crop) {
  r->nImgLeft = transfer.IMGWNL;
  r->nImgTop = transfer.IMGWNT;
  r->nImgRight = transfer.IMGWNR;
  r->nImgBottom = transfer.IMGWNB;
  r->nExposure = acquisition.SNPEXP;
  r->nGain = acquisition.SNPGAN;
  r->bHistogram = transfer.IMGHIS ? 1 : 0;
  // The four enables are switched on whatever the record held before; they are not taken from the
  // items.
  r->bHistogramStretch = r->bGammaCorrection = r->bDocumentFilter = r->bEdgeSharpen = 1;
  r->bFlipImage = transfer.IMGROT ? 1 : 0;
  r->dGamma = transfer.IMGGAM * 0.4;
  r->nUltraText = transfer.IMGUSH / kStrengthPerStep;
  r->nEdgeSharpen = transfer.IMGEDG / kStrengthPerStep;
  r->nCaptureProfile = acquisition.SNPSTY;
  r->bUseCaptureLEDs = acquisition.SNPLED == 1 ? 1 : 0;
  // The device's quality stands in the record too, so applying the record keeps it.
  r->uJpegPercent = transfer.IMGJQF;

  // ApplyRecord derives the attributes from these sliders, so they must be set before it runs. The
  // cycle slider keeps its position.
  m_controls.quality = Clamp(transfer.IMGJQF, kMaxQuality);
  m_controls.gamma = ClampTruncated(r->dGamma, kMaxGamma);
  m_controls.edgeSharpen = Clamp(r->nEdgeSharpen, kMaxStrength);
  m_controls.documentFilter = Clamp(r->nUltraText, kMaxStrength);
  ApplyRecord(*r, FROM_STORE_OR_DEVICE, crop);
  // Choosing the device's profile showed that profile's stored exposure and gain; the controls show the device's,
  // and the profile takes them.
  OnExposureScroll(r->nExposure / kExposureUnit);
  // Follows the exposure call because that one also writes the profile's gain, from the slider as
  // it stood before.
  OnGainScroll(r->nGain);
}
