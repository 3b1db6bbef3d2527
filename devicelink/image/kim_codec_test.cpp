#include "devicelink/image/kim_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "devicelink/image/kim_test_support.h"

namespace {

using namespace kim_test;

struct StreamCase {
  int row;
  Bytes pixels;
  Bytes stream;
};

// Grey code: escapes, deltas at both limits, +-8 as escapes, pad code only after an odd number of codes.
TEST(KimGrey, EncodesWorkedExamples) {
  const StreamCase cases[] = {
      {0, {100, 103, 95}, {0x86, 0x43, 0x85, 0xF8, 0x0D, 0x0A}},
      {1, {0x5A}, {0x85, 0xA8, 0x0D, 0x0A}},                     // three codes: padded with 8
      {2, {100, 101}, {0x86, 0x41, 0x0D, 0x0A}},                 // four codes: no pad
      {3, {100, 107, 100}, {0x86, 0x47, 0x98, 0x0D, 0x0A}},      // +7, -7
      {4, {100, 108}, {0x86, 0x48, 0x6C, 0x0D, 0x0A}},           // +8 is an escape
      {5, {100, 92}, {0x86, 0x48, 0x5C, 0x0D, 0x0A}},            // -8 is an escape
      {6, {0, 255, 255}, {0x80, 0x08, 0xFF, 0x08, 0x0D, 0x0A}},  // byte-range ends; a delta of 0
  };
  for (const auto& c : cases) {
    const TSTRING in = ToTString(c.pixels);
    BITSTRING out(16, true);
    KimError error = KimError::kBadHeader;
    ASSERT_TRUE(EncodeKIMStream(&out, &in, static_cast<int>(c.pixels.size()), 1, 8, 128, &error)) << c.row;
    EXPECT_EQ(error, KimError::kNone) << c.row;
    EXPECT_EQ(FromTString(out), c.stream) << c.row;

    TSTRING back;
    ASSERT_TRUE(DecodeKIMStream(&out, &back, static_cast<int>(c.pixels.size()), 1, 8, 0)) << c.row;
    EXPECT_EQ(FromTString(back), c.pixels) << c.row;
  }
}

TEST(KimGrey, KimFileCarriesSizeDigitsStreamAndCrLf) {
  const TSTRING in = ToTString({100, 103, 95});
  BITSTRING file(4, true);
  ASSERT_TRUE(CreateKIMFile(&file, &in, 3, 1));
  EXPECT_EQ(std::string(file.buffer, file.size), std::string("00030001\x86\x43\x85\xF8\r\n"));

  TSTRING back;
  ASSERT_TRUE(DecodeKIMStream(&file, &back, 3, 1, 8, 8));
  EXPECT_EQ(FromTString(back), (Bytes{100, 103, 95}));
}

TEST(KimGrey, DecodingFollowsTheCodes) {
  struct Case {
    int row;
    Bytes stream;
    int count;
    bool ok;
    Bytes pixels;  // what the decoder produced, also on failure
  };
  const Case cases[] = {
      {0, {0x8F, 0xA7}, 2, true, {250, 1}},                                      // a delta wraps modulo 256
      {1, {0x31, 0x9F}, 4, true, {3, 4, 253, 252}},                              // a bare delta stream starts from 0
      {2, {0x86, 0x43, 0x85, 0xF8, 0x0D, 0x0A, 0x55}, 3, true, {100, 103, 95}},  // trailing bytes ignored
      {3, {0x86, 0x43}, 3, false, {100, 103}},                                   // one code short
      {4, {0x86, 0x48}, 2, false, {100}},             // escape cut after its code: no pixel from nothing
      {5, {0x86, 0x41, 0x8F}, 3, false, {100, 101}},  // escape with one nibble left
  };
  for (const auto& c : cases) {
    const TSTRING in = ToTString(c.stream);
    TSTRING out;
    KimError error = KimError::kNone;
    EXPECT_EQ(DecodeKIMStream(&in, &out, c.count, 1, 8, 0, &error), c.ok) << c.row;
    EXPECT_EQ(error, c.ok ? KimError::kNone : KimError::kShortData) << c.row;
    EXPECT_EQ(FromTString(out), c.pixels) << c.row;
  }
}

TEST(KimBinary, EncodesAndDecodesWorkedExamples) {
  auto runs = [](std::initializer_list<std::pair<int, unsigned char>> spans) {
    Bytes b;
    for (auto [count, value] : spans) b.insert(b.end(), static_cast<size_t>(count), value);
    return b;
  };
  const StreamCase cases[] = {
      {0, runs({{3, 255}, {2, 0}, {5, 255}}), {0x03, 0x02, 0x05}},
      {1, runs({{2, 0}, {1, 255}}), {0x01, 0x02, 0x01}},
      {2, runs({{300, 255}}), {0x00, 0x2D}},
      {3, runs({{255, 255}}), {0xFF}},
      {4, runs({{256, 255}}), {0x00, 0x01}},
      {5, runs({{510, 0}}), {0x01, 0x00, 0xFF}},
      {6, runs({{511, 255}}), {0x00, 0x00, 0x01}},
      {7, runs({{1, 0}}), {0x01, 0x01}},
      {8, runs({{2, 200}, {1, 127}, {1, 128}}), {0x02, 0x01, 0x01}},  // threshold 128 is white
  };
  for (const auto& c : cases) {
    const TSTRING in = ToTString(c.pixels);
    const int n = static_cast<int>(c.pixels.size());
    BITSTRING out(16, true);
    ASSERT_TRUE(EncodeKIMStream(&out, &in, n, 1, 1, 128)) << c.row;
    EXPECT_EQ(FromTString(out), c.stream) << c.row;

    TSTRING back;
    ASSERT_TRUE(DecodeKIMStream(&out, &back, n, 1, 1, 0)) << c.row;
    EXPECT_EQ(FromTString(back), Binarised(c.pixels, 128)) << c.row;
  }
}

// A leading byte 1 is always the black-start marker, so a first white run of one pixel has no code: refused rather
// than written as a stream that decodes to another image.
TEST(KimBinary, RefusesAFirstWhiteRunOfOnePixel) {
  const Bytes refused[] = {{255, 0, 0, 255}, {255}, {128, 127}, {255, 0}};
  for (const auto& pixels : refused) {
    const TSTRING in = ToTString(pixels);
    BITSTRING out(16, true);
    KimError error = KimError::kNone;
    EXPECT_FALSE(EncodeKIMStream(&out, &in, static_cast<int>(pixels.size()), 1, 1, 128, &error));
    EXPECT_EQ(error, KimError::kUnencodableStart);
  }
}

TEST(KimBinary, DecodingFailsOnShortOrOverlongRuns) {
  struct Case {
    int row;
    Bytes stream;
    int count;
    KimError error;
  };
  const Case cases[] = {
      {0, {0x03, 0x02}, 10, KimError::kShortData},
      {1, {0x03, 0x02, 0x06}, 10, KimError::kRunTooLong},
      {2, {0x00}, 254, KimError::kRunTooLong},
      {3, {0x01}, 1, KimError::kShortData},  // the marker alone codes no pixel
  };
  for (const auto& c : cases) {
    const TSTRING in = ToTString(c.stream);
    TSTRING out;
    KimError error = KimError::kNone;
    EXPECT_FALSE(DecodeKIMStream(&in, &out, c.count, 1, 1, 0, &error)) << c.row;
    EXPECT_EQ(error, c.error) << c.row;
    EXPECT_LE(out.size, static_cast<unsigned>(c.count)) << c.row;
  }
}

struct Image {
  const char* name;
  int width;
  int height;
  Bytes pixels;
};

std::vector<Image> RoundTripImages() {
  std::vector<Image> images = {
      {"1x1 dark", 1, 1, {7}},
      {"1x1 light", 1, 1, {250}},
      {"odd width", 7, 3, Random(21, 1)},
      {"all white", 33, 17, Fill(33 * 17, 255)},
      {"all black", 33, 17, Fill(33 * 17, 0)},
      {"random", 101, 99, Random(101 * 99, 2)},
      {"gradient", 640, 480, Gradient(640, 480)},
  };
  for (uint32_t seed = 10; seed < 60; ++seed) {
    std::mt19937 rng(seed);
    const int w = 1 + static_cast<int>(rng() % 40);
    const int h = 1 + static_cast<int>(rng() % 40);
    // Few colours give long runs and small deltas; many give escapes and short runs.
    Bytes b = Random(w * h, seed);
    if (seed % 2 == 0)
      for (auto& v : b) v = (v & 0xC0) | 0x20;
    images.push_back({"random small", w, h, std::move(b)});
  }
  return images;
}

TEST(KimRoundTrip, GreyDecodesToTheInput) {
  for (const auto& image : RoundTripImages()) {
    const TSTRING in = ToTString(image.pixels);
    BITSTRING stream(16, true);
    ASSERT_TRUE(EncodeKIMStream(&stream, &in, image.width, image.height, 8, 128)) << image.name;
    EXPECT_LE(stream.size, (3 * image.pixels.size() + 1) / 2 + 2) << image.name;
    TSTRING back;
    ASSERT_TRUE(DecodeKIMStream(&stream, &back, image.width, image.height, 8, 0)) << image.name;
    EXPECT_EQ(FromTString(back), image.pixels) << image.name;
  }
}

// Either the binary image decodes back exactly, or it is one the run code cannot express and is refused.
TEST(KimRoundTrip, BinaryDecodesToTheInputOrIsRefused) {
  int refused = 0;
  for (const auto& image : RoundTripImages()) {
    const Bytes binary = Binarised(image.pixels, 128);
    const TSTRING in = ToTString(image.pixels);
    BITSTRING stream(16, true);
    KimError error = KimError::kNone;
    const bool singleWhiteStart = binary[0] == 255 && (binary.size() == 1 || binary[1] == 0);
    ASSERT_EQ(EncodeKIMStream(&stream, &in, image.width, image.height, 1, 128, &error), !singleWhiteStart)
        << image.name;
    if (singleWhiteStart) {
      EXPECT_EQ(error, KimError::kUnencodableStart);
      ++refused;
      continue;
    }
    TSTRING back;
    ASSERT_TRUE(DecodeKIMStream(&stream, &back, image.width, image.height, 1, 0)) << image.name;
    EXPECT_EQ(FromTString(back), binary) << image.name;
  }
  EXPECT_GT(refused, 0);  // the random set does reach the refused case
}

TEST(KimArguments, OutOfRangeSizesDepthsAndLengthsAreRefused) {
  const TSTRING four = ToTString(Fill(4, 9));
  struct Case {
    int row;
    int width;
    int height;
    int depth;
  };
  const Case cases[] = {
      {0, 0, 4, 8}, {1, 4, 0, 8}, {2, -4, -1, 8}, {3, 2, 2, 4}, {4, 4, 2, 8}, {5, 10000, 1, 8},
  };
  for (const auto& c : cases) {
    BITSTRING out(16, true);
    TSTRING pixels;
    KimError error = KimError::kNone;
    EXPECT_FALSE(EncodeKIMStream(&out, &four, c.width, c.height, c.depth, 128, &error)) << c.row;
    EXPECT_EQ(error, KimError::kBadArgument) << c.row;
    if (c.depth == 8) {
      EXPECT_FALSE(CreateKIMFile(&out, &four, c.width, c.height)) << c.row;
    }
    if (c.row != 4) {
      EXPECT_FALSE(DecodeKIMStream(&four, &pixels, c.width, c.height, c.depth, 0)) << c.row;
    }
  }
  TSTRING empty;
  TSTRING out;
  EXPECT_FALSE(DecodeKIMStream(&empty, &out, 1, 1, 8, 0));
  EXPECT_FALSE(DecodeKIMStream(&four, &out, 1, 1, 8, 4));  // offset at the end
}

// Device dimensions are untrusted: a huge announced size over a few bytes fails at once, without sizing the output
// from the dimensions.
TEST(KimArguments, HugeDimensionsOverShortDataFailFast) {
  const TSTRING in = ToTString({0x00, 0x00, 0x00});
  TSTRING out;
  KimError error = KimError::kNone;
  EXPECT_FALSE(DecodeKIMStream(&in, &out, kKimMaxDimension, kKimMaxDimension, 1, 0, &error));
  EXPECT_EQ(error, KimError::kShortData);
  EXPECT_FALSE(DecodeKIMStream(&in, &out, kKimMaxDimension, kKimMaxDimension, 8, 0, &error));
  EXPECT_LT(out.GetCapacity(), 1000u);
}

TEST(KimArguments, FixedOutputTooSmallIsReportedNotOverrun) {
  const TSTRING in = ToTString(Random(64, 3));
  BITSTRING out(8, false);
  KimError error = KimError::kNone;
  EXPECT_FALSE(EncodeKIMStream(&out, &in, 8, 8, 8, 128, &error));
  EXPECT_EQ(error, KimError::kNoRoom);
}

TEST(KimArguments, InputAndOutputMayBeOneString) {
  const Bytes pixels = Random(50, 4);
  BITSTRING s(4, true);
  s.Copy(reinterpret_cast<const char*>(pixels.data()), 50);
  ASSERT_TRUE(EncodeKIMStream(&s, &s, 10, 5, 8, 128));
  ASSERT_TRUE(DecodeKIMStream(&s, &s, 10, 5, 8, 0));
  EXPECT_EQ(FromTString(s), pixels);
}

}  // namespace
