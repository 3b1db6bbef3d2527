// The image-settings file and the settings store.
#include "imaging/save_load_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <locale>
#include <string>

#include "services/application_settings.h"

namespace {

QByteArray Ini(const char* text) {
  return QByteArray(text);
}

class ImageSettings : public ::testing::Test {
 protected:
  // Gives each test its own pair of settings files through the two environment variables.
  // system.ini is created empty while user.ini is only named, so a test that never writes to the
  // store still finds just system.ini in the folder.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    QFile system(m_dir.filePath("system.ini"));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.close();
    setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(m_dir.filePath("system.ini")), 1);
    setenv("IMVARA_USER_SETTINGS", qPrintable(m_dir.filePath("user.ini")), 1);
  }
  // The variables hold for the whole process, so they are removed before the folder they point
  // into goes away with m_dir.
  void TearDown() override {
    unsetenv("IMVARA_SYSTEM_SETTINGS");
    unsetenv("IMVARA_USER_SETTINGS");
  }
  QString Path(const char* name) const { return m_dir.filePath(name); }

  // The folder and its contents are deleted with the fixture object. Google Test builds a new
  // fixture for each test, so no file passes from one test to the next.
  QTemporaryDir m_dir;
};

// A record whose values reveal what a round trip changes: bAutoCapture 1 and nFrameRate 9 differ
// from the 0 and 4 the file gets, and the fractions in 7.5 and 2.5 are lost in the settings store
// but not in the file.
SAVE_LOAD_SETTINGS Sample() {
  SAVE_LOAD_SETTINGS s;
  s.nImgLeft = 10;
  s.nImgTop = 20;
  s.nImgRight = 600;
  s.nImgBottom = 400;
  s.uJpegPercent = 75;
  s.bUseCaptureLEDs = 1;
  s.bAutoCapture = 1;
  s.nExposure = 2886;
  s.nGain = 2;
  s.nFrameRate = 9;
  s.bHistogram = 1;
  s.pStrImgType = QStringLiteral("BW");
  s.bHistogramStretch = 1;
  s.bGammaCorrection = 0;
  s.bDocumentFilter = 1;
  s.bEdgeSharpen = 0;
  s.bFlipImage = 1;
  s.dGamma = 7.5;
  s.nUltraText = 50;
  s.nEdgeSharpen = 25;
  s.dwEnables = 0xABCD;
  s.dCycleTestSpeed = 2.5;
  s.nCaptureProfile = 3;
  // The braces fill the fields in declaration order, exposure first and gain second.
  s.LowLight = {7874, 4};
  s.NormalLight = {400, 1};
  s.BrightLight = {75, 2};
  s.Manual = {390, 1};
  return s;
}

