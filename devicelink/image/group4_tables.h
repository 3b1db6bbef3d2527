// Code tables of T.4/T.6 coding shared by the Group 4 encoder and decoder, and the changing-position table with which
// the encoder finds colour changes a byte at a time.
//
// The codes are written down as "0"/"1" text, as the standard prints them, and turned into (bits, length) pairs at
// compile time, so a mistyped code fails the build's prefix checks in the tests instead of hiding in hex.
#pragma once

#include <array>
#include <cstdint>

namespace group4 {

struct Code {
  std::uint16_t bits = 0;   // the code, right-aligned
  std::uint8_t length = 0;  // in bits, 1..13
};

consteval Code ParseCode(const char* text) {
  Code code;
  for (const char* p = text; *p != 0; ++p) {
    if (*p != '0' && *p != '1') throw "code text holds only 0 and 1";
    code.bits = static_cast<std::uint16_t>((code.bits << 1) | (*p == '1' ? 1 : 0));
    ++code.length;
  }
  if (code.length == 0 || code.length > 13) throw "code length out of range";
  return code;
}

enum Colour { kWhite = 0, kBlack = 1 };

inline constexpr int kTerminatingCodes = 64;     // runs 0..63
inline constexpr int kMakeupCodes = 27;          // runs 64..1728, per colour
inline constexpr int kExtendedMakeupCodes = 13;  // runs 1792..2560, both colours
inline constexpr int kLongestMakeup = 2560;

extern const std::array<std::array<Code, kTerminatingCodes>, 2> kTerminating;
extern const std::array<std::array<Code, kMakeupCodes>, 2> kMakeup;
extern const std::array<Code, kExtendedMakeupCodes> kExtendedMakeup;

inline constexpr Code kPassCode = ParseCode("0001");
inline constexpr Code kHorizontalCode = ParseCode("001");
// Vertical mode codes indexed by a1 - b1 + 3 (VL3 .. VR3).
inline constexpr std::array<Code, 7> kVerticalCodes = {ParseCode("0000010"), ParseCode("000010"), ParseCode("010"),
                                                       ParseCode("1"),       ParseCode("011"),    ParseCode("000011"),
                                                       ParseCode("0000011")};
inline constexpr Code kEolCode = ParseCode("000000000001");

// The make-up code for a run that is a multiple of 64 in 64..2560.
inline const Code& MakeupCode(int colour, int run) {
  const int index = run / 64 - 1;
  return index < kMakeupCodes ? kMakeup[colour][index] : kExtendedMakeup[index - kMakeupCodes];
}

// For each byte value, the bit positions (0 = most significant) at which a bit differs from the one before it, the
// bit before position 0 taken as 0; ended by -1.
using ChangingPositions = std::array<std::array<std::int16_t, 9>, 256>;
consteval ChangingPositions MakeChangingPositions() {
  ChangingPositions table{};
  for (int value = 0; value < 256; ++value) {
    int n = 0;
    int previous = 0;
    for (int pos = 0; pos < 8; ++pos) {
      const int bit = (value >> (7 - pos)) & 1;
      if (bit != previous) table[value][n++] = static_cast<std::int16_t>(pos);
      previous = bit;
    }
    table[value][n] = -1;
  }
  return table;
}
inline constexpr ChangingPositions kChangingPositions = MakeChangingPositions();

}  // namespace group4
