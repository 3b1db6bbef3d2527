/*
 * Builds the imager's menu commands as plain strings; nothing is sent from here. A command starts
 * with a fixed prefix, takes number-and-letter pairs in a set order and ends with a full stop. The
 * snap and processed commands leave out options that are off or zero.
 */
#include "imaging/capture_commands.h"

#include <algorithm>
#include <cmath>

#include "imaging/save_load_settings.h"

namespace {

// The capture profile without exposure or gain of its own.
constexpr int kAutoExposureProfile = 0;

}  // namespace

std::string CCaptureCommands::SnapCommand(const SAVE_LOAD_SETTINGS& settings) {
  std::string command = "IMGSNP1B";
  if (settings.bUseCaptureLEDs == 1) command += "1L";
  // With this profile both values stay out even when the record holds them.
  if (settings.nCaptureProfile != kAutoExposureProfile) {
    if (settings.nExposure > 0) command += std::to_string(settings.nExposure) + "E";
    if (settings.nGain > 0) command += std::to_string(settings.nGain) + "G";
  }
  return command + ".";
}

std::string CCaptureCommands::BaselineCommand(int width, int height) {
  return "IMGSHP0L0T" + std::to_string(width) + "R" + std::to_string(height) + "B8F.";
}

std::string CCaptureCommands::ProcessedCommand(SAVE_LOAD_SETTINGS& settings, int width, int height) {
  settings.nImgRight = std::min(settings.nImgRight, width);
  settings.nImgBottom = std::min(settings.nImgBottom, height);
  std::string command = "IMGSHP" + std::to_string(settings.nImgLeft) + "L" + std::to_string(settings.nImgTop) + "T" +
                        std::to_string(settings.nImgRight) + "R" + std::to_string(settings.nImgBottom) + "B";
  if (settings.bEdgeSharpen != 0 && settings.nEdgeSharpen > 0) {
    // Multiplying first keeps the integer division from losing the value: 50 * 24 / 100 is 12,
    // while 50 / 100 would be 0.
    command += std::to_string(settings.nEdgeSharpen * 24 / 100) + "E";
  }
  if (settings.bFlipImage != 0) command += "180Y";
  if (settings.bGammaCorrection != 0 && settings.dGamma > 0) {
    // The cast leaves integer arithmetic, so no decimal point reaches the command: 2.5 gives 2500,
    // then 25.
    command += std::to_string(static_cast<long long>(std::trunc(settings.dGamma * 1000)) / 100) + "K";
  }
  if (settings.bHistogram != 0 && settings.bHistogramStretch != 0) command += "1H";
  if (settings.bDocumentFilter != 0 && settings.nUltraText > 0) {
    // Per cent scaled to 255: 40 gives 102.
    command += std::to_string(settings.nUltraText * 255 / 100) + "U";
  }
  return command + "6F.";
}
