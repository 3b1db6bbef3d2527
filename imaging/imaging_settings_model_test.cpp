// The imaging settings as the panel's controls hold them: slider conversions and labels, capture profiles, the
// settings record to and from the controls, the image-settings file round trip and the configuration items.
#include "imaging/imaging_settings_model.h"

#include <gtest/gtest.h>

#include "imaging/crop_rectangle.h"

namespace {

// Gives each test a fresh model and a crop rectangle sized for a 640 x 480 picture, so nothing
// carries over between tests.
class ImagingSettingsModel : public ::testing::Test {
 protected:
  ImagingSettingsModel() { m_crop.SetCropRectangle(640, 480); }
  CImagingSettingsModel m_model;
  CCropRectangle m_crop;
};

// The static labels take a slider position: an exposure step reads as 10 msecs, with 100 steps
// written as 1 sec, and a gain position is a power of two, so position 2 reads 4x.
TEST_F(ImagingSettingsModel, SliderLabelsAndTheDeviceExposure) {
  EXPECT_EQ(CImagingSettingsModel::ExposureLabel(100), "1 sec");
  EXPECT_EQ(CImagingSettingsModel::ExposureLabel(37), "370 msecs");
  EXPECT_EQ(CImagingSettingsModel::GainLabel(0), "1x");
  EXPECT_EQ(CImagingSettingsModel::GainLabel(2), "4x");

  m_model.OnExposureScroll(37);
  // An exposure step is 78 device units, so position 37 becomes 37 * 78 = 2886.
  EXPECT_EQ(m_model.FillRecord(m_crop).nExposure, 2886);
  m_model.OnGammaScroll(1);
  // A gamma step is 2.5 %, which puts 100 % at position 40; an edge sharpening step is 5 %, which
  // puts it at 20.
  EXPECT_EQ(m_model.GammaLabel(), "2.5%");
  m_model.OnGammaScroll(40);
  EXPECT_EQ(m_model.GammaLabel(), "100%");
  m_model.OnEdgeSharpScroll(20);
  EXPECT_EQ(m_model.EdgeSharpLabel(), "100%");
  m_model.OnCycleSpeedScroll(3);
  // A cycle-speed step is half a second: 3 * 0.5 = 1.5.
  EXPECT_EQ(m_model.CycleSpeedLabel(), "1.5 secs");
  EXPECT_DOUBLE_EQ(m_model.FillRecord(m_crop).dCycleTestSpeed, 1.5);

  // Quality moves in fives and stays within 0..100.
  m_model.OnQualityScroll(97);
  // 97 + 5 would be 102, and further down 4 - 5 would be -1, so both ends of the range are met.
  m_model.OnQualityIncrease();
  EXPECT_EQ(m_model.Controls().quality, 100);
  m_model.OnQualityScroll(4);
  m_model.OnQualityDecrease();
  EXPECT_EQ(m_model.Controls().quality, 0);
  EXPECT_EQ(m_model.Attributes().nJpegQualFactor, 0);
}

TEST_F(ImagingSettingsModel, ProfilesFollowTheSlidersOfTheProfileChosen) {
  // "Low Light" at its default exposure 7874: exposure slider 100, gain slider 0.
  m_model.OnProfileSelected(1);
  EXPECT_TRUE(m_model.Controls().exposureGainEnabled);
  // 7874 / 78 is about 100.9, which lands on position 100.
  EXPECT_EQ(m_model.Controls().exposure, 100);
  EXPECT_EQ(m_model.Controls().gain, 0);

  m_model.OnGainScroll(2);
  // Selection 1 is entry 0 of the table, since selection 0 is Auto Exposure. The table holds the
  // gain factor, 4, not the slider position, 2.
  EXPECT_EQ(m_model.Profiles()[0].nGain, 4);
  m_model.OnExposureScroll(10);
  EXPECT_EQ(m_model.Profiles()[0].nExposure, 780);

  // Auto Exposure has no profile: the sliders are off and no profile changes.
  m_model.OnProfileSelected(0);
  EXPECT_FALSE(m_model.Controls().exposureGainEnabled);
  m_model.OnExposureScroll(50);
  EXPECT_EQ(m_model.Profiles()[0].nExposure, 780);
  EXPECT_EQ(m_model.Profiles()[1].nExposure, 400);
}

TEST_F(ImagingSettingsModel, AnImageSettingsFileSetsTheSlidersAndProfiles) {
  SAVE_LOAD_SETTINGS record = CSaveLoadSettings::ReadSettingsFromINIBytes(
      "[ImageProcessing]\r\nGammaCorrection=7.5\r\nDocumentFilter=50\r\nEdgeSharpen=25\r\n"
      "[CalvaneApp]\r\nCycleTestSpeed=2.5\r\nCaptureProfileIndex=1\r\nLowLightExposure=3900\r\nLowLightGain=4\r\n"
      "NormalLightExposure=1560\r\nNormalLightGain=2\r\nBrightLightExposure=78\r\nBrightLightGain=1\r\n"
      "ManualSettingExposure=2340\r\nManualSettingGain=2\r\n",
      SAVE_LOAD_SETTINGS{});
  // The profile table before: the defaults, Low Light at 7874.
  m_model.ApplyRecord(record, CImagingSettingsModel::FROM_FILE, &m_crop);
  const ImagingControls& c = m_model.Controls();
  // Percentages and seconds are divided by the step of their control: 7.5 / 2.5 = 3, 50 / 5 = 10,
  // 25 / 5 = 5 and 2.5 / 0.5 = 5.
  EXPECT_EQ(c.gamma, 3);
  EXPECT_EQ(c.documentFilter, 10);
  EXPECT_EQ(c.edgeSharpen, 5);
  EXPECT_EQ(c.cycleSpeed, 5);
  EXPECT_EQ(m_model.GammaLabel(), "7.5%");
  EXPECT_EQ(m_model.CycleSpeedLabel(), "2.5 secs");
  EXPECT_EQ(m_model.Profiles()[0], (CAPTURE_SETTINGS{3900, 4}));
  EXPECT_EQ(m_model.Profiles()[1], (CAPTURE_SETTINGS{1560, 2}));
  EXPECT_EQ(m_model.Profiles()[2], (CAPTURE_SETTINGS{78, 1}));
  EXPECT_EQ(m_model.Profiles()[3], (CAPTURE_SETTINGS{2340, 2}));
  // Low Light is chosen with the file's own Low Light, not the one the table held before.
  EXPECT_EQ(c.profile, 1);
  // 3900 / 78 = 50, and a gain of 4 is position 2. With the old table the exposure would stand at
  // 100.
  EXPECT_EQ(c.exposure, 50);
  EXPECT_EQ(c.gain, 2);
  // The file's crop (absent: 0, 0, 639, 479) is taken as it stands.
  EXPECT_EQ(m_crop.Right(), 639);

  // Values beyond the sliders are limited; the processing takes them limited to 100 %.
  record.dGamma = 150;
  record.nUltraText = 400;
  record.dCycleTestSpeed = -3;
  m_model.ApplyRecord(record, CImagingSettingsModel::FROM_FILE, &m_crop);
  // 150 / 2.5 would be position 60 and 400 / 5 position 80; they stop at the slider ends 40 and
  // 20, and the negative speed stops at 0.
  EXPECT_EQ(m_model.Controls().gamma, 40);
  EXPECT_EQ(m_model.Controls().documentFilter, 20);
  EXPECT_EQ(m_model.Controls().cycleSpeed, 0);
  EXPECT_EQ(m_model.GammaLabel(), "100%");
  EXPECT_EQ(m_model.Attributes().nUltraText, 100);
}

TEST_F(ImagingSettingsModel, SavingToAFileAndLoadingItBackKeepsEverySetting) {
  m_model.OnProfileSelected(3);
  m_model.OnExposureScroll(20);
  m_model.OnGainScroll(1);
  m_model.OnGammaScroll(3);
  m_model.OnGammaEnabledChanged(true);
  m_model.OnDocumentFilterScroll(7);
  m_model.OnHistogramChanged(true, true);
  m_model.OnQualityScroll(65);
  m_model.OnCycleSpeedScroll(4);
  m_model.SetLeds(true);
  m_crop.SetLines(20, 30, 400, 300);
  // Profile 3 now holds 20 * 78 = 1560 with gain 2. The positions are whole steps, so converting
  // to file values and back loses nothing.
  const SAVE_LOAD_SETTINGS saved = m_model.FillRecord(m_crop);
  const ImagingControls before = m_model.Controls();
  const CCaptureProfiles profiles = m_model.Profiles();

  CImagingSettingsModel other;
  CCropRectangle otherCrop;
  otherCrop.SetCropRectangle(640, 480);
  other.ApplyRecord(CSaveLoadSettings::ReadSettingsFromINIBytes(CSaveLoadSettings::SettingsToINIBytes(saved), {}),
                    CImagingSettingsModel::FROM_FILE, &otherCrop);
  EXPECT_EQ(other.Controls(), before);
  EXPECT_EQ(other.Profiles(), profiles);
  EXPECT_EQ(other.Controls().profile, 3);
  EXPECT_EQ(otherCrop.Right(), 400);
  EXPECT_EQ(other.FillRecord(otherCrop), saved);
}

TEST_F(ImagingSettingsModel, TheStoreKeepsSliderPositionsAndItsProfilesComeBackFromTheDevice) {
  m_model.OnProfileSelected(2);
  m_model.OnGammaScroll(7);
  m_model.OnEdgeSharpScroll(3);
  m_model.OnCycleSpeedScroll(6);
  m_model.SetBlackWhite(true);
  const REGISTRY_SETTINGS stored = m_model.StoreRecord(m_crop, "/tmp/last.bmp");
  // The store record carries raw positions where FillRecord carries converted values: speed 6
  // stays 6 here, but would be 3 seconds in a file record.
  EXPECT_DOUBLE_EQ(stored.controlSettings.dGamma, 7);
  EXPECT_EQ(stored.controlSettings.nEdgeSharpen, 3);
  EXPECT_DOUBLE_EQ(stored.controlSettings.dCycleTestSpeed, 6);
  EXPECT_EQ(stored.controlSettings.pStrImgType, "BW");
  EXPECT_EQ(stored.pStrLastBaselineImage, "/tmp/last.bmp");
  EXPECT_EQ(stored.pStrLastCmdFile, "/tmp/last.bmp");

  CImagingSettingsModel loaded;
  CCropRectangle crop;
  crop.SetCropRectangle(640, 480);
  // Taking the stored 7 for a percentage would put gamma near position 3, so loading from the
  // store must not convert as loading from a file does.
  loaded.LoadFromStore(stored, &crop);
  EXPECT_EQ(loaded.Controls(), m_model.Controls());
  EXPECT_EQ(loaded.GammaLabel(), "17.5%");
  EXPECT_EQ(loaded.CycleSpeedLabel(), "3 secs");
}

TEST_F(ImagingSettingsModel, ConfigurationItemsOfTheRecordAreLimitedToTheSensor) {
  m_model.OnProfileSelected(2);
  m_model.OnGainScroll(2);
  m_model.OnExposureScroll(5);
  m_model.OnGammaScroll(10);
  m_model.OnEdgeSharpScroll(4);
  m_model.OnDocumentFilterScroll(2);
  m_model.OnFlipChanged(true, &m_crop);  // mirrored: 0, 0, 639, 479
  m_model.SetLeds(true);
  // These lines replace those the flip left and reach past the 320 x 240 sensor passed below, so
  // right and bottom are cut while left and top stay at 1.
  m_crop.SetLines(1, 1, 640, 480);

  _tagIMAGE_ACQUISITION acq;
  _tagIMAGE_TRANSFER xfr;
  CImagingSettingsModel::BuildConfigItems(m_model.FillRecord(m_crop), 320, 240, &acq, &xfr);
  EXPECT_EQ(acq.size, 48);
  EXPECT_EQ(acq.mask, 0x168);
  EXPECT_EQ(acq.SNPLED, 1);
  // The device takes the gain as an exponent: position 2 is a factor of 4 and is sent as 2. The
  // exposure goes out in device units, 5 * 78 = 390.
  EXPECT_EQ(acq.SNPGAN, 2);
  EXPECT_EQ(acq.SNPEXP, 390);
  EXPECT_EQ(acq.SNPSTY, 0);  // not the profile chosen (2): the device takes it as its capture style
  EXPECT_EQ(xfr.size, 60);
  EXPECT_EQ(xfr.mask, 0x1734);
  EXPECT_EQ(xfr.IMGWNL, 1);
  EXPECT_EQ(xfr.IMGWNT, 1);
  EXPECT_EQ(xfr.IMGWNR, 319);  // a 320 x 240 sensor
  EXPECT_EQ(xfr.IMGWNB, 239);
  // 10 * 2.5 = 25, 4 * 5 = 20 and 2 * 5 = 10; the quality of 50 is the untouched default.
  EXPECT_EQ(xfr.IMGGAM, 25);
  EXPECT_EQ(xfr.IMGEDG, 20);
  EXPECT_EQ(xfr.IMGUSH, 10);
  EXPECT_EQ(xfr.IMGJQF, 50);
  EXPECT_TRUE(xfr.IMGROT);
}

TEST_F(ImagingSettingsModel, WhatTheDeviceHoldsBecomesTheControlsAndTheRecord) {
  _tagIMAGE_ACQUISITION acq;
  _tagIMAGE_TRANSFER xfr;
  CImagingSettingsModel::PrepareConfigItems(&acq, &xfr);
  acq.SNPLED = 1;
  acq.SNPGAN = 1;
  acq.SNPEXP = 1560;
  // The style read back selects the profile, although BuildConfigItems writes it as 0.
  acq.SNPSTY = 3;
  xfr.IMGWNL = 100;
  xfr.IMGWNT = 50;
  xfr.IMGWNR = 600;
  xfr.IMGWNB = 400;
  xfr.IMGHIS = true;
  xfr.IMGJQF = 80;
  xfr.IMGEDG = 50;
  xfr.IMGGAM = 25;
  xfr.IMGUSH = 100;
  xfr.IMGROT = false;
  SAVE_LOAD_SETTINGS record;
  m_model.ApplyConfigItems(acq, xfr, &record, &m_crop);

  const ImagingControls& c = m_model.Controls();
  EXPECT_EQ(c.quality, 80);
  EXPECT_EQ(record.uJpegPercent, 80);
  EXPECT_EQ(c.gamma, 10);
  EXPECT_EQ(c.edgeSharpen, 10);
  EXPECT_EQ(c.documentFilter, 20);
  EXPECT_TRUE(c.histogram);
  // The fields set above hold values but no enable switches; applying them turns these four
  // switches on, and Play with them.
  EXPECT_TRUE(c.histogramEnabled && c.gammaEnabled && c.documentFilterEnabled && c.edgeSharpenEnabled);
  EXPECT_TRUE(m_model.PlayEnabled());
  EXPECT_TRUE(c.leds);
  EXPECT_EQ(c.profile, 3);
  // 1560 / 78 = 20.
  EXPECT_EQ(c.exposure, 20);  // the device's 1560, not Bright Light's 75
  EXPECT_EQ(c.gain, 1);
  // The reading is also written into the chosen profile, entry 2, with the device's gain 1 turned
  // into the factor 2.
  EXPECT_EQ(m_model.Profiles()[2], (CAPTURE_SETTINGS{1560, 2}));
  EXPECT_EQ(m_model.GammaLabel(), "25%");
  EXPECT_EQ(m_crop.Left(), 100);
  EXPECT_EQ(m_crop.Bottom(), 400);
}

TEST_F(ImagingSettingsModel, RestoreDefaultsAndThePlayRule) {
  m_model.OnDocumentFilterEnabledChanged(true);
  EXPECT_TRUE(m_model.PlayEnabled());
  m_model.OnProfileSelected(1);
  // Changes Low Light to 3 * 78 = 234, so the 7874 expected below shows that the profile table is
  // reset along with the controls.
  m_model.OnExposureScroll(3);
  m_model.RestoreDefaults();
  EXPECT_FALSE(m_model.PlayEnabled());
  EXPECT_EQ(m_model.Controls(), ImagingControls{});
  EXPECT_EQ(m_model.Profiles(), CCaptureProfiles{});
  EXPECT_EQ(m_model.Profiles()[0].nExposure, 7874);
  EXPECT_EQ(m_model.Attributes().nJpegQualFactor, 50);
}

}  // namespace
