/*
 * Turns image messages from a device into documents, sorts and opens picture files, runs the
 * chosen filters over a bitmap and measures its JPEG size. A device message is copied, loaded,
 * unpacked to raw pixels, made into a bitmap, packed again in its own format and saved as a BMP.
 * Opening a file tries the bitmap reader, then Qt's readers, then KIM, whose converted copy is
 * left under the name in m_strTempBitmap. Messages for the user are collected in m_messages, and
 * the return value alone tells whether a call succeeded.
 */
#include "imaging/image_processing.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devicelink/image/kim_codec.h"
#include "devicelink/image/timage.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/bitstring.h"
#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/jpeg_library.h"
#include "imaging/kim.h"
#include "model/device_link.h"
#include "services/application_settings.h"

namespace {

// The three TIFF variants share one name, and a format not listed is named as raw.
const char* FormatNameOf(int format) {
  switch (format) {
    case TIMAGE_FORMAT_JPEG:
      return "JPEG File Interchange Format";
    case TIMAGE_FORMAT_BMP:
      return "Windows Bitmaps";
    case TIMAGE_FORMAT_KIM:
      return "KIM File Format";
    case TIMAGE_FORMAT_TIFF_BINARY:
    case TIMAGE_FORMAT_TIFF_GROUP4:
    case TIMAGE_FORMAT_TIFF_GREY:
      return "Tagged Image File Format";
    default:
      return CDibDoc::kRawFormatName;
  }
}

// The 8-bit picture's pixels as width x height contiguous bytes: the bitmap's own memory when its rows are not
// padded, else a packed copy that Commit writes back.
class PackedPixels {
 public:
  // Expects an 8-bit bitmap. With a width of 101 and a stride of 104 the rows are copied together;
  // a filter stepping by the width would otherwise take the 3 padding bytes for pixels and slip
  // further with each row.
  explicit PackedPixels(CDib* dib) : m_pDib(dib) {
    const auto w = static_cast<std::size_t>(dib->GetWidth());
    if (dib->GetStride() == w) {
      m_pPixels = dib->MutableBits();
      return;
    }
    m_copy.resize(w * static_cast<std::size_t>(dib->GetHeight()));
    for (int y = 0; y < dib->GetHeight(); ++y)
      std::memcpy(m_copy.data() + static_cast<std::size_t>(y) * w,
                  dib->Bits() + static_cast<std::size_t>(y) * dib->GetStride(), w);
    m_pPixels = m_copy.data();
  }
  [[nodiscard]] std::uint8_t* Data() const { return m_pPixels; }
  // Has to be called after the last change, since the destructor writes nothing back. An empty
  // copy means the filters worked in the bitmap's own memory and nothing is left to do.
  void Commit() {
    if (m_copy.empty()) return;
    const auto w = static_cast<std::size_t>(m_pDib->GetWidth());
    std::uint8_t* bits = m_pDib->MutableBits();
    for (int y = 0; y < m_pDib->GetHeight(); ++y)
      std::memcpy(bits + static_cast<std::size_t>(y) * m_pDib->GetStride(),
                  m_copy.data() + static_cast<std::size_t>(y) * w, w);
  }

 private:
  // Not owned; the bitmap must outlive this object.
  CDib* m_pDib;
  std::vector<std::uint8_t> m_copy;
  // Points into the bitmap or into m_copy, so the object stays where it was made and is not
  // copied.
  std::uint8_t* m_pPixels = nullptr;
};

}  // namespace

