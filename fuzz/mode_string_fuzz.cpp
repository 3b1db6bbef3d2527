// Mode strings come from settings files the user can edit; the parser must take any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devicelink/serial/mode_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ModeSettings settings;
  if (ParseModeString(text, &settings) != ModeStringError::kOk) return 0;
  // What parses must be in range and format back to a string that parses to the same settings.
  if (settings.port.empty() || settings.baud == 0 || settings.dataBits < 5 || settings.dataBits > 8 ||
      (settings.stopBits != 1 && settings.stopBits != 2)) {
    std::abort();
  }
  ModeSettings again;
  if (ParseModeString(FormatModeString(settings), &again) != ModeStringError::kOk || again.port != settings.port ||
      again.baud != settings.baud || again.parity != settings.parity || again.dataBits != settings.dataBits ||
      again.stopBits != settings.stopBits) {
    std::abort();
  }
  return 0;
}
