/*
 * Reads a barcode from a QImage with ZXing and returns the first valid result as raw bytes, format
 * name and reader-init flag. A file that cannot be loaded gives a null image and so ends in
 * nullopt, like an image without a barcode.
 */
#include "platform/zxing_test_decoder.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

namespace zxing_test {

std::optional<Decoded> Decode(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  // The view borrows the pixels, so grey must outlive it. The row stride is passed because QImage
  // pads rows to four bytes.
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(grey.bytesPerLine()));
  for (const bool pure : {false, true}) {
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) continue;
    Decoded decoded;
    const auto& bytes = result.bytes();
    decoded.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    decoded.format = QString::fromStdString(ZXing::ToString(result.format()));
    decoded.readerInit = result.readerInit();
    return decoded;
  }
  return std::nullopt;
}

std::optional<Decoded> DecodeFile(const QString& path) {
  return Decode(QImage(path));
}

}  // namespace zxing_test