TEST_F(ImageSettings, AnEmptyFileGivesTheDefaults) {
  SAVE_LOAD_SETTINGS record = Sample();
  // With no bytes every key is missing, so a filled record shows that defaults win over old
  // values: exposure goes from 2886 to 121, not back to 2886 and not to the struct's 0.
  const SAVE_LOAD_SETTINGS s = CSaveLoadSettings::ReadSettingsFromINIBytes({}, record);
  EXPECT_EQ(s.nExposure, 121);
  EXPECT_EQ(s.nGain, 0);
  EXPECT_EQ(s.bAutoCapture, 1);
  EXPECT_EQ(s.bUseCaptureLEDs, 0);
  EXPECT_EQ((std::vector<int>{s.nImgLeft, s.nImgTop, s.nImgRight, s.nImgBottom}), (std::vector<int>{0, 0, 639, 479}));
  EXPECT_EQ(s.uJpegPercent, 50);
  EXPECT_EQ((std::vector<int>{s.bHistogramStretch, s.bGammaCorrection, s.bDocumentFilter, s.bEdgeSharpen}),
            (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(s.dCycleTestSpeed, 1.0);
  EXPECT_EQ(s.dGamma, 0.0);
  EXPECT_EQ(s.nCaptureProfile, 1);
  // The reader's default for a light profile is 1 and 1, which differs both from the sample's
  // values and from the zeros a new CAPTURE_SETTINGS starts with.
  for (const CAPTURE_SETTINGS& p : {s.LowLight, s.NormalLight, s.BrightLight, s.Manual})
    EXPECT_EQ(p, (CAPTURE_SETTINGS{1, 1}));
  // What the file does not hold stays as the record had it.
  EXPECT_EQ(s.nFrameRate, 9);
  EXPECT_EQ(s.dwEnables, 0xABCDu);
  EXPECT_EQ(s.pStrImgType, QStringLiteral("BW"));
  // A missing file reads the same.
  EXPECT_EQ(CSaveLoadSettings().ReadSettingsFromINIFile(Path("missing.ini"), record), s);
}

// A locale whose decimal separator is a comma must not leak into the file.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST_F(ImageSettings, WrittenFileHasTheLinesInOrderAndReadsBack) {
  // The locale owns the facet and deletes it with the last locale that uses it, so the bare new
  // needs no delete. global() returns the former locale, which is put back once the file is
  // written.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  CSaveLoadSettings store;
  ASSERT_TRUE(store.WriteSettingsToINIFile(Path("s.ini"), Sample()));
  std::locale::global(previous);
  QFile file(Path("s.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The comparison covers every byte, so the order of sections and keys and the CR LF endings are
  // part of the format. Strength and switch are separate keys: DocumentFilter=50 comes from
  // nUltraText, DocumentFilterEnabled=1 from bDocumentFilter.
  EXPECT_EQ(text.toStdString(),
            "[ImageCapture]\r\nUseIllumination=1\r\nAutoCapture=0\r\nExposure=2886\r\nGain=2\r\nFrameRate=4\r\n"
            "[ImageCropping]\r\nLeft=10\r\nTop=20\r\nRight=600\r\nBottom=400\r\n"
            "[ImageCompression]\r\nJpegCompressionFactor=75\r\n"
            "[ImageProcessing]\r\nbHistogramStretch=1\r\nbFlipImage=1\r\nGammaCorrection=7.5\r\nDocumentFilter=50\r\n"
            "EdgeSharpen=25\r\n"
            "[CalvaneApp]\r\nHistogramStretchEnabled=1\r\nGammaCorrectionEnabled=0\r\nDocumentFilterEnabled=1\r\n"
            "EdgeSharpenEnabled=0\r\nCycleTestSpeed=2.5\r\nCaptureProfileIndex=3\r\nLowLightExposure=7874\r\n"
            "LowLightGain=4\r\nNormalLightExposure=400\r\nNormalLightGain=1\r\nBrightLightExposure=75\r\n"
            "BrightLightGain=2\r\nManualSettingExposure=390\r\nManualSettingGain=1\r\n");
  SAVE_LOAD_SETTINGS expected = Sample();
  expected.bAutoCapture = 0;  // always written as 0
  // The sample serves again as the record to read into. The file says FrameRate=4, yet 9 is
  // expected, because the reader leaves that field alone.
  EXPECT_EQ(store.ReadSettingsFromINIFile(Path("s.ini"), Sample()), expected);
}

TEST_F(ImageSettings, ValuesBeyondTheirRangeStopAtItsNearestEnd) {
  // Section and key names match in any letter case, and plain LF line ends are accepted:
  // "[imagecapture]" with "exposure=-5" must be found, or the exposure would be the default 121
  // and not 0.
  const SAVE_LOAD_SETTINGS s = CSaveLoadSettings::ReadSettingsFromINIBytes(
      Ini("[imagecapture]\nexposure=-5\nGain=3\nUseIllumination=2\n"
          "[ImageCompression]\nJpegCompressionFactor=101\n"
          "[ImageProcessing]\nGammaCorrection=nan\nDocumentFilter=250\nEdgeSharpen=12abc\n"
          "[CalvaneApp]\nCycleTestSpeed=2,5\nCaptureProfileIndex=9\nLowLightGain=5\nHistogramStretchEnabled=0\n"
          "[ImageCropping]\nRight=99999\nBottom=-1\n"),
      {});
  EXPECT_EQ(s.nExposure, 0);
  // The top of the range depends on the key: Gain=3 stops at 2, while the LowLightGain=5 checked
  // below stops at 4.
  EXPECT_EQ(s.nGain, 2);
  EXPECT_EQ(s.bUseCaptureLEDs, 1);
  EXPECT_EQ(s.uJpegPercent, 100);
  EXPECT_EQ(s.dGamma, 0.0);  // no number
  EXPECT_EQ(s.nUltraText, 100);
  EXPECT_EQ(s.nEdgeSharpen, 12);      // leading digits, as profile integers read
  EXPECT_EQ(s.dCycleTestSpeed, 2.5);  // written where "," was the separator
  EXPECT_EQ(s.nCaptureProfile, 4);
  // Each key of a profile is handled alone: the exposure is missing and takes its default 1, the
  // gain is present and is limited to 4.
  EXPECT_EQ(s.LowLight, (CAPTURE_SETTINGS{1, 4}));
  EXPECT_EQ(s.bHistogramStretch, 0);
  // Crop edges are limited to 0..4095, each without regard to the others, so this input yields a
  // bottom of 0 next to a right edge of 4095.
  EXPECT_EQ(s.nImgRight, 4095);
  EXPECT_EQ(s.nImgBottom, 0);

  // The two decimals: within 0..100 percent and 0..5 seconds.
  const struct {
    const char* gammaText;
    const char* cycleText;
    double gamma;
    double cycle;
  } decimals[] = {
      {"150", "7.5", 100.0, 5.0},
      {"-2.5", "-1", 0.0, 0.0},
      {"abc", "1e9", 0.0, 5.0},
      {"inf", "-inf", 100.0, 0.0},
  };
  // Infinities count as numbers and stop at the end they point to: inf gives a gamma of 100 and
  // -inf a speed of 0. Text such as abc gives 0, not the default. Exponents are understood, so 1e9
  // reads as a huge value and stops at 5.
  for (const auto& row : decimals) {
    // Starting from a QByteArray makes each + join text; a string literal and a char pointer
    // cannot be added.
    const QByteArray file = QByteArray("[ImageProcessing]\nGammaCorrection=") + row.gammaText +
                            "\n[CalvaneApp]\nCycleTestSpeed=" + row.cycleText + "\n";
    const SAVE_LOAD_SETTINGS d = CSaveLoadSettings::ReadSettingsFromINIBytes(file, {});
    EXPECT_EQ(d.dGamma, row.gamma) << row.gammaText;
    EXPECT_EQ(d.dCycleTestSpeed, row.cycle) << row.cycleText;
  }
}

TEST_F(ImageSettings, AFailedWriteIsReportedAndLeavesWhatWasThere) {
  // A folder already holds the target's name, so the finished file cannot be put in its place.
  ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.ini"));
  QString error;
  EXPECT_FALSE(CSaveLoadSettings().WriteSettingsToINIFile(Path("taken.ini"), Sample(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QFileInfo(Path("taken.ini")).isDir());
  // Here the parent folder is missing, so the write fails without the folder being created.
  EXPECT_FALSE(CSaveLoadSettings().WriteSettingsToINIFile(Path("no/such/folder/s.ini"), Sample(), &error));
  // QDir::Files leaves folders out, which is why taken.ini is not listed. A leftover temporary
  // file would appear here beside system.ini.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"system.ini"}));  // nothing left half-written
}

TEST_F(ImageSettings, TheStoreKeepsWholeNumbersAndFileNamesOnlyWhenGiven) {
  REGISTRY_SETTINGS settings;
  settings.controlSettings = Sample();
  settings.pStrLastIniFile = QStringLiteral("/data/first.ini");
  ASSERT_TRUE(CSaveLoadSettings::WriteImageSettingsToRegistry(settings));
  // Decimals are cut, not rounded: 7.5 is stored as 7, where rounding would give 8. The store's
  // key for the speed is CycleSpeed, unlike CycleTestSpeed in the file.
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Imaging\\GammaCorrection")), QStringLiteral("7"));
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Imaging\\CycleSpeed")), QStringLiteral("2"));
  // A name without a value is skipped by the write and not erased, so the path from the first
  // write must still be there after the second.
  settings.pStrLastIniFile.reset();
  settings.pStrLastBaselineImage = QStringLiteral("/data/last.bmp");
  ASSERT_TRUE(CSaveLoadSettings::WriteImageSettingsToRegistry(settings));

  const REGISTRY_SETTINGS back = CSaveLoadSettings::ReadImageSettingsFromRegistry();
  SAVE_LOAD_SETTINGS expected = Sample();
  expected.dGamma = 7;
  expected.dCycleTestSpeed = 2;
  // Not kept in the store.
  expected.bAutoCapture = 0;
  // These fields come back as the struct's initial zeros, since the read starts from a new record.
  // The image type does survive in the store, so "BW" stays in the expected record.
  expected.nExposure = 0;
  expected.nGain = 0;
  expected.nFrameRate = 0;
  expected.dwEnables = 0;
  EXPECT_EQ(back.controlSettings, expected);
  EXPECT_EQ(back.pStrLastIniFile, QStringLiteral("/data/first.ini"));
  EXPECT_EQ(back.pStrLastBaselineImage, QStringLiteral("/data/last.bmp"));
  // A name that was never written comes back as no value, which is distinct from an empty string.
  EXPECT_FALSE(back.pStrLastCmdFile.has_value());
}

}  // namespace
