/*
 * Checks the Group 4 encoder bit by bit against written-out codes, then encoder and decoder
 * against each other, and the refusals of both. Images are packed rows with 1 for black and the
 * most significant bit leftmost. Encode and Decode wrap the calls under test, while BitText and
 * PadToByte bring real and expected output to the same text form.
 */
#include "devicelink/image/group4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "devicelink/image/group4_tables.h"

namespace {

using Rows = std::vector<std::uint8_t>;

std::size_t Stride(int width) {
  return (static_cast<std::size_t>(width) + 7) / 8;
}

// Only sets bits, so the rows must start at 0. For width 13, pixel (10, 1) lies in byte 2 * 1 + 1
// = 3 under the mask 0x80 >> 2 = 0x20.
void SetPixel(Rows& rows, int width, int x, int y) {
  rows[Stride(width) * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] |=
      static_cast<std::uint8_t>(0x80u >> (x & 7));
}

TSTRING Wrap(const Rows& rows) {
  return TSTRING(reinterpret_cast<const char*>(rows.data()), static_cast<unsigned>(rows.size()));
}

std::string BitText(const TSTRING& code) {
  std::string bits;
  for (unsigned i = 0; i < code.size; ++i)
    for (int b = 7; b >= 0; --b) bits += ((static_cast<unsigned char>(code.buffer[i]) >> b) & 1) != 0 ? '1' : '0';
  return bits;
}

// The string starts empty, so the returned length must equal its size. A refusal returns 0 and
// leaves the size at 0, which passes here and shows up only in the caller's comparison.
TSTRING Encode(const Rows& rows, int width, int height) {
  TSTRING rowString = Wrap(rows);
  TSTRING code(0u, true);
  const unsigned length = EncodeGroup4(&rowString, width, height, &code);
  EXPECT_EQ(length, code.size);
  return code;
}

// *error is written only on failure, so callers set it to kNone beforehand. A failure gives an
// empty vector, whatever is in out.
Rows Decode(const TSTRING& code, int width, int height, Group4Error* error = nullptr) {
  TSTRING out(0u, true);
  Group4Error e = Group4Error::kNone;
  if (!DecodeGroup4(reinterpret_cast<const unsigned char*>(code.buffer), code.size, width, height, &out, &e)) {
    if (error != nullptr) *error = e;
    return {};
  }
  return Rows(out.buffer, out.buffer + out.size);
}

const std::string kEofb = "000000000001000000000001";

std::string PadToByte(std::string bits) {
  while (bits.size() % 8 != 0) bits += '0';
  return bits;
}

// Within one colour's run codes, and within the mode codes with EOL, no code may be the prefix of another, or a
// decoder could not tell them apart.
TEST(Group4Tables, CodeSetsArePrefixFree) {
  auto text = [](group4::Code c) {
    std::string s;
    for (int i = c.length - 1; i >= 0; --i) s += ((c.bits >> i) & 1) != 0 ? '1' : '0';
    return s;
  };
  auto checkPrefixFree = [](const std::vector<std::string>& codes, const char* name) {
    // Every ordered pair is tried, so a duplicate code fails as well. rfind with position 0
    // matches only at the start of the text, which makes it a prefix test.
    for (std::size_t i = 0; i < codes.size(); ++i)
      for (std::size_t j = 0; j < codes.size(); ++j)
        if (i != j) {
          EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << name << ": " << codes[i] << " prefixes " << codes[j];
        }
  };
  // The colours are checked apart because a decoder knows which colour comes next; the extended
  // codes serve both and so join each set.
  for (int colour = 0; colour < 2; ++colour) {
    std::vector<std::string> codes;
    for (const auto& c : group4::kTerminating[colour]) codes.push_back(text(c));
    for (const auto& c : group4::kMakeup[colour]) codes.push_back(text(c));
    for (const auto& c : group4::kExtendedMakeup) codes.push_back(text(c));
    checkPrefixFree(codes, colour == 0 ? "white" : "black");
  }
  std::vector<std::string> modes = {text(group4::kPassCode), text(group4::kHorizontalCode), text(group4::kEolCode)};
  for (const auto& c : group4::kVerticalCodes) modes.push_back(text(c));
  checkPrefixFree(modes, "modes");
}

// With no change in either row, a1 and b1 both stand at 16 and each row costs the single bit 1.
// Three rows and the end-of-block make 27 bits, padded to 32.
TEST(Group4Encoder, AllWhiteRowsAreV0ThenEndOfBlock) {
  const Rows rows(Stride(16) * 3, 0);
  EXPECT_EQ(BitText(Encode(rows, 16, 3)), PadToByte("111" + kEofb));
}

// Runs of 2560 and more chain the extended make-up code for 2560, then the make-up and terminating codes of the rest.
TEST(Group4Encoder, LongRunsChainMakeupCodes) {
  struct Case {
    int whiteRun;
    std::string runCode;
  };
  const Case cases[] = {
      {2600,
       "000000011111"
       "00101001"},  // 2560 + terminating 40
      {2560,
       "000000011111"
       "00110101"},  // 2560 + terminating 0
      {5200,
       "000000011111"
       "000000011111"
       "11011"
       "101010"},  // 2 x 2560 + make-up 64 + terminating 16
      {1800,
       "00000001000"
       "10011"},  // extended make-up 1792 + terminating 8
  };
  // In the white reference row b1 is the row end, 8 to the right of a1; the difference of -8 is
  // outside -3..3, which rules out vertical mode.
  for (const Case& c : cases) {
    // The row is c.whiteRun white pixels, then 8 black ones (code 000101) to the end: one horizontal mode.
    const int width = c.whiteRun + 8;
    Rows rows(Stride(width), 0);
    for (int x = c.whiteRun; x < width; ++x) SetPixel(rows, width, x, 0);
    EXPECT_EQ(BitText(Encode(rows, width, 1)), PadToByte("001" + c.runCode + "000101" + kEofb)) << c.whiteRun;
  }
}

// A kind that no line below names, such as "white", leaves the image blank.
Rows Pattern(const std::string& kind, int width, int height) {
  Rows rows(Stride(width) * static_cast<std::size_t>(height), 0);
  // Seeded from the size alone, so a failing random image comes back the same on the next run.
  std::mt19937 rng(static_cast<unsigned>(width * 31 + height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool black = false;
      if (kind == "black") black = true;
      if (kind == "random") black = (rng() & 1) != 0;
      if (kind == "checker") black = ((x + y) & 1) != 0;
      if (kind == "stripes") black = (x / (1 + y % 7)) % 2 == 0;
      if (kind == "shapes") black = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < width * 3;
      // Gives runs beyond 2560 in both colours. At width 6001, row 2 starts black, so it is coded
      // as a white run of 0 and a black run of 5500.
      if (kind == "long") black = y % 3 == 1 ? x > 2600 : (y % 3 == 2 && x < 5500);
      if (black) SetPixel(rows, width, x, y);
    }
  }
  return rows;
}

TEST(Group4Codec, DecodesWhatItEncodes) {
  struct Case {
    const char* kind;
    int width;
    int height;
  } const cases[] = {{"white", 8, 1},      {"black", 1, 1},     {"black", 64, 5},    {"random", 8, 8},
                     {"random", 13, 9},    {"random", 640, 48}, {"checker", 33, 12}, {"checker", 2048, 4},
                     {"stripes", 200, 30}, {"shapes", 77, 50},  {"long", 6001, 9},   {"long", 8192, 6}};
  for (const Case& c : cases) {
    const Rows rows = Pattern(c.kind, c.width, c.height);
    const TSTRING code = Encode(rows, c.width, c.height);
    Group4Error error = Group4Error::kNone;
    // Whole bytes are compared, so at a width such as 13 the decoder has to return the pad bits as
    // 0 too, the way Pattern leaves them.
    EXPECT_EQ(Decode(code, c.width, c.height, &error), rows)
        << c.kind << " " << c.width << "x" << c.height << ": " << Group4ErrorText(error);
  }
}

// At width 13, a white last pixel followed by set pad bits gives a change at 13, which FindChanges
// drops because it is not below the width.
TEST(Group4Encoder, PadBitsCountAsWhite) {
  Rows rows = Pattern("random", 13, 4);
  const TSTRING clean = Encode(rows, 13, 4);
  for (int y = 0; y < 4; ++y) rows[Stride(13) * y + 1] |= 0x07;  // the three pad bits of each row
  EXPECT_EQ(BitText(Encode(rows, 13, 4)), BitText(clean));
}

TEST(Group4Encoder, RefusesBadArguments) {
  const Rows rows(Stride(16) * 2, 0);
  TSTRING rowString = Wrap(rows);
  TSTRING out(0u, true);
  EXPECT_EQ(EncodeGroup4(&rowString, 0, 2, &out), 0u);
  EXPECT_EQ(EncodeGroup4(&rowString, 16, 3, &out), 0u);  // fewer bytes than three rows
  EXPECT_EQ(EncodeGroup4(&rowString, 16, 2, nullptr), 0u);
  EXPECT_EQ(out.size, 0u);
}

TEST(Group4Decoder, RefusesDamagedCode) {
  // The padding adds zero bits that the decoder is given as well: "1" becomes the byte 10000000.
  // An empty text gives no bytes at all.
  auto fromBits = [](const std::string& bits) {
    TSTRING code(0u, true);
    const std::string padded = PadToByte(bits);
    for (std::size_t i = 0; i < padded.size(); i += 8)
      code.AppendChar(static_cast<int>(std::stoul(padded.substr(i, 8), nullptr, 2)));
    return code;
  };
  struct Case {
    const char* name;
    std::string bits;
    int width;
    int height;
    Group4Error expected;
  } const cases[] = {
      {"ends after one of two rows", "1", 8, 2, Group4Error::kShortData},
      {"end-of-block before the last row", "1" + kEofb, 8, 2, Group4Error::kShortData},
      {"no code at all", "", 8, 1, Group4Error::kShortData},
      {"zero bits that are no EOL", "0000000011", 8, 1, Group4Error::kBadCode},
      {"EOL inside a row", "010" + kEofb, 8, 1, Group4Error::kBadCode},  // VL1 then EOL
      {"uncompressed-mode extension", "0000001111", 8, 1, Group4Error::kUnsupported},
      {"vertical step past the row end", "0000011", 8, 1, Group4Error::kBadPosition},  // VR3 from b1 = 8
      {"vertical step before the row start",
       "000010"
       "000010",
       8, 1, Group4Error::kBadPosition},
      {"horizontal runs longer than the row",
       "001"
       "10011"
       "0011",
       8, 1, Group4Error::kBadPosition},  // 8 + 5
      {"pass with nothing to pass", "0001", 8, 1, Group4Error::kBadPosition},
      {"run code cut short",
       "001"
       "0000",
       8, 1, Group4Error::kShortData},
  };
  for (const Case& c : cases) {
    Group4Error error = Group4Error::kNone;
    // The empty result shows that the code was refused, the error below that it was refused for
    // the expected reason.
    EXPECT_TRUE(Decode(fromBits(c.bits), c.width, c.height, &error).empty()) << c.name;
    EXPECT_EQ(error, c.expected) << c.name << ": " << Group4ErrorText(error);
  }
}

}  // namespace
