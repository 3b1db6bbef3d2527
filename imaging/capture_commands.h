// CCaptureCommands: the menu commands with which the Imaging view asks the imager for a picture. The snap command
// sets up the exposure before each capture; the baseline capture asks for the whole sensor as an 8-bit picture; the
// processed capture asks for the crop window with the device's own processing, in format 6.
#pragma once

#include <string>

struct SAVE_LOAD_SETTINGS;

class CCaptureCommands {
 public:
  // Sent after the configuration items are read or written, so that the device takes them.
  static constexpr const char* kExecuteCommand = "BEPEXE1.";

  // "IMGSNP1B", "1L" with LEDs on, then (unless the profile is Auto Exposure) the exposure with "E" and the gain with
  // "G", each only when above 0; ".".
  [[nodiscard]] static std::string SnapCommand(const SAVE_LOAD_SETTINGS& settings);
  // The whole sensor: width and height are its last column and row ("IMGSHP0L0T639R479B8F.").
  [[nodiscard]] static std::string BaselineCommand(int width, int height);
  // The crop window and the device processing chosen, in this order: edge sharpening "E", flip "180Y", gamma "K",
  // histogram stretch "1H", document filter "U"; then "6F.". The window's right and bottom are first limited to width
  // and height (the sensor's last column and row), and the limited values stay in the record.
  [[nodiscard]] static std::string ProcessedCommand(SAVE_LOAD_SETTINGS& settings, int width, int height);
};
