/*
 * Builds the port list by filtering the tty entries of a sysfs directory, sorting them and
 * appending the caller's extra paths, and converts port names between their forms. File system
 * errors shorten the list and are not reported.
 */
#include "devicelink/serial/serial_port_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// With position 0, rfind tries only the start of the text.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A ttyS entry exists for every possible 8250 line; only those whose UART type is not 0 (unknown) are real.
bool HasUart(const fs::path& entry) {
  // A missing or unreadable type file fails the extraction and counts as no UART.
  std::ifstream in(entry / "type");
  int type = 0;
  return static_cast<bool>(in >> type) && type != 0;
}

bool IsRealSerialPort(const fs::path& entry) {
  const std::string name = entry.filename().string();
  std::error_code ec;
  // Drops ttys without hardware, such as virtual consoles.
  if (!fs::exists(entry / "device", ec)) return false;
  if (StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") || StartsWith(name, "ttyAMA")) return true;
  return StartsWith(name, "ttyS") && HasUart(entry);
}

}  // namespace

bool ComparePortNames(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::vector<std::string> ListSerialPorts(const std::string& sysClassTty, const char* extraPorts) {
  std::vector<std::string> ports;
  std::error_code ec;
  // A directory that cannot be opened sets ec, so the loop never runs; a later error keeps the
  // ports found so far.
  for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsRealSerialPort(it->path())) ports.push_back("/dev/" + it->path().filename().string());
  }
  std::sort(ports.begin(), ports.end(), ComparePortNames);

  const std::string extra = extraPorts != nullptr ? extraPorts : "";
  size_t start = 0;
  // For "a:b" start goes 0, 2, 4 and stops past size 3; an empty text takes one pass, whose empty
  // path is dropped.
  while (start <= extra.size()) {
    size_t end = extra.find(':', start);
    if (end == std::string::npos) end = extra.size();
    std::string path = extra.substr(start, end - start);
    if (!path.empty() && std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
    start = end + 1;
  }
  return ports;
}

std::string NotifiedPortName(const char* deviceName) {
  if (deviceName == nullptr) return {};
  std::string name = deviceName;
  const auto open = name.find('(');
  const auto close = name.rfind(')');
  // ")x(" fails close > open and comes back whole, while "()" gives an empty name.
  if (open != std::string::npos && close != std::string::npos && close > open) {
    return name.substr(open + 1, close - open - 1);
  }
  return name;
}

bool NarrowPortName(const char16_t* wide, std::string* out) {
  if (wide == nullptr || out == nullptr) return false;
  std::string name;
  for (const char16_t* p = wide; *p != 0; ++p) {
    // Returns before out is assigned, so a refused name leaves it untouched.
    if (*p > 0xFF) return false;
    name += static_cast<char>(*p);
  }
  *out = std::move(name);
  return true;
}

bool WidenPortName(const std::string& name, char16_t* out, size_t capacity) {
  // A name of exactly capacity characters is refused, as the zero needs a unit too.
  if (out == nullptr || name.size() >= capacity) return false;
  // Without the cast a signed 0xE9 would widen to 0xFFE9, which NarrowPortName refuses.
  for (size_t i = 0; i < name.size(); ++i) out[i] = static_cast<unsigned char>(name[i]);
  out[name.size()] = 0;
  return true;
}
