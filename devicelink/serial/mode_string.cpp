/*
 * Turns a mode string into checked settings and back. Parsing cuts at the last colon, splits the
 * rest into four fields and checks them from left to right, so the first bad field decides the
 * error. Formatting joins the values without checking them.
 */
#include "devicelink/serial/mode_string.h"

#include <cctype>

namespace {

// Splits "a,b,c,d" into exactly four fields.
bool SplitFields(std::string_view text, std::string_view fields[4]) {
  for (int i = 0; i < 3; ++i) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    fields[i] = text.substr(0, comma);
    text.remove_prefix(comma + 1);
  }
  // A fourth comma means extra fields. An empty last field passes here, so "9600,N,8," is later
  // refused for its stop bits and not for its layout.
  if (text.find(',') != std::string_view::npos) return false;
  fields[3] = text;
  return true;
}

bool IsSingleDigitIn(std::string_view field, char low, char high) {
  return field.size() == 1 && field[0] >= low && field[0] <= high;
}

}  // namespace

ModeStringError ParseModeString(std::string_view mode, ModeSettings* out) {
  const auto colon = mode.rfind(':');
  if (colon == std::string_view::npos) return ModeStringError::kNoColon;
  const std::string_view port = mode.substr(0, colon);
  // A NUL inside the name would cut the path short in calls that take C strings.
  if (port.empty() || port.find('\0') != std::string_view::npos) return ModeStringError::kEmptyPort;

  std::string_view fields[4];
  if (!SplitFields(mode.substr(colon + 1), fields)) return ModeStringError::kBadLayout;

  const std::string_view baudText = fields[0];
  // The length is checked before any arithmetic: 999999999 fits in 32 bits, while a ten-digit
  // 4294967296 would wrap to 0.
  if (baudText.empty() || baudText.size() > 9) return ModeStringError::kBadBaud;
  unsigned baud = 0;
  for (char c : baudText) {
    if (c < '0' || c > '9') return ModeStringError::kBadBaud;
    baud = baud * 10 + static_cast<unsigned>(c - '0');  // at most 9 digits: fits
  }
  if (baud == 0) return ModeStringError::kZeroBaud;

  if (fields[1].size() != 1) return ModeStringError::kBadParity;
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 0x7F can be.
  const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[1][0])));
  if (std::string_view("NOEMS").find(parity) == std::string_view::npos) return ModeStringError::kBadParity;

  if (!IsSingleDigitIn(fields[2], '5', '8')) return ModeStringError::kBadDataBits;
  if (!IsSingleDigitIn(fields[3], '1', '2')) return ModeStringError::kBadStopBits;

  // With a null out the text is only checked.
  if (out != nullptr) {
    out->port.assign(port);
    out->baud = baud;
    out->parity = parity;
    out->dataBits = fields[2][0] - '0';
    out->stopBits = fields[3][0] - '0';
  }
  return ModeStringError::kOk;
}

std::string FormatModeString(const ModeSettings& settings) {
  std::string mode = settings.port;
  mode += ':';
  mode += std::to_string(settings.baud);
  mode += ',';
  mode += settings.parity;
  mode += ',';
  mode += std::to_string(settings.dataBits);
  mode += ',';
  mode += std::to_string(settings.stopBits);
  return mode;
}
