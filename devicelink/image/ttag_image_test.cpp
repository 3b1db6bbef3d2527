/*
 * Drives TTAG_IMAGE through its public calls with messages built as strings, and checks the
 * members, the image bytes and the result codes. ImageTag supplies a tag without handlers and
 * loads a string through LoadTaggedImage, while RawHeader builds the raw start. The first tests
 * cover the parameter table, the size calculation and the request header. The later ones load raw,
 * file and tagged images, at the end from the tag's own payload buffer.
 */
#include "devicelink/image/ttag_image.h"

#include <gtest/gtest.h>

#include <string>

#include "devicelink/strings/tstring.h"

namespace {

// Goes by size, not by a closing zero, so image bytes of value 0 survive; Bytes does the same the
// other way.
std::string Str(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}

TSTRING Bytes(const std::string& s) {
  return TSTRING(s.data(), static_cast<unsigned>(s.size()));
}

class ImageTag : public TTAG_IMAGE {
 public:
  ImageTag() : TTAG_IMAGE("IMGSHP", nullptr, nullptr, nullptr) {}
  // The data arrives in a separate string, so this takes the copying branch of TakeImageBytes. The
  // in-place test calls LoadTaggedImage directly for the other one.
  int Load(const std::string& data) {
    TSTRING in = Bytes(data);
    return LoadTaggedImage(&in);
  }
  std::string Data() const { return Str(*m_pImageData); }
};

// The device's echo of the command after an image: parameters, ACK, terminator.
const std::string kEcho = "IMGSHP0L639R0T479B0M1S\x06.";

// The fields string must hold 28 digits: width, height, left, top, right, bottom and step, four
// each.
std::string RawHeader(char depth, char coding, const std::string& fields) {
  return std::string("]!!)") + depth + "b" + coding + "(" + fields;
}

TEST(TtagImage, FreshTagWritesTheAlwaysSentParametersInOrder) {
  ImageTag tag;
  EXPECT_EQ(tag.m_nWidth, 0);
  EXPECT_EQ(tag.m_nHeight, 0);
  EXPECT_EQ(tag.m_nFormat, 5);
  EXPECT_EQ(tag.m_nDepth, 8);
  TSTRING out;
  ASSERT_TRUE(tag.BuildTaggedMessage(&out, false));
  // Values stand before their names. J is missing although its default is 80, because it is not
  // registered as always sent.
  EXPECT_EQ(Str(out), "IMGSHP2P0L0R2047B0T0M8D1S5F\x1D");
  // The raw forms need P 0 and 1, below the base range.
  EXPECT_EQ(tag.SetIntParameter("P", 0), TTAG_OK);
}

TEST(TtagImage, TheTwentySevenParametersWithTheirDefaultsAndRanges) {
  constexpr int kMax = 2147483647;
  ImageTag tag;
  struct Row {
    const char* name;
    int* member;
    int defaultValue, min, max;
    bool alwaysSent;
  } const rows[] = {
      {"L", &tag.m_nLeft, 0, 0, 2047, true},
      {"R", &tag.m_nRight, 0, 0, 2047, true},
      {"B", &tag.m_nBottom, 2047, 0, 2047, true},
      {"T", &tag.m_nTop, 0, 0, 2047, true},
      {"M", &tag.m_nMargin, 0, 0, 2047, true},
      {"D", &tag.m_nDepth, 8, 1, 8, true},
      {"S", &tag.m_nSubsample, 1, 1, 10, true},
      {"C", &tag.m_nC, 0, 0, 1, false},
      {"E", &tag.m_nEdge, 0, 0, kMax, false},
      {"IR", &tag.m_nIR, 0, 0, 3, false},
      {"H", &tag.m_nHistogram, 0, 0, 1, false},
      {"I", &tag.m_nI, 0, 0, 1, false},
      {"IX", &tag.m_nIX, 0, 0, 1, false},
      {"IY", &tag.m_nIY, 0, 0, 1, false},
      {"Q", &tag.m_nQ, 0, 0, 1, false},
      {"V", &tag.m_nV, 0, 0, 1, false},
      {"Z", &tag.m_nZ, 0, 0, 1, false},
      {"U", &tag.m_nDocumentFilter, 0, 0, 255, false},
      {"A", &tag.m_nA, 0, 0, 1, false},
      {"K", &tag.m_nGamma, 0, 0, 1000, false},
      {"W", &tag.m_nW, 0, 0, 1, false},
      {"F", &tag.m_nFormat, 5, 0, 9, true},
      {"J", &tag.m_nJpegQuality, 80, 0, 100, false},
      {"G", &tag.m_nG, 0, 0, kMax, false},
      {"X", &tag.m_nX, 0, 0, kMax, false},
      {"O", &tag.m_nO, 0, 0, kMax, false},
      {"Y", &tag.m_nRotation, 0, 0, kMax, false},
  };
  int first = -1;
  ASSERT_TRUE(tag.FindParameter("L", &first, nullptr));
  // The base registers its own parameters before L, so the rows are counted from there; an extra
  // parameter after Y would break the sum.
  ASSERT_EQ(tag.GetParameterCount(), first + static_cast<int>(std::size(rows)));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const TTAG_PARAMETER& entry = tag.GetParameter(first + static_cast<int>(i));
    EXPECT_EQ(entry.name, r.name);
    // Compares addresses, which catches two names bound to each other's members even where their
    // defaults and ranges agree.
    EXPECT_EQ(entry.intValue, r.member) << r.name;
    EXPECT_EQ(*r.member, r.defaultValue) << r.name;
    EXPECT_EQ(entry.defaultInt, r.defaultValue) << r.name;
    EXPECT_EQ(entry.alwaysSend, r.alwaysSent) << r.name;
    EXPECT_EQ(tag.SetIntParameter(r.name, r.min), TTAG_OK) << r.name;
    EXPECT_EQ(tag.SetIntParameter(r.name, r.max), TTAG_OK) << r.name;
    EXPECT_EQ(*r.member, r.max) << r.name;
    // The refused value comes after the maximum has been stored, so the order of these calls
    // matters to the member's final value.
    EXPECT_EQ(tag.SetIntParameter(r.name, r.min - 1), TTAG_OUT_OF_RANGE) << r.name;
    // Adding 1 to the largest int would overflow, so the rows without an upper limit skip this
    // check.
    if (r.max < kMax) {
      EXPECT_EQ(tag.SetIntParameter(r.name, r.max + 1), TTAG_OUT_OF_RANGE) << r.name;
    }
  }
}

