/*
 * The parsers stay within the given length, since the text needs no terminating zero, and refuse
 * malformed input through their return value. ParseDecimal and ParseHex32 write their output only
 * on success, while ParseDeviceTypeAnswer sets *bootRunning once the prefix matches, even if it
 * then returns 0.
 */
#include "devicelink/session/download_answers.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace download_answers {

bool ParseDecimal(const char* text, unsigned length, int* value) {
  if (length == 0) return false;
  int64_t n = 0;
  for (unsigned i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    // Clamping at each step keeps n small enough that n * 10 + 9 cannot overflow, however many
    // digits follow.
    n = std::min<int64_t>(n * 10 + (text[i] - '0'), INT_MAX);
  }
  *value = static_cast<int>(n);
  return true;
}

bool ParseHex32(const char* text, unsigned length, uint32_t* value) {
  if (length == 0) return false;
  uint64_t n = 0;
  for (unsigned i = 0; i < length; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    n = n * 16 + static_cast<unsigned>(digit);
    // Tested after each digit, so leading zeros are accepted at any length but "100000000" fails
    // at its ninth digit.
    if (n > UINT32_MAX) return false;
  }
  *value = static_cast<uint32_t>(n);
  return true;
}

int ParseDeviceTypeAnswer(const TSTRING& reply, bool* bootRunning) {
  const std::string_view text(reply.buffer, reply.size);
  std::size_t pos = 0;
  if (text.starts_with("APP,")) {
    pos = 4;
    *bootRunning = false;
  } else if (text.starts_with("BOOT,")) {
    pos = 5;
    *bootRunning = true;
  } else {
    return 0;
  }
  int64_t type = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    type = type * 10 + (text[pos++] - '0');
    if (type > INT_MAX) return 0;
  }
  if (pos < text.size() && text[pos] == ',') ++pos;
  // For "APP,12,\r" pos is 7 of 8, which leaves the one byte required; its value is not compared.
  if (type == 0 || text.size() - pos != 1) return 0;
  return static_cast<int>(type);
}

}  // namespace download_answers
