// The image documents: the device image saved in every format and read back, and the save-as rules.
#include "imaging/dib_doc.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <string>
#include <vector>

#include "devicelink/compression/peer_tools_test_support.h"
#include "devicelink/image/bmp_codec.h"
#include "devicelink/image/kim_codec.h"
#include "devicelink/image/timage.h"
#include "devicelink/strings/bitstring.h"
#include "imaging/kim.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace peers = imvara::compression::testing;

constexpr int kWidth = 48, kHeight = 20;

// A document as image processing makes it from a received picture (format 5, the working form).
std::unique_ptr<CDibDoc> DeviceDocument(const Bytes& pixels) {
  // The three stored parts and the bitmap all come from the same pixels, so whichever of them a
  // save uses, the result can be compared with that one array.
  TIMAGE image(pixels.data(), kWidth, kHeight);
  TSTRING message(0u, true);
  EXPECT_TRUE(image.BuildTaggedMessage(&message, true));
  auto dib = std::make_unique<CDib>();
  EXPECT_TRUE(dib->CreateBWDibFromImageInMemory(pixels.data(), kWidth, kHeight, nullptr, false));
  auto doc = std::make_unique<CDibDoc>(std::move(dib));
  const TSTRING name("Raw File Format");
  const TSTRING formatted(reinterpret_cast<const char*>(pixels.data()), static_cast<unsigned>(pixels.size()));
  doc->StoreOriginalImage(&formatted, &name, &message);
  return doc;
}

// A saved file read back by the device link's readers for that format.
bool ReadBack(const Bytes& file, int format, Bytes* pixels) {
  TIMAGE image;
  // Size and format are set by hand because the file's bytes come without the tagged message that
  // would otherwise supply them.
  image.m_nWidth = kWidth;
  image.m_nHeight = kHeight;
  image.m_nDepth = format == TIMAGE_FORMAT_KIM ? 8 : image.m_nDepth;
  image.m_nFormat = format;
  image.m_pImageData->Copy(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()));
  if (format == TIMAGE_FORMAT_KIM) {
    CKim kim(file.data(), file.size(), 0, 0);
    // GetGrayBytes writes into memory the caller provides, so room for 48 x 20 = 960 bytes is made
    // first.
    pixels->resize(static_cast<std::size_t>(kWidth * kHeight));
    kim.GetGrayBytes(pixels->data());
    return kim.HasPixels();
  }
  if (!image.UnformatImage()) return false;
  pixels->assign(image.m_pImageData->buffer, image.m_pImageData->buffer + image.m_pImageData->size);
  return true;
}

class DibDoc : public ::testing::Test {
 protected:
  QString Path(const std::string& name) const { return QString::fromStdString(dir.File(name).string()); }
  Bytes File(const std::string& name) const { return peers::ReadFileBytes(dir.File(name)); }

  peers::CScratchDir dir;
  Bytes pixels = peers::GreyImage(kWidth, kHeight);
};

TEST_F(DibDoc, SavesTheDeviceImageInEveryFormatAndReadsEachBack) {
  const auto doc = DeviceDocument(pixels);
  Bytes binary = pixels;
  // What a two-level format should give back: a pixel of 127 becomes 0 and one of 128 becomes 255.
  for (std::uint8_t& p : binary) p = p >= 128 ? 255 : 0;
  struct Case {
    int type;
    const char* name;
    int tolerance;  // largest difference per pixel (JPEG)
    bool binary;
  };
  // The order matters, because all cases share one document and a raw type leaves the previous
  // name: Huffman, coming after BMP, still expects "Windows Bitmaps". The exact grey TIFF after
  // two binary ones also shows that each conversion starts from the message, not from the last
  // formatted bytes.
  const Case cases[] = {{TIMAGE_FORMAT_KIM, "KIM File Format", 0, false},
                        {TIMAGE_FORMAT_TIFF_BINARY, "Tagged Image File Format", 0, true},
                        {TIMAGE_FORMAT_TIFF_GROUP4, "Tagged Image File Format", 0, true},
                        {TIMAGE_FORMAT_TIFF_GREY, "Tagged Image File Format", 0, false},
                        {TIMAGE_FORMAT_RAW_BINARY, "Tagged Image File Format", 0, true},  // name left as it was
                        {TIMAGE_FORMAT_RAW_GREY, "Tagged Image File Format", 0, false},
                        {TIMAGE_FORMAT_JPEG, "JPEG File Interchange Format", 24, false},
                        {TIMAGE_FORMAT_BMP, "Windows Bitmaps", 0, false},
                        {TIMAGE_FORMAT_HUFFMAN, "Windows Bitmaps", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The names have no extension, since SaveImageIn uses the path as given.
    const std::string name = "saved" + std::to_string(c.type);
    ASSERT_EQ(doc->SaveImageIn(Path(name), c.type), 1) << doc->ErrorText().toStdString();
    EXPECT_EQ(std::string(doc->FormatName()->buffer), c.name);
    Bytes back;
    ASSERT_TRUE(ReadBack(File(name), c.type, &back));
    const Bytes& want = c.binary ? binary : pixels;
    ASSERT_EQ(back.size(), want.size());
    int worst = 0;
    // Both bytes are promoted to int before the subtraction, so a negative difference does not
    // wrap around.
    for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(back[i] - want[i]));
    EXPECT_LE(worst, c.tolerance);
  }
  // Type 8 is the device link's BMP, type 0 the KIM file with its CR LF.
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(pixels.data()),
                   static_cast<unsigned>(pixels.size()));
  BITSTRING bmp(0u, true), kim(0u, true);
  ASSERT_TRUE(WriteBMP(&bmp, &in, kWidth, kHeight, 8, 128));
  ASSERT_TRUE(CreateKIMFile(&kim, &in, kWidth, kHeight));
  EXPECT_EQ(File("saved8"), Bytes(bmp.buffer, bmp.buffer + bmp.size));
  EXPECT_EQ(File("saved0"), Bytes(kim.buffer, kim.buffer + kim.size));
  EXPECT_EQ(File("saved0").back(), '\n');
}