// Only queues the message, with the common title looked up at the time of the report.
void CImageProcessing::Report(const QString& text, bool error) {
  m_messages.push_back({text, CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_TITLE")), error});
}

void CImageProcessing::ReportKey(const char* key, bool error) {
  Report(CApplicationSettings::GetStringLiteral(QString::fromLatin1(key)), error);
}

// Takes the picture size from the sensor of the link that was set, or of the shared one when none
// was. Both sides must be positive, else the default imager size is used as a pair.
std::unique_ptr<CDibDoc> CImageProcessing::OpenImageFromDevice(const BITSTRING* bits, const QString& bitmapFile) {
  DeviceLink& link = m_pLink != nullptr ? *m_pLink : FacadeDeviceLink::Instance();
  const QSize size = link.SensorSize(false);
  if (size.width() > 0 && size.height() > 0) return OpenImageFromDevice(bits, bitmapFile, size.width(), size.height());
  return OpenImageFromDevice(bits, bitmapFile, kDefaultImagerWidth, kDefaultImagerHeight);
}

// Returns nullptr on failure. An empty message, and pixels that no bitmap can be made from, fail
// without a report; the other failures queue one.
std::unique_ptr<CDibDoc> CImageProcessing::OpenImageFromDevice(const BITSTRING* bits, const QString& bitmapFile,
                                                               int imagerWidth, int imagerHeight) {
  if (bits == nullptr || bits->size == 0) return nullptr;
  TSTRING received(0u, true);
  if (!received.Copy(bits)) {
    ReportKey("IMG_FILE_FORMAT_NOT_SUPPORTED");
    return nullptr;
  }
  TSTRING loaded(0u, true);
  TIMAGE image;
  image.m_nWidth = imagerWidth;
  image.m_nHeight = imagerHeight;
  // The loader may convert its input in place; the document keeps the message as it came.
  const int result = loaded.Copy(&received) ? image.LoadTaggedImage(&loaded) : TTAG_STRING_FAILED;
  // A negative result still goes on with what was loaded, so a damaged picture can be shown;
  // preview mode leaves out the message. Other results stop here, except success and an unknown
  // parameter.
  if (result < 0) {
    if (!m_bPreviewModeActive) ReportKey("IMG_PARTIAL_IMG_CORRUPT");
  } else if (result != TTAG_OK && result != TTAG_UNKNOWN_PARAMETER) {
    Report(QString::fromLatin1(CDibDoc::kCorruptImageText), true);
    return nullptr;
  }
  // Noted before UnformatImage, because the later branches and FormatImage need the format the
  // image arrived in.
  const int format = image.m_nFormat;
  BITSTRING formatted(0u, true);
  bool isFormatted = false;
  if (!image.UnformatImage()) {
    Report(QString::fromLatin1(CDibDoc::kCorruptImageText), true);
    return nullptr;
  }
  const int width = image.m_nWidth, height = image.m_nHeight;
  // A KIM file is built straight from the unpacked pixels; the other formats are packed again
  // further down by FormatImage.
  if (format == TIMAGE_FORMAT_KIM) {
    if (!CreateKIMFile(&formatted, image.m_pImageData.get(), width, height)) {
      ReportKey("IMG_FILE_FORMAT_NOT_SUPPORTED");
      return nullptr;
    }
    isFormatted = true;
  }
  // A compressed binary TIFF cannot be decoded for display: shown as a uniform mid-grey picture of its size.
  std::vector<std::uint8_t> shown(
      reinterpret_cast<const std::uint8_t*>(image.m_pImageData->buffer),
      reinterpret_cast<const std::uint8_t*>(image.m_pImageData->buffer) + image.m_pImageData->size);
  if (format == TIMAGE_FORMAT_TIFF_GROUP4) std::fill(shown.begin(), shown.end(), std::uint8_t{128});

  auto dib = std::make_unique<CDib>();
  if (!dib->CreateBWDibFromImageInMemory(shown.data(), width, height, nullptr, false)) return nullptr;
  auto document = std::make_unique<CDibDoc>();
  if (!isFormatted) {
    // Must come after the pixels were copied for display, as FormatImage leaves its result in
    // m_pImageData, where the raw pixels were.
    if (!image.FormatImage(format) || !formatted.Copy(image.m_pImageData.get())) {
      ReportKey(format == TIMAGE_FORMAT_TIFF_GROUP4 ? "IMG_COMP_TIFF_FILE" : "IMG_FILE_FORMAT_NOT_SUPPORTED");
      return nullptr;
    }
  }
  TSTRING formatName(FormatNameOf(format));
  document->StoreOriginalImage(&formatted, &formatName, &received);
  document->Attach(std::move(dib));
  // The margin is added to the offset on both axes: a left of 10 with a margin of 4 gives an
  // origin of 14.
  document->m_nOriginX = image.m_nLeft + image.m_nMargin;
  document->m_nOriginY = image.m_nMargin + image.m_nTop;
  document->m_nSubsample = image.m_nSubsample;
  // The file is a BMP whatever format arrived, and without it the finished document is given up.
  if (!document->SaveImageIn(bitmapFile, TIMAGE_FORMAT_BMP)) {
    ReportKey("IMG_FILE_FORMAT_NOT_SUPPORTED");
    return nullptr;
  }
  return document;
}

// Reports only a missing file; one that exists but cannot be read fails silently, so that
// OpenImage can still try it as KIM.
CImageProcessing::FileOpenStatus CImageProcessing::CheckImageFor8BitGrayScale(const QString& file) {
  m_bIsFileNotFound = false;
  if (!QFile::exists(file)) {
    Report(file + CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_FILE_NOT_FOUND")));
    m_bIsFileNotFound = true;
    return IMAGE_OPEN_FAIL;
  }
  CDib dib;
  if (dib.ReadFile(file)) return dib.GetBitCount() == 8 ? IMAGE_8BIT_BMP_OPEN : IMAGE_OPEN_SUCCESSFULLY;
  QImageReader reader(file);
  // The picture is decoded in full, because canRead alone would accept a file whose header is good
  // and whose data is broken.
  return reader.canRead() && !reader.read().isNull() ? IMAGE_OPEN_SUCCESSFULLY : IMAGE_OPEN_FAIL;
}

CImageProcessing::FileOpenStatus CImageProcessing::OpenImage(const QString& file, int /*fileFormat*/) {
  const FileOpenStatus status = CheckImageFor8BitGrayScale(file);
  // A missing file stops here, already reported, and is not handed to the KIM reader.
  if (status != IMAGE_OPEN_FAIL || m_bIsFileNotFound) return status;
  return OpenKimImage(file) ? IMAGE_OPEN_KIM : IMAGE_OPEN_FAIL;
}

bool CImageProcessing::OpenKimImage(const QString& file) {
  // Cleared first and set only after the bitmap is written, so a failed call never leaves the name
  // of an earlier picture.
  m_strTempBitmap.clear();
  CKim kim;
  if (!kim.ReadFile(file)) return false;
  CDib bitmap(&kim);
  const QString temporary = CApplicationSettings::GetTemporaryFileName();
  if (temporary.isEmpty()) return false;
  if (!bitmap.WriteFile(temporary)) {
    // Removes whatever the failed write left behind.
    QFile::remove(temporary);
    return false;
  }
  m_strTempBitmap = temporary;
  return true;
}

bool CImageProcessing::SaveToKimImage(const QString& bitmapFile, const QString& kimFile) {
  CDib bitmap;
  if (bitmap.ReadFile(bitmapFile)) {
    CKim kim(&bitmap);
    if (kim.HasPixels() && kim.WriteFile(kimFile)) return true;
  }
  // An unreadable bitmap, an empty KIM picture and a failed write all end in this one message.
  ReportKey("IMG_INVALID_FILE_FOR_SAVE");
  return false;
}

// Changes the bitmap in place and returns the same pointer, or nullptr with nothing touched when
// it is not an 8-bit picture with pixels. Each filter works on the result of the one before, so
// their order affects the picture.
CDib* CImageProcessing::ApplyImageSettings(CDib* bitmap, const ImageSettingAttribute& a, bool jpegPreview) {
  if (bitmap == nullptr || !bitmap->HasPixels() || bitmap->GetBitCount() != 8) return nullptr;
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  PackedPixels packed(bitmap);
  std::uint8_t* pixels = packed.Data();
  // Percent becomes a grey-level contrast: 50 gives 127, and windows with less contrast than that
  // are replaced by their mean.
  if (a.bDocumentFilter && a.nUltraText > 0) UltraTextImage(pixels, w, h, a.nUltraText * 255 / 100);
  // 50 percent gives a strength of 12. Below 5 percent the division yields 0, which SharpenEdges
  // raises to 1.
  if (a.bEdgeSharpen && a.nEdgeSharpen > 0) SharpenEdges(pixels, w, h, a.nEdgeSharpen * 24 / 100);
  if (a.bGammaCorrection && a.dGamma > 0) GammaImage(pixels, w, h, static_cast<int>(std::trunc(a.dGamma * 1000)) / 100);
  // The sample is the whole picture, so the sample's row length equals the real one and the
  // histogram reads the right pixels.
  if (a.bHistogram && a.bHistogramStretch) StretchImage(pixels, w, h, w, h);
  if (a.bFlipImage) RotateImage(pixels, w, h, ROTATE_180);

  // The JPEG round trip shows what the chosen quality does to the picture.
  if (jpegPreview) {
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // One buffer holds the pixels, then the compressed data, then the decoded pixels: 200 x 100
    // pixels get 30000 bytes.
    const std::size_t capacity = count * 3 / 2;
    std::vector<std::uint8_t> work(capacity);
    std::memcpy(work.data(), pixels, count);
    std::size_t length = 2;
    QSize size(w, h);
    if (JpegCompressData(work.data(), capacity, &length, &size, a.nJpegQualFactor, JPEG_INT_FAST) == JPEG_SUCCESS) {
      std::size_t decoded = 0;
      // The length and both sides must match before copying back. If either step fails, the
      // filtered pixels stay without the JPEG effect.
      if (JpegDecompressData(work.data(), length, capacity, &decoded, &size) == JPEG_SUCCESS && decoded == count &&
          size == QSize(w, h))
        std::memcpy(pixels, work.data(), count);
    }
  }
  // Comes after the preview, so that a packed copy carries the JPEG result back as well.
  packed.Commit();
  return bitmap;
}

// Returns the compressed length in bytes, or 0 when there is no figure. The bitmap is only read,
// since the compression runs in a buffer of its own.
int CImageProcessing::GetNumberOfCompressByte(const CDib* bitmap, int capacity, QSize size, int quality) {
  if (bitmap == nullptr || !bitmap->HasPixels() || bitmap->GetBitCount() != 8 || size.width() < 1 ||
      size.height() < 1 || capacity < 1)
    return 0;
  const auto picture = static_cast<std::size_t>(bitmap->GetWidth()) * static_cast<std::size_t>(bitmap->GetHeight());
  const std::size_t count = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
  // The first width x height bytes of the pixels (rows one after the other, as the filters take them), read as an
  // image of that width: more bytes than the picture holds, or than the buffer takes before it holds the compressed
  // data, give no figure.
  if (count > picture || count > static_cast<std::size_t>(capacity)) return 0;
  std::vector<std::uint8_t> work(static_cast<std::size_t>(capacity));
  const auto w = static_cast<std::size_t>(bitmap->GetWidth());
  // Gathers rows without their padding until count bytes are reached, the last one perhaps in
  // part: 240 bytes from a picture 100 wide are taken as 100, 100 and 40.
  for (std::size_t row = 0, copied = 0; copied < count; ++row) {
    const std::size_t n = std::min(w, count - copied);
    std::memcpy(work.data() + copied, bitmap->Bits() + row * bitmap->GetStride(), n);
    copied += n;
  }
  std::size_t length = 2;
  if (JpegCompressData(work.data(), work.size(), &length, &size, quality, JPEG_INT_SLOW) != JPEG_SUCCESS) return 0;
  return static_cast<int>(length);
}
