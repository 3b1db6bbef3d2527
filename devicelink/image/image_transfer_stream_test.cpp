#include "devicelink/image/image_transfer_stream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "devicelink/image/kim_test_support.h"

namespace {

using namespace kim_test;

}  // namespace

void PrintTo(const ImageTransferHeader& h, std::ostream* os) {
  *os << "depth " << h.depth << (h.coded ? " coded " : " uncoded ") << h.width << "x" << h.height << " window "
      << h.left << "," << h.top << "-" << h.right << "," << h.bottom << " step " << h.step;
}

namespace {

// The in/out fields of DecodeImageTransferStream, set to values no header gives so that changes show.
using Fields = ImageTransferHeader;
constexpr Fields kUntouched{0, false, 0, 0, -1, -1, -1, -1, -1};

bool Decode(const TSTRING& in, BITSTRING* out, Fields* f, KimError* error = nullptr) {
  return DecodeImageTransferStream(&in, out, &f->coded, &f->width, &f->height, &f->depth, &f->left, &f->top, &f->right,
                                   &f->bottom, &f->step, error);
}

TSTRING Text(const std::string& s) {
  return TSTRING(s.data(), static_cast<unsigned>(s.size()));
}

TEST(ImageTransferStream, BuildsHeaderAndCodedGreyData) {
  const TSTRING pixels = ToTString({100, 103, 95});
  BITSTRING out(8, true);
  ASSERT_TRUE(BuildImageTransferStream(&out, &pixels, true, 3, 1, 8, 128, 10, 20, 12, 20, 1));
  EXPECT_EQ(std::string(out.buffer, out.size), std::string("]!!)8bT(0003000100100020001200200001\x86\x43\x85\xF8\r\n"));

  Fields f = kUntouched;
  BITSTRING back(8, true);
  ASSERT_TRUE(Decode(out, &back, &f));
  EXPECT_EQ(FromTString(back), (Bytes{100, 103, 95}));
  EXPECT_EQ(f, (Fields{8, true, 3, 1, 10, 20, 12, 20, 1}));
}

TEST(ImageTransferStream, UncodedBinaryRowsArePaddedToBytes) {
  // Row 0: W B W B W B W B W W; row 1: all black except the last pixel.
  const Bytes pixels = {255, 0, 200, 0, 128, 127, 255, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
  const TSTRING in = ToTString(pixels);
  BITSTRING out(8, true);
  ASSERT_TRUE(BuildImageTransferStream(&out, &in, false, 10, 2, 1, 128, 0, 0, 9, 1, 1));
  EXPECT_EQ(std::string(out.buffer, out.size), std::string("]!!)1bU(0010000200000000000900010001\xAA\xC0\x00\x40", 40));

  Fields f = kUntouched;
  BITSTRING back(8, true);
  ASSERT_TRUE(Decode(out, &back, &f));
  EXPECT_EQ(FromTString(back), Binarised(pixels, 128));
  EXPECT_EQ(f, (Fields{1, false, 10, 2, 0, 0, 9, 1, 1}));
}

// Every coding round-trips, odd widths included; the coded binary form is read from offset 36, after the header.
TEST(ImageTransferStream, EveryCodingRoundTrips) {
  struct Case {
    int width;
    int height;
    Bytes pixels;
  };
  const Case images[] = {{1, 1, {3}}, {13, 5, Random(65, 7)}, {640, 480, Gradient(640, 480)}};
  for (const auto& image : images) {
    for (const int depth : {1, 8}) {
      for (const bool coded : {false, true}) {
        const TSTRING in = ToTString(image.pixels);
        BITSTRING stream(8, true);
        ASSERT_TRUE(BuildImageTransferStream(&stream, &in, coded, image.width, image.height, depth, 128, 0, 0,
                                             image.width - 1, image.height - 1, 1))
            << image.width << " depth " << depth << " coded " << coded;
        Fields f;
        BITSTRING back(8, true);
        ASSERT_TRUE(Decode(stream, &back, &f)) << image.width << " depth " << depth << " coded " << coded;
        EXPECT_EQ(FromTString(back), depth == 8 ? image.pixels : Binarised(image.pixels, 128));
        EXPECT_EQ(f.width, image.width);
        EXPECT_EQ(f.height, image.height);
      }
    }
  }
}

TEST(ImageTransferStream, NumericFieldsMayHaveBlanksAndASign) {
  const TSTRING in = Text("]!!)8bU(   2+001 000  01  +2 001   1" + std::string("\x05\x06", 2));
  Fields f = kUntouched;
  BITSTRING out(8, true);
  ASSERT_TRUE(Decode(in, &out, &f));
  EXPECT_EQ(FromTString(out), (Bytes{5, 6}));
  EXPECT_EQ(f, (Fields{8, false, 2, 1, 0, 1, 2, 1, 1}));
}

// Header faults are refused before any field is used, and the caller's fields are left as they were.
TEST(ImageTransferStream, DamagedHeadersAreRefused) {
  const std::string good = "]!!)8bU(0002000100000000000100000001";
  struct Case {
    int row;
    std::string header;  // two pixels follow
  };
  const Case cases[] = {
      {0, "]!!)8bU(2049000100000000000100000001"},  // width 2049
      {1, "]!!)8bU(0002000000000000000100000001"},  // height 0
      {2, "]!!)8bU(0002000100000000000100000000"},  // step 0
      {3, "]!!)2bU(0002000100000000000100000001"},  // depth 2
      {4, "]!!)8xU(0002000100000000000100000001"},  {5, "]!!)8bV(0002000100000000000100000001"},
      {6, "]!!)8bU)0002000100000000000100000001"},  {7, "]!!)8bU(00a2000100000000000100000001"},  // not a number
      {8, "]!!)8bU(0 02000100000000000100000001"},   // a blank inside the number
      {9, "]!!)8bU(00020001-0010000000100000001"},   // negative left edge
      {10, "]!!)8bU(0002000100050000000100000001"},  // right before left
      {11, "]!!)8bU(0002000100000002000100010001"},  // bottom before top
      {12, "]!!)8bU(000200010000000000010000001 "},  // a blank after the digits
      {13, "]!!)8bU(0002000100000000000100000001"},  // good but cut short below
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.header.size(), kImageTransferHeaderLength) << c.row;
    const std::string stream = c.row == 13 ? c.header.substr(0, 35) : c.header + "\x05\x06";
    Fields f = kUntouched;
    BITSTRING out(8, true);
    KimError error = KimError::kNone;
    EXPECT_FALSE(Decode(Text(stream), &out, &f, &error)) << c.row;
    EXPECT_EQ(error, KimError::kBadHeader) << c.row;
    EXPECT_EQ(f, kUntouched) << c.row;
  }
  Fields f;
  BITSTRING out(8, true);
  EXPECT_TRUE(Decode(Text(good + "\x05\x06"), &out, &f));  // each row differs from it in one fault
}

TEST(ImageTransferStream, ShortPixelDataFails) {
  const std::string header8 = "]!!)8bU(000300020000000000020001000";
  const std::string header1 = "]!!)1bU(000900020000000000080001000";
  const std::string cases[] = {
      header8 + "1" + std::string(5, 'x'),                           // 6 pixels announced
      header1 + "1" + std::string(3, 'x'),                           // two rows of two bytes announced
      header8.substr(0, 6) + "T" + header8.substr(7) + "1\x86\x43",  // KIM stream short
  };
  for (const auto& stream : cases) {
    Fields f;
    BITSTRING out(8, true);
    KimError error = KimError::kNone;
    EXPECT_FALSE(Decode(Text(stream), &out, &f, &error)) << stream;
    EXPECT_EQ(error, KimError::kShortData) << stream;
  }
}

// Without the marker the input is a bare KIM stream, decoded with the caller's size and depth, however short.
TEST(ImageTransferStream, InputWithoutMarkerIsABareKimStream) {
  Fields f = kUntouched;
  f.width = 3;
  f.height = 1;
  f.depth = 8;
  const Fields given = f;
  BITSTRING out(8, true);
  ASSERT_TRUE(Decode(ToTString({0x86, 0x43, 0x85, 0xF8, 0x0D, 0x0A}), &out, &f));
  EXPECT_EQ(FromTString(out), (Bytes{100, 103, 95}));
  EXPECT_EQ(f, given);

  f.width = 10;
  f.depth = 1;
  ASSERT_TRUE(Decode(ToTString({0x03, 0x02, 0x05}), &out, &f));
  EXPECT_EQ(FromTString(out), (Bytes{255, 255, 255, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(ImageTransferStream, BuildRefusesWhatNoHeaderCanCarry) {
  const TSTRING four = ToTString(Fill(4, 200));
  const Fields cases[] = {
      {4, false, 2, 2, 0, 0, 1, 1, 1},      // depth 4
      {8, false, 2, 2, 0, 0, 1, 1, 0},      // step 0
      {8, false, 2, 2, -1, 0, 1, 1, 1},     // negative edge
      {8, false, 2, 2, 0, 0, 10000, 1, 1},  // five digits
      {8, false, 4, 2, 0, 0, 3, 1, 1},      // not the input's size
      {8, false, 2, 2, 5, 0, 1, 1, 1},      // right before left
  };
  for (const auto& c : cases) {
    BITSTRING out(8, true);
    KimError error = KimError::kNone;
    EXPECT_FALSE(BuildImageTransferStream(&out, &four, c.coded, c.width, c.height, c.depth, 128, c.left, c.top, c.right,
                                          c.bottom, c.step, &error))
        << testing::PrintToString(c);
    EXPECT_EQ(error, KimError::kBadArgument) << testing::PrintToString(c);
  }
  // A coded binary image the run code cannot express fails the whole stream.
  const TSTRING whiteBlack = ToTString({255, 0, 0, 0});
  BITSTRING out(8, true);
  KimError error = KimError::kNone;
  EXPECT_FALSE(BuildImageTransferStream(&out, &whiteBlack, true, 2, 2, 1, 128, 0, 0, 1, 1, 1, &error));
  EXPECT_EQ(error, KimError::kUnencodableStart);
}

}  // namespace