TEST_F(DibDoc, WithoutAStoredMessageNothingIsSaved) {
  CDibDoc doc;
  // The refusal comes before anything is written, which is why the file must not exist afterwards.
  EXPECT_EQ(doc.SaveImageIn(Path("none"), 8), 0);
  EXPECT_EQ(doc.ErrorText().toStdString(), "not a valid file to run  ");
  EXPECT_FALSE(QFile::exists(Path("none")));
  // Storing again replaces the first copies.
  const auto device = DeviceDocument(pixels);
  const TSTRING a("first"), b("second");
  device->StoreOriginalImage(&a, &a, &a);
  // Passes the document's own message back in: it must survive being replaced by its copy, while
  // the other two strings change to "second".
  device->StoreOriginalImage(&b, &b, device->TaggedMessage());
  EXPECT_EQ(std::string(device->FormattedBytes()->buffer), "second");
  EXPECT_EQ(std::string(device->FormatName()->buffer), "second");
  EXPECT_EQ(std::string(device->TaggedMessage()->buffer), "first");
}

TEST_F(DibDoc, SaveAsAddsOnlyTheExtensionItChooses) {
  // A bitmap without a device image: the path's extension decides, in any case.
  auto dib = std::make_unique<CDib>();
  ASSERT_TRUE(dib->CreateBWDibFromImageInMemory(pixels.data(), kWidth, kHeight, nullptr, false));
  CDibDoc doc(std::move(dib));
  // The filter index is 0 throughout this part because it has no say without a device image.
  ASSERT_EQ(doc.SaveAs(Path("plain.bmp"), 0), 1);
  EXPECT_EQ(File("plain.bmp")[0], 'B');
  ASSERT_EQ(doc.SaveAs(Path("picture.Kim"), 0), 1);
  CKim kim;
  // The file must be found under the mixed-case name it was given. Its contents also serve below
  // as the expected bytes of the KIM document's file.
  ASSERT_TRUE(kim.ReadFile(Path("picture.Kim")));
  ASSERT_EQ(doc.SaveAs(Path("noext"), 0), 1);
  EXPECT_TRUE(QFile::exists(Path("noext.BMP")));
  // Shows that the name itself was not turned to upper case; this needs a file system that tells
  // the two names apart.
  EXPECT_FALSE(QFile::exists(Path("NOEXT.BMP")));

  // A KIM document: BMP when asked, else KIM with ".KIM" added.
  CKimDoc kimDoc(std::make_unique<CKim>(doc.GetDib()));
  ASSERT_EQ(kimDoc.SaveAs(Path("k.bmp"), 0), 1);
  EXPECT_EQ(File("k.bmp")[0], 'B');
  ASSERT_EQ(kimDoc.SaveAs(Path("k"), 0), 1);
  EXPECT_EQ(File("k.KIM"), kim.FileBytes());

  // A device image: the filter chooses the format, a name without extension gets the format's.
  const auto device = DeviceDocument(pixels);
  // The image has format 5, and entry 5 of the preselection table is 7.
  EXPECT_EQ(device->SaveAsPreselectedFilter(), 7);  // the working form's filter
  // Filter 3 is KIM, and "shot" has no dot, so the file becomes shot.KIM.
  ASSERT_EQ(device->SaveAs(Path("shot"), 3), 1);
  EXPECT_EQ(std::string(device->FormatName()->buffer), "KIM File Format");
  EXPECT_TRUE(QFile::exists(Path("shot.KIM")));
  // Filter 9 is Huffman. The name already has a dot and stays shot.raw, and the type lies above
  // BMP, so SaveAs stores the raw name where SaveImageIn would have kept the old one.
  ASSERT_EQ(device->SaveAs(Path("shot.raw"), 9), 1);
  EXPECT_EQ(std::string(device->FormatName()->buffer), "Raw File Format");
  // Nine formats and "All Files".
  EXPECT_EQ(CDibDoc::SaveAsFilters().size(), 10);
}

}  // namespace