TEST(TtagImage, WindowMarginAndSubsampleGiveTheSizeOrAFailure) {
  struct Case {
    const char* parameters;
    int result, width, height;
  } const cases[] = {
      {"0L639R0T479B0M2S", TTAG_OK, 320, 240},
      {"0L639R0T479B0M1S", TTAG_OK, 640, 480},
      {"10L19R0T9B2M1S", TTAG_OK, 6, 6},
      {"0L639R0T479B400M2S", TTAG_IMAGE_MARGIN, 0, 0},
      {"100L99R0T479B0M1S", TTAG_IMAGE_WINDOW, 0, 0},
      {"0L639R0T479B0M1S3D", TTAG_IMAGE_DEPTH, 0, 0},
      {"0L8R0T479B0M10S", TTAG_IMAGE_EMPTY_SIZE, 0, 0},
  };
  // A new tag per case starts with size 0 x 0, so the failing cases also show that no size was
  // stored. In the third case 10 columns less a margin of 2 on both sides leave 6. In the margin
  // case 400 exceeds 639 / 2 = 319.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ImageTag tag;
    const TSTRING text = Bytes(std::string("IMGSHP") + cases[i].parameters);
    int frameLength = 0;
    EXPECT_EQ(tag.ParseParameters(&text, &frameLength), cases[i].result) << "case " << i;
    EXPECT_EQ(tag.m_nWidth, cases[i].width) << "case " << i;
    EXPECT_EQ(tag.m_nHeight, cases[i].height) << "case " << i;
  }
}

TEST(TtagImage, LoadingIAlsoSetsIxAndIy) {
  ImageTag tag;
  // Nothing else is sent, so the default window must be valid as well: columns 0..0 and rows
  // 0..2047 give 1 x 2048, the largest height allowed.
  const TSTRING text = Bytes("IMGSHP1I");
  int frameLength = 0;
  EXPECT_EQ(tag.ParseParameters(&text, &frameLength), TTAG_OK);
  EXPECT_EQ(tag.m_nIX, 1);
  EXPECT_EQ(tag.m_nIY, 1);
}

