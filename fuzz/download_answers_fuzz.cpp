// The device's answers while a download is prepared (its type, a size limit, the application mask): any bytes give
// an answer or a refusal, and each parser agrees with a plain reading of the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devicelink/session/download_answers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool AllOf(std::string_view text, bool (*digit)(char)) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!digit(c)) return false;
  return true;
}

bool Decimal(char c) {
  return c >= '0' && c <= '9';
}

bool Hex(char c) {
  return Decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The digits without their leading zeros ("" for zero).
std::string_view Significant(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

void CheckDecimal(std::string_view text) {
  int value = -1;
  const bool parsed = download_answers::ParseDecimal(text.data(), static_cast<unsigned>(text.size()), &value);
  Check(parsed == AllOf(text, Decimal));
  if (!parsed) return;
  const std::string_view digits = Significant(text);
  // Ten digits may still pass the limit; more always do.
  const long long plain = digits.size() > 10 ? 1LL << 40 : (digits.empty() ? 0 : std::stoll(std::string(digits)));
  Check(value == (plain > INT32_MAX ? INT32_MAX : plain));
}

void CheckHex(std::string_view text) {
  uint32_t value = 0xDEADBEEF;
  const bool parsed = download_answers::ParseHex32(text.data(), static_cast<unsigned>(text.size()), &value);
  const std::string_view digits = Significant(text);
  Check(parsed == (AllOf(text, Hex) && digits.size() <= 8));
  if (parsed) Check(value == (digits.empty() ? 0 : std::stoul(std::string(digits), nullptr, 16)));
}

void CheckDeviceType(std::string_view text) {
  TSTRING reply;
  Check(reply.Append(text.data(), static_cast<unsigned>(text.size())));
  bool boot = false;
  const int type = download_answers::ParseDeviceTypeAnswer(reply, &boot);
  Check(type >= 0);
  if (type == 0) return;
  // Accepted: the prefix says who answered, the number is the type, and one byte ends it after an optional comma.
  const std::string_view prefix = boot ? "BOOT," : "APP,";
  Check(text.starts_with(prefix));
  std::string_view rest = text.substr(prefix.size());
  std::size_t digits = 0;
  while (digits < rest.size() && Decimal(rest[digits])) ++digits;
  Check(digits > 0 && Significant(rest.substr(0, digits)).size() <= 10);
  Check(std::stoll(std::string(rest.substr(0, digits))) == type);
  rest.remove_prefix(digits);
  if (rest.size() == 2) Check(rest.front() == ',');
  Check(rest.size() == 1 || rest.size() == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // the answers are a few bytes; a long one tells nothing more
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckDecimal(text);
  CheckHex(text);
  CheckDeviceType(text);
  return 0;
}
