// Serial port names: enumeration of the machine's ports, their sort order, the names carried by hot-plug
// notifications and the 16-bit form in which the application passes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The port offered when nothing else is known.
inline constexpr const char* kDefaultPortName = "/dev/ttyS0";

// Device paths of the ttys under sysClassTty that have real hardware behind them (ttyS with a UART, ttyUSB,
// ttyACM, ttyAMA), sorted with ComparePortNames, followed by the colon-separated paths of extraPorts (may be null)
// in their own order, without empty entries or repeats.
[[nodiscard]] std::vector<std::string> ListSerialPorts(const std::string& sysClassTty, const char* extraPorts);

// Sort order of port names: a shorter name first, names of equal length without regard to case, so ttyS2 comes
// before ttyS10.
[[nodiscard]] bool ComparePortNames(const std::string& a, const std::string& b);

// The port named in a hot-plug notification: the text between the first '(' and the last ')' when there are
// both ("USB Serial Port (/dev/ttyUSB0)"), else the whole name.
[[nodiscard]] std::string NotifiedPortName(const char* deviceName);

// 16-bit port names hold one 8-bit character per unit. False when the text is null or has a unit above 0xFF.
[[nodiscard]] bool NarrowPortName(const char16_t* wide, std::string* out);

// Copies the name with a terminating zero; false (out untouched) when it does not fit in capacity units.
bool WidenPortName(const std::string& name, char16_t* out, size_t capacity);
