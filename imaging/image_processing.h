// CImageProcessing: turns an image message from the device into an image document and a bitmap file, opens image
// files (8-bit grey bitmaps, other images, KIM files through a bitmap), saves bitmaps as KIM files, applies the
// Imaging module's local processing to an 8-bit grey picture and measures its JPEG size.
//
// The class touches no window: what the user must be told is collected in Messages(), in order, for the caller to
// show on the user-interface thread. A new instance is made for each use.
#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class BITSTRING;
class CDib;
class CDibDoc;
class DeviceLink;

// The processing wanted for one rendering.
struct ImageSettingAttribute {
  bool bHistogram = false;         // histogram stretch chosen
  bool bHistogramStretch = false;  // histogram stretch enabled
  bool bGammaCorrection = false;
  bool bDocumentFilter = false;
  bool bEdgeSharpen = false;
  bool bFlipImage = false;  // by 180 degrees
  double dGamma = 0;        // percent, 0..100
  int nUltraText = 0;       // document-filter strength, percent
  int nEdgeSharpen = 0;     // edge-sharpening strength, percent
  int nJpegQualFactor = 0;  // 0..100
};

// A message for the user: its text, the title of its box, and whether it shows the error icon.
struct ImagingMessage {
  QString text;
  QString title;
  bool error = false;
};

class CImageProcessing {
 public:
  // Fixed underlying type so that an unknown number reaches the check that refuses it.
  enum ImageRotation_t : int { ROTATE_90 = 1, ROTATE_180 = 2, ROTATE_270 = 3 };
  enum Result_t { RESULT_ADDRESS_OKAY = 0, RESULT_ADDRESS_NULL = 1, RESULT_ADDRESS_INVALID = 2 };
  enum FileFormat {
    IMAGE_KIM = 0,
    IMAGE_JPEG = 1,
    IMAGE_BMP = 2,
    IMAGE_TIF_BINARY = 3,
    IMAGE_TIF_GRP = 4,
    IMAGE_TIF_GRAYSCALE = 5,
    IMAGE_UNFORMATTED_BINARY = 6,
    IMAGE_UNFORMATTED_GRAYSCALE = 7,
    IMAGE_OUTLINED_IMAGE = 8,
    IMAGE_HUFFMAN = 9,
    IMAGE_FORMATS = 10,
  };
  enum FileOpenStatus {
    IMAGE_8BIT_BMP_OPEN = 0,
    IMAGE_OPEN_SUCCESSFULLY = 1,
    IMAGE_OPEN_KIM = 2,
    IMAGE_OPEN_FAIL = 3,
  };

  // The histogram plot's size.
  static constexpr int kHistogramWidth = 514;
  static constexpr int kHistogramHeight = 258;
  // The imager size assumed until the device has reported its own.
  static constexpr int kDefaultImagerWidth = 640;
  static constexpr int kDefaultImagerHeight = 480;
  // The largest kernel side ConvolveImage takes.
  static constexpr int kMaxKernelSide = 63;

  // `link` (the program's link when null) tells the imager size; it must outlive the object.
  explicit CImageProcessing(DeviceLink* link = nullptr) : m_pLink(link) {}

  // Decodes a received image message into a document whose bitmap is the image in grey, keeps the message and the
  // image in its own format in the document, and writes the image as a BMP file to bitmapFile. Null on failure.
  // The imager size (for messages without their own window) is the one the device link knows.
  std::unique_ptr<CDibDoc> OpenImageFromDevice(const BITSTRING* bits, const QString& bitmapFile);
  // The same with the imager size given.
  std::unique_ptr<CDibDoc> OpenImageFromDevice(const BITSTRING* bits, const QString& bitmapFile, int imagerWidth,
                                               int imagerHeight);

  // CheckImageFor8BitGrayScale; a file that exists but is no image is tried as a KIM file (IMAGE_OPEN_KIM, the bitmap
  // in TemporaryBitmapFile()). fileFormat is not used.
  FileOpenStatus OpenImage(const QString& file, int fileFormat);
  // IMAGE_8BIT_BMP_OPEN for an 8-bit BMP file, IMAGE_OPEN_SUCCESSFULLY for any other image Qt or the bitmap reader
  // can load, IMAGE_OPEN_FAIL otherwise (a missing file says so and sets m_bIsFileNotFound).
  FileOpenStatus CheckImageFor8BitGrayScale(const QString& file);
  // Reads a KIM file and writes its picture as a BMP file under a new unique temporary name (TemporaryBitmapFile());
  // the caller deletes it.
  bool OpenKimImage(const QString& file);
  // Reads a bitmap file and writes it as a KIM file.
  bool SaveToKimImage(const QString& bitmapFile, const QString& kimFile);

  // Processes the pixels of an 8-bit bitmap in place: document filter, edge sharpening, gamma, histogram stretch,
  // flip, then the JPEG round trip at the chosen quality, which only shows what that quality would do and is left out
  // (jpegPreview false) for a picture that is kept. The bitmap; null for one that is not 8 bits per pixel.
  CDib* ApplyImageSettings(CDib* bitmap, const ImageSettingAttribute& settings, bool jpegPreview = true);
  // Bytes of the first width x height pixel bytes (the rows one after the other), taken as an image of that width,
  // compressed as JPEG at quality; 0 when the picture holds fewer bytes, they do not fit capacity bytes, or they
  // cannot be compressed.
  int GetNumberOfCompressByte(const CDib* bitmap, int capacity, QSize size, int quality);

  // The filters work on width x height bytes, top row first. False, nothing touched, without pixels or size.
  static bool UltraTextImage(std::uint8_t* pixels, int width, int height, int threshold);
  static bool SharpenEdges(std::uint8_t* pixels, int width, int height, int strength);
  static bool GammaImage(std::uint8_t* pixels, int width, int height, int gamma);
  static bool StretchImage(std::uint8_t* pixels, int width, int height, int sampleWidth, int sampleHeight);
  // 180 degrees in place; 90 (clockwise) and 270 leave a height x width picture in the same bytes.
  static bool RotateImage(std::uint8_t* pixels, int width, int height, ImageRotation_t rotation);
  // The kernel (kernelHeight rows of kernelWidth values) over a copy with replicated edges: out = bias + sum /
  // divisor (truncated toward zero) clamped to 0..255; with a threshold, windows whose contrast is below it take their
  // mean. False for a zero divisor or a kernel side outside 1..kMaxKernelSide.
  static bool ConvolveImage(std::uint8_t* pixels, QSize size, const int* kernel, int kernelHeight, int kernelWidth,
                            int divisor, int bias, int threshold);
  static bool InfinityFilterImage(std::uint8_t* pixels, QSize size);
  // Replaces plot by the kHistogramWidth x kHistogramHeight plot of the picture's histogram.
  static bool HistogramImage(const std::uint8_t* pixels, int width, int height, std::vector<std::uint8_t>* plot);
  static Result_t IsValidAddress(const void* address);

  [[nodiscard]] const std::vector<ImagingMessage>& Messages() const { return m_messages; }
  [[nodiscard]] const QString& TemporaryBitmapFile() const { return m_strTempBitmap; }

  bool m_bIsFileNotFound = false;
  // While preview images stream in, a partly damaged one is shown without a message.
  bool m_bPreviewModeActive = false;

 private:
  DeviceLink* m_pLink;

  void Report(const QString& text, bool error = false);
  void ReportKey(const char* key, bool error = false);

  std::vector<ImagingMessage> m_messages;
  QString m_strTempBitmap;
};