TEST(TtagImage, RawRequestHeaderByFormat) {
  struct Case {
    int format, depth;
    bool ok;
    std::string expected;
  } const cases[] = {
      {5, 8, true, "]!!)8bU(0640048000100020064904810002pix"},
      {4, 8, true, "]!!)1bU(0640048000100020064904810002pix"},
      {0, 1, true, "]!!)1bT(0640048000100020064904810002pix"},
      {7, 8, true, "]!!)8bT(0640048000100020064904810002pix"},
      {6, 8, true, "pix"},  // no header for the file formats
      {8, 8, true, "pix"},
  };
  // The members are set directly, past the range checks. The header is written from them as they
  // stand: 640 columns do not match the window 10..649 at step 2, and ParseRawImage would refuse
  // that on the way in. Format 4 writes depth 1 although the tag says 8.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ImageTag tag;
    tag.m_nProtocol = 0;
    tag.m_nFormat = cases[i].format;
    tag.m_nDepth = cases[i].depth;
    tag.m_nWidth = 640;
    tag.m_nHeight = 480;
    tag.m_nLeft = 10;
    tag.m_nTop = 20;
    tag.m_nRight = 649;
    tag.m_nBottom = 481;
    tag.m_nSubsample = 2;
    TSTRING out;
    EXPECT_EQ(tag.BuildTaggedMessage(&out, "pix", 3, true), cases[i].ok) << "case " << i;
    EXPECT_EQ(Str(out), cases[i].expected) << "case " << i;
  }
  ImageTag tag;
  tag.m_nProtocol = 0;
  // One above the highest format code, the value that stands for no image.
  tag.m_nFormat = 10;
  TSTRING out;
  EXPECT_FALSE(tag.BuildTaggedMessage(&out, "pix", 3, true));
  tag.m_nFormat = 5;
  tag.m_nWidth = 10000;  // would not fit four digits
  EXPECT_FALSE(tag.BuildTaggedMessage(&out, "pix", 3, true));
}

TEST(TtagImage, RawImageWithEchoTakesTheBytesBetweenHeaderAndEcho) {
  const std::string pixels(16, '\x7F');
  ImageTag tag;
  // 4 x 4 from the window 0..7 with step 2.
  EXPECT_EQ(tag.Load(RawHeader('8', 'U', "0004000400000000000700070002") + pixels + "IMGSHP0M\x06."), TTAG_OK);
  EXPECT_EQ(tag.m_nFormat, 5);
  EXPECT_EQ(tag.m_nDepth, 8);
  EXPECT_EQ(tag.m_nProtocol, 0);
  // 0..7 is 8 columns, and 8 / 2 = 4 agrees with the header's width.
  EXPECT_EQ(tag.m_nWidth, 4);
  EXPECT_EQ(tag.m_nHeight, 4);
  EXPECT_EQ(tag.m_nSubsample, 2);
  EXPECT_EQ(tag.Data(), pixels);

  // Without an echo the image runs to the end; "T" coding is KIM, depth 1 uncoded is packed binary.
  ImageTag kim;
  // Two bytes hold 4 x 4 pixels at one bit each.
  EXPECT_EQ(kim.Load(RawHeader('1', 'T', "0004000400000000000300030001") + "\x10\x20"), TTAG_OK);
  EXPECT_EQ(kim.m_nFormat, 0);
  EXPECT_EQ(kim.m_nDepth, 1);
  EXPECT_EQ(kim.Data(), "\x10\x20");
  ImageTag packed;
  // Four bytes where two would do: the amount of image data is not compared with the header's
  // size.
  EXPECT_EQ(packed.Load(RawHeader('1', 'U', "0004000400000000000300030001") + "abcd"), TTAG_OK);
  EXPECT_EQ(packed.m_nFormat, 4);
}

