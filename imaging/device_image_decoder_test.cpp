/*
 * Runs the decoder on framed messages, with a scripted link and files in a temporary directory.
 * The three cases cover a whole picture, a picture shown in part, and input that yields no
 * picture. They check the document, the number of messages for the user, the error text and, for
 * the whole picture, the bitmap file read back.
 */
#include "imaging/device_image_decoder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>
#include <string>

#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "model/scripted_device_link.h"
#include "tests/devsim/imager_responder.h"

namespace {

// The QByteArray constructor copies the bytes, so the result outlives the local frame.
QByteArray Frame(const std::string& parameters, const devsim::Bytes& payload) {
  const devsim::Bytes frame = devsim::TaggedFrame("IMGSHP", parameters, payload);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

// Each test gets a fresh fixture, so no test sees another's files; the directory is removed with
// it.
class DeviceImageDecoder : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
  QTemporaryDir dir;
  ScriptedDeviceLink link;
};

TEST_F(DeviceImageDecoder, AWholePictureBecomesADocumentAndItsBitmapFile) {
  // The window 1..44 x 3..26 less a margin of 2: 40 x 20 pixels.
  const devsim::Bytes pixels = devsim::ScenePicture(3, 5, 40, 20, 1);
  // The margin of 2 moves the window's corner from 1, 3 to 3, 5, where the scene was cut.
  const DecodedDeviceMessage decoded =
      DecodeDeviceImage(Frame("1L44R3T26B2M8D1S0F", devsim::EncodeGreyKim(pixels)), Path("whole.bmp"), false, &link);
  ASSERT_TRUE(decoded.document);
  ASSERT_NE(decoded.document->GetDib(), nullptr);
  EXPECT_EQ(decoded.document->GetDib()->GetDimensions(), QSize(40, 20));
  EXPECT_TRUE(decoded.messages.empty());
  CDib written;
  ASSERT_TRUE(written.ReadFile(Path("whole.bmp")));
  EXPECT_EQ(written.GetDimensions(), QSize(40, 20));
}

// A picture shown in part is shown with a word, or silently while a preview runs.
TEST_F(DeviceImageDecoder, APictureInPartIsToldOutsideAPreview) {
  const QByteArray partial = Frame("0L7R0T3B5F200J", devsim::ScenePicture(0, 0, 8, 4, 1));
  // The document must be there in both runs; only the message count depends on the preview.
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    const DecodedDeviceMessage decoded = DecodeDeviceImage(partial, Path("part.bmp"), preview, &link);
    EXPECT_TRUE(decoded.document);
    EXPECT_EQ(decoded.messages.size(), preview ? 0U : 1U);
  }
}

TEST_F(DeviceImageDecoder, NoPictureIsAnErrorWithTheUsersText) {
  // Caught by hand because the text is checked as well as the type.
  try {
    (void)DecodeDeviceImage(Frame("0L7R0T3B5F", devsim::Bytes(5, 1)), Path("junk.bmp"), false, &link);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Corrupt image.");
  }
  // Nothing at all: nothing to show, and nothing to say.
  const DecodedDeviceMessage none = DecodeDeviceImage(QByteArray(), Path("none.bmp"), false, &link);
  EXPECT_FALSE(none.document);
  EXPECT_TRUE(none.messages.empty());
}

}  // namespace
