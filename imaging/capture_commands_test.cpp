// The capture commands the Imaging view sends.
#include "imaging/capture_commands.h"

#include <gtest/gtest.h>

#include "imaging/save_load_settings.h"

namespace {

// The default crop of a 640 x 480 imager: lines 1, 1, 640, 480.
SAVE_LOAD_SETTINGS FullFrame() {
  SAVE_LOAD_SETTINGS s;
  s.nImgLeft = 1;
  s.nImgTop = 1;
  s.nImgRight = 640;
  s.nImgBottom = 480;
  return s;
}

TEST(CaptureCommands, ProcessedCaptureCarriesTheProcessingInItsOrderAndKeepsTheLimitedWindow) {
  SAVE_LOAD_SETTINGS s = FullFrame();
  EXPECT_EQ(CCaptureCommands::ProcessedCommand(s, 639, 479), "IMGSHP1L1T639R479B6F.");
  EXPECT_EQ(s.nImgRight, 639);
  EXPECT_EQ(s.nImgBottom, 479);

  s.dGamma = 10;
  s.bGammaCorrection = 1;
  s.nEdgeSharpen = 50;
  s.bEdgeSharpen = 1;
  s.bFlipImage = 1;
  s.nUltraText = 100;
  s.bDocumentFilter = 1;
  s.bHistogram = 1;
  s.bHistogramStretch = 1;
  EXPECT_EQ(CCaptureCommands::ProcessedCommand(s, 639, 479), "IMGSHP1L1T639R479B12E180Y100K1H255U6F.");

  // A fractional gamma is truncated before the division: 2.5 % is 25.
  s.dGamma = 2.5;
  EXPECT_NE(CCaptureCommands::ProcessedCommand(s, 639, 479).find("180Y25K1H"), std::string::npos);
}

TEST(CaptureCommands, ProcessingThatIsOffOrZeroIsLeftOut) {
  SAVE_LOAD_SETTINGS s = FullFrame();
  s.nEdgeSharpen = 0;
  s.bEdgeSharpen = 1;  // enabled at 0 %
  s.dGamma = 50;       // not enabled
  s.bHistogram = 1;    // chosen, not enabled
  s.nUltraText = 40;
  s.bDocumentFilter = 0;
  EXPECT_EQ(CCaptureCommands::ProcessedCommand(s, 1279, 799), "IMGSHP1L1T640R480B6F.");
}

TEST(CaptureCommands, BaselineAndSnapCommands) {
  EXPECT_EQ(CCaptureCommands::BaselineCommand(639, 479), "IMGSHP0L0T639R479B8F.");

  struct Row {
    int leds, profile, exposure, gain;
    const char* command;
  } rows[] = {
      {0, 0, 2886, 2, "IMGSNP1B."},         // Auto Exposure sends neither exposure nor gain
      {1, 0, 2886, 2, "IMGSNP1B1L."},       //
      {0, 1, 7800, 2, "IMGSNP1B7800E2G."},  //
      {1, 4, 0, 1, "IMGSNP1B1L1G."},        // exposure 0 left out
      {0, 2, 390, 0, "IMGSNP1B390E."},      // gain 0 left out
  };
  for (const Row& r : rows) {
    SAVE_LOAD_SETTINGS s;
    s.bUseCaptureLEDs = static_cast<std::int16_t>(r.leds);
    s.nCaptureProfile = r.profile;
    s.nExposure = r.exposure;
    s.nGain = r.gain;
    EXPECT_EQ(CCaptureCommands::SnapCommand(s), r.command) << r.command;
  }
}

}  // namespace