TEST(TtagImage, BadRawHeadersLeaveNoImage) {
  struct Case {
    std::string fields;
    int result;
  } const cases[] = {
      {"0004000400000000000300030000", TTAG_OUT_OF_RANGE},  // step 0 would divide by zero
      {"0004000400000000000300030011", TTAG_OUT_OF_RANGE},  // step above the subsample range
      {"0004000400000000999900030001", TTAG_OUT_OF_RANGE},  // edge beyond the sensor
      {"0000000400000000000300030001", TTAG_OUT_OF_RANGE},  // no columns
      {"0005000400000000000300030001", TTAG_IMAGE_WINDOW},  // width does not match the window
      {"0004000400050000000300030001", TTAG_IMAGE_WINDOW},  // window inverted
      {"000400040000000000030003000x", TTAG_REPLY_STATUS},  // not all digits
      {"0004000400000000000300-30001", TTAG_REPLY_STATUS},
  };
  // The 16 bytes after the header matter: with the 36 header bytes alone ParsePayload would not
  // recognise the raw form and the checks would not run.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ImageTag tag;
    EXPECT_EQ(tag.Load(RawHeader('8', 'U', cases[i].fields) + std::string(16, 'p')), cases[i].result) << "case " << i;
    EXPECT_EQ(tag.m_nFormat, TIMAGE_FORMAT_EXAMINING) << "case " << i;
    // The header is refused before TakeImageBytes is reached, so the new tag's buffer stays empty.
    EXPECT_EQ(tag.Data(), "") << "case " << i;
  }
  // A refused echo (NAK) refuses the image.
  ImageTag tag;
  // The header itself is valid here, so the failure can come only from the echo's 0x15.
  EXPECT_EQ(tag.Load(RawHeader('8', 'U', "0004000400000000000300030001") + std::string(16, 'p') + "IMGSHP\x15."),
            TTAG_REPLY_STATUS);
  EXPECT_EQ(tag.m_nFormat, TIMAGE_FORMAT_EXAMINING);
}

TEST(TtagImage, FilePayloadsAreRecognisedAndEndBeforeTheEcho) {
  struct Case {
    std::string file;
    int format;
  } const cases[] = {
      {std::string("\xFF\xD8\xFF\xE0jpegdata", 12), TIMAGE_FORMAT_JPEG},
      {"BMbitmapdata", TIMAGE_FORMAT_BMP},
      {std::string("II*\0tiffdata", 12), TIMAGE_FORMAT_TIFF_GREY},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ImageTag tag;
    // Differs from the 8 expected below, which shows that loading a file sets the depth.
    tag.m_nDepth = 1;
    // The last occurrence of the command name starts the echo, whatever its letter case.
    const std::string file = cases[i].file + "IMGSHPin data";
    EXPECT_EQ(tag.Load(file + "imgshp0L639R0T479B0M1S\x06."), TTAG_OK) << "case " << i;
    EXPECT_EQ(tag.m_nFormat, cases[i].format) << "case " << i;
    EXPECT_EQ(tag.m_nDepth, 8) << "case " << i;
    // The file's own header is not read for a size; 640 x 480 comes from the window in the echo.
    EXPECT_EQ(tag.m_nWidth, 640) << "case " << i;
    EXPECT_EQ(tag.m_nHeight, 480) << "case " << i;
    // The signature stays in the image data, unlike the raw header, which is cut off.
    EXPECT_EQ(tag.Data(), file) << "case " << i;
  }
}

TEST(TtagImage, TaggedMessagesGoToTheFrameParserAndMayLoadInPlace) {
  ImageTag sender;
  // Columns 0..3 and rows 0..1 give 4 x 2 pixels, one byte per row at one bit each.
  sender.m_nRight = 3;
  sender.m_nBottom = 1;
  sender.m_nFormat = 4;
  TSTRING message;
  ASSERT_TRUE(sender.BuildTaggedMessage(&message, "\xF0\x0F", 2, true));

  ImageTag tag;
  // The message starts with IM, which matches none of the signatures in ParsePayload, not even the
  // II of a TIFF.
  EXPECT_EQ(tag.Load(Str(message)), TTAG_OK);
  EXPECT_EQ(tag.m_nFormat, 4);
  EXPECT_EQ(tag.m_nWidth, 4);
  EXPECT_EQ(tag.m_nHeight, 2);
  EXPECT_EQ(tag.Data(), "\xF0\x0F");

  // The receiver may hand over the payload buffer itself (raw form and tagged form).
  ImageTag inPlace;
  // The image lies at bytes 36..39, so the buffer is first cut to 40 bytes and then loses its
  // first 36.
  const std::string raw = RawHeader('8', 'U', "0002000200000000000100010001") + "abcd" + kEcho;
  inPlace.m_pImageData->Copy(raw.data(), static_cast<unsigned>(raw.size()));
  EXPECT_EQ(inPlace.LoadTaggedImage(inPlace.m_pImageData.get()), TTAG_OK);
  EXPECT_EQ(inPlace.Data(), "abcd");
  // The same tag is used again, so the second load must fully replace the image left by the first.
  inPlace.m_pImageData->Copy(&message);
  EXPECT_EQ(inPlace.LoadTaggedImage(inPlace.m_pImageData.get()), TTAG_OK);
  EXPECT_EQ(inPlace.Data(), "\xF0\x0F");
}

}  // namespace
