// Escape, hex and display forms of the byte and wide strings: round trips must give the input back, and no form may
// write beyond the capacity of a fixed-size string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devicelink/strings/tstring.h"
#include "devicelink/strings/twstring.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Built from the stored size, not from the terminator, so zero bytes inside the text take part in
// the comparison.
std::string Str(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}

// One string runs through all the forms in turn: each pair of steps must restore the input, which
// the next pair then starts from.
void RoundTrips(const std::string& input) {
  const auto length = static_cast<unsigned>(input.size());
  TSTRING s(input.data(), length, true, false);
  Check(s.EscapeNonPrintable());
  // Holds whether char is signed or not: a byte from 0x80 up fails the lower bound as a negative
  // value or the upper one as a positive value.
  for (unsigned i = 0; i < s.size; ++i) Check(s.buffer[i] >= 0x20 && s.buffer[i] <= 0x7E);
  Check(s.Unescape() && Str(s) == input);
  Check(s.EscapeAll() && s.size == 3 * length);
  Check(s.Unescape() && Str(s) == input);
  Check(s.ToHex() && s.size == 2 * length);
  Check(s.FromHex() && Str(s) == input);
  Check(s.Widen() && s.size == 2 * length);
  Check(s.Narrow() && Str(s) == input);

  TWSTRING w;
  Check(w.CopyFromRaw(input.data(), length));
  // Taken from the loaded string, not from the input, because an odd last byte makes no full
  // 16-bit unit.
  const std::u16string wide(w.buffer, w.size);
  Check(w.EscapeNonPrintable());
  Check(w.Unescape() && std::u16string(w.buffer, w.size) == wide);
  Check(w.ToHex());
  Check(w.FromHex() && std::u16string(w.buffer, w.size) == wide);
  TSTRING raw;
  // Clearing the lowest bit of the length drops that unpaired byte: 5 bytes load as two units and
  // give 4 bytes back.
  Check(w.CopyRawTo(&raw) && Str(raw) == input.substr(0, length & ~1u));
}

void Display(const std::string& input, uint8_t flags) {
  const bool controls = flags & 1, asHex = flags & 2, backslash = flags & 4, printable = flags & 8, high = flags & 16,
             lineBreak = flags & 32;
  const auto length = static_cast<unsigned>(input.size());
  TSTRING s(input.data(), length, true, false);
  Check(s.TranslateForDisplay(controls, asHex, backslash, printable, high, lineBreak));
  Check(s.size >= length && s.buffer[s.size] == 0);
  // Printable output is demanded for this combination only; the other three flags may have any
  // value.
  if (controls && high && !lineBreak) {
    for (unsigned i = 0; i < s.size; ++i) Check(s.buffer[i] >= 0x20 && s.buffer[i] <= 0x7E);
  }
}

// Fixed capacity: every form may fail, but stays inside the buffer (the sanitizers watch) and keeps the invariants.
void Fixed(const std::string& input, unsigned capacity) {
  const auto length = static_cast<unsigned>(input.size());
  for (int form = 0; form < 5; ++form) {
    // With a capacity of 4 and 10 input bytes, 4 are copied, and EscapeAll, which makes three
    // characters of each byte, has no room for its 12.
    TSTRING s(capacity, false);
    s.Copy(input.data(), length < capacity ? length : capacity);
    switch (form) {
      case 0:
        s.EscapeNonPrintable();
        break;
      case 1:
        s.EscapeAll();
        break;
      case 2:
        s.ToHex();
        break;
      case 3:
        s.TranslateForDisplay(true, false, false, true, true, true);
        break;
      default:
        s.Widen();
        break;
    }
    Check(s.size <= s.GetCapacity() && s.buffer[s.size] == 0);
  }
}

// Arbitrary text through the readers: they may fail, never grow the text, and keep the terminator.
void Readers(const std::string& input) {
  const auto length = static_cast<unsigned>(input.size());
  // Each form gets a new string, since a reader changes the text in place.
  for (int form = 0; form < 3; ++form) {
    TSTRING s(input.data(), length, true, false);
    bool incomplete = false;
    if (form == 0) s.Unescape();
    if (form == 1) s.FromHex();
    if (form == 2) s.FromQuotedHex(&incomplete);
    Check(s.size <= length && s.buffer[s.size] == 0);
  }
  TWSTRING w;
  w.CopyWidened(input.data(), length);
  w.Unescape();
  Check(w.size <= length);
  w.CopyWidened(input.data(), length);
  w.FromQuotedHex(nullptr);
  Check(w.size <= length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes are options, so the text holds 0 to 4094 bytes and may be empty.
  if (size < 2 || size > 4096) return 0;
  const uint8_t flags = data[0];
  const unsigned capacity = data[1];
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  RoundTrips(input);
  Display(input, flags);
  Fixed(input, capacity);
  Readers(input);
  return 0;
}
