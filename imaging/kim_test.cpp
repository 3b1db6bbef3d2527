// CKim: KIM files and streams, the cached stream, and the faults of damaged files.
#include "imaging/kim.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <string>
#include <tuple>
#include <vector>

#include "devicelink/image/kim_codec.h"
#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& s, Bytes tail = {}) {
  Bytes b(s.begin(), s.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// A grey picture with smooth parts and jumps, so that both codes occur.
Bytes Scene(int width, int height) {
  // Neighbours in a row mostly differ by 3, which suits the short code. Columns divisible by 17
  // add 50, and the wrap at 200 drops sharply, so both force full values: in row 0, columns 16, 17
  // and 18 hold 48, 101 and 54. The largest possible value, 249, still fits a byte.
  Bytes p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<std::uint8_t>((x * 3 + y * 2) % 200 + (x % 17 == 0) * 50));
  return p;
}

// The device link's KIM file of the pixels (with its closing CR LF).
Bytes KimFileOf(const Bytes& pixels, int width, int height) {
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(pixels.data()),
                   static_cast<unsigned>(pixels.size()));
  BITSTRING out(0u, true);
  // CreateKIMFile writes its own header, giving the tests a reference that does not pass through
  // CKim. EXPECT is used because ASSERT cannot appear in a function that returns a value.
  EXPECT_TRUE(CreateKIMFile(&out, &in, width, height));
  return Bytes(reinterpret_cast<const std::uint8_t*>(out.buffer),
               reinterpret_cast<const std::uint8_t*>(out.buffer) + out.size);
}

Bytes PixelsOf(const CKim& kim) {
  // Sized without row padding, so the result compares directly with the vectors from Scene.
  Bytes p(static_cast<std::size_t>(kim.GetWidth()) * static_cast<std::size_t>(kim.GetHeight()));
  kim.GetGrayBytes(p.data());
  return p;
}

TEST(Kim, WritesTheWorkedExample) {
  CKim kim;
  ASSERT_TRUE(kim.CreateGray8(3, 1));
  kim.SetPixel(0, 0, MakeColor(100, 100, 100));
  kim.SetPixel(1, 0, MakeColor(103, 103, 103));
  kim.SetPixel(2, 0, MakeColor(95, 95, 95));
  // By nibbles: 100 is written in full as 8 6 4, 103 as the single difference 3, 95 in full as 8 5
  // F, and a final 8 fills the last byte.
  EXPECT_EQ(kim.FileBytes(), Of(std::string("00030001") + "\x86\x43\x85\xF8"));
}

// An odd width and height make row padding matter, so a mix-up of stride and width would show in
// the pixel comparison.
TEST(Kim, ReadsTheDeviceLinksFilesAndCachesExactlyTheStream) {
  const Bytes pixels = Scene(61, 23);
  const Bytes file = KimFileOf(pixels, 61, 23);
  CKim kim;
  ASSERT_TRUE(kim.ReadBytes(file.data(), file.size())) << kim.ErrorText().toStdString();
  EXPECT_EQ(kim.GetDimensions(), QSize(61, 23));
  EXPECT_EQ(PixelsOf(kim), pixels);
  EXPECT_FALSE(kim.IsDirty());
  // Written again from the cache: the same stream, without the CR LF.
  EXPECT_EQ(kim.FileBytes(), Bytes(file.begin(), file.end() - 2));
  std::vector<std::uint8_t> stream;
  // The ten bytes missing from the stream are the eight header digits and the CR LF.
  EXPECT_EQ(kim.GetCompressed(stream, 0, 0, 61, 23, 1), file.size() - 10);
}

TEST(Kim, ASubRectangleIsCompressedApartFromTheCache) {
  const Bytes pixels = Scene(20, 10);
  const Bytes file = KimFileOf(pixels, 20, 10);
  CKim kim(file.data(), file.size(), 0, 0);
  ASSERT_TRUE(kim.HasPixels());
  std::vector<std::uint8_t> part;
  ASSERT_GT(kim.GetCompressed(part, 2, 1, 20, 10, 3), 0u);
  // Every third pixel of columns 2.. and rows 1..: 6 x 3 pixels.
  Bytes expected;
  for (int y = 1; y < 10; y += 3)
    for (int x = 2; x < 20; x += 3) expected.push_back(pixels[static_cast<std::size_t>(y) * 20 + x]);
  // A compressed part has no header, so its size has to be passed in; with 0 and 0 the constructor
  // would read the first eight stream bytes as digits.
  CKim decoded(part.data(), part.size(), 6, 3);
  ASSERT_TRUE(decoded.HasPixels()) << decoded.ErrorText().toStdString();
  EXPECT_EQ(PixelsOf(decoded), expected);
  // Compressing the part must leave the whole picture's stream both current and unchanged, which
  // the next check confirms byte for byte.
  EXPECT_TRUE(kim.HasCurrentStream());
  EXPECT_EQ(kim.FileBytes(), Bytes(file.begin(), file.end() - 2));
  // Rectangles outside the picture give nothing.
  EXPECT_EQ(kim.GetCompressed(part, 0, 0, 21, 10, 1), 0u);
  // Left equal to right is an empty rectangle, refused like one that reaches past the edge.
  EXPECT_EQ(kim.GetCompressed(part, 5, 5, 5, 10, 1), 0u);
  // Step 0 has to be caught before Compress divides by it.
  EXPECT_EQ(kim.GetCompressed(part, 0, 0, 20, 10, 0), 0u);
}

TEST(Kim, DamagedFilesAreRefusedWithTheirMessage) {
  const Bytes good = KimFileOf(Scene(8, 4), 8, 4);
  struct Case {
    const char* what;
    Bytes file;
    const char* text;
  };
  Bytes letters = good;
  letters[2] = 'x';
  Bytes signedWidth = good;
  signedWidth[0] = '-';
  // The first five cases fail on the header and the last three on the stream. "00080004" alone is
  // a valid header for 32 pixels with no data behind it. Taking four bytes off the good file
  // removes the CR LF and the last two stream bytes. In 86 48 the first pixel is 8 6 4, and the
  // closing 8 announces a full value for the second pixel that never comes.
  const Case cases[] = {
      {"width 4097", Of("40970001", {0x80}), CKim::kCorruptKimHeaderText},
      {"height 0", Of("00010000", {0x80}), CKim::kCorruptKimHeaderText},
      {"letters in the header", letters, CKim::kCorruptKimHeaderText},
      {"a sign in the header", signedWidth, CKim::kCorruptKimHeaderText},
      {"header cut short", Of("0008"), CKim::kCorruptKimHeaderText},
      {"no pixels at all", Of("00080004"), CKim::kCorruptKimText},
      {"stream cut by a byte", Bytes(good.begin(), good.end() - 4), CKim::kCorruptKimText},
      {"stream ending inside an escape", Of("00020001", {0x86, 0x48}), CKim::kCorruptKimText},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps an earlier error text from satisfying a later check.
    CKim kim;
    EXPECT_FALSE(kim.ReadBytes(c.file.data(), c.file.size())) << c.what;
    EXPECT_EQ(kim.ErrorText().toStdString(), c.text) << c.what;
    EXPECT_FALSE(kim.HasPixels()) << c.what;
  }
}

TEST(Kim, APictureTooLargeForTheFileIsNotWritten) {
  // 4096 is the largest size accepted. 4097 would still fit four digits but the reader refuses it,
  // and 12000 would need a fifth digit and shift the header.
  for (const auto& [width, height, writes] : {std::tuple{4096, 2, true}, {4097, 1, false}, {12000, 1, false}}) {
    CDib picture;
    ASSERT_TRUE(picture.Create(GreyBitmapInfo(width, height), nullptr));
    CKim kim(&picture);
    const Bytes file = kim.FileBytes();
    EXPECT_EQ(!file.empty(), writes) << width;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Write has to report failure for a picture that FileBytes returns empty, and not claim
    // success for an empty file.
    EXPECT_EQ(kim.Write(buffer), writes) << width;
    if (!writes) continue;
    CKim back;
    ASSERT_TRUE(back.ReadBytes(file.data(), file.size()));
    EXPECT_EQ(back.GetDimensions(), QSize(width, height));
  }
}

TEST(Kim, AChangedPictureIsWrittenAsChangedEvenAfterDrawing) {
  // QGuiApplication keeps referring to argc and argv for as long as it lives, so these are static
  // like the application itself.
  static int argc = 1;
  static char name[] = "kim_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  const Bytes pixels = Scene(16, 8);
  const Bytes file = KimFileOf(pixels, 16, 8);
  CKim kim(file.data(), file.size(), 0, 0);
  ASSERT_TRUE(kim.HasPixels());
  // The edit leaves the stream kept from the file out of date; writing that stream again would
  // lose this pixel.
  kim.SetPixel(3, 2, MakeColor(7, 7, 7));
  EXPECT_TRUE(kim.IsDirty());
  QImage canvas(16, 8, QImage::Format_RGB32);
  {
    // The inner block ends the painter while its canvas still exists.
    QPainter painter(&canvas);
    QRect destination;
    ASSERT_TRUE(kim.Draw(&painter, &destination, 1.0, false, false));
  }
  // Drawing must not clear the dirty flag, or the unsaved edit would pass for saved.
  EXPECT_TRUE(kim.IsDirty());
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  ASSERT_TRUE(kim.Write(buffer));
  EXPECT_FALSE(kim.IsDirty());
  const QByteArray written = buffer.data();
  CKim back(reinterpret_cast<const std::uint8_t*>(written.constData()), static_cast<std::size_t>(written.size()), 0, 0);
  Bytes expected = pixels;
  // Row 2, column 3 of a 16-pixel-wide picture is index 35; the other pixels must come back as
  // they were.
  expected[2 * 16 + 3] = 7;
  EXPECT_EQ(PixelsOf(back), expected);
}

TEST(Kim, ConvertsABitmapToGreyByItsGreyFlag) {
  BitmapInfo info;
  info.header.width = 2;
  info.header.height = 1;
  // At 24 bits there is no palette, so this takes the constructor's pixel-by-pixel path.
  info.header.bitCount = 24;
  CDib colour;
  ASSERT_TRUE(colour.Create(info, nullptr));
  colour.SetPixel(0, 0, MakeColor(0, 255, 0));
  colour.SetPixel(1, 0, MakeColor(90, 90, 90));
  colour.SetGray(false);
  EXPECT_EQ(PixelsOf(CKim(&colour)), (Bytes{207, 90}));  // luminance
  // Only the flag changes between the two conversions, so the different result for green comes
  // from it alone. Grey 90 is the same either way.
  colour.SetGray(true);
  EXPECT_EQ(PixelsOf(CKim(&colour)), (Bytes{85, 90}));  // the nearest grey level
}

}  // namespace
