// A received image message after the payload: loaded, unformatted, shown as a bitmap, kept in its own format and
// written as the bitmap file the image window opens. The first byte picks the sensor size the module presets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QFile>

#include "devicelink/strings/bitstring.h"
#include "fuzz/fuzz_input_file.h"
#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const int width = 1 + (data[0] & 0x0F) * 40, height = 1 + (data[0] >> 4) * 30;
  BITSTRING bits(0u, true);
  if (!bits.Copy(reinterpret_cast<const char*>(data + 1), static_cast<unsigned>(size - 1))) return 0;
  const QString bitmapFile = FuzzInputFile(nullptr, 0, QStringLiteral("device.bmp"));
  CImageProcessing processing;
  const std::unique_ptr<CDibDoc> document = processing.OpenImageFromDevice(&bits, bitmapFile, width, height);
  if (!document) return 0;
  const CDib* dib = document->GetDib();
  if (dib == nullptr || !dib->HasPixels()) std::abort();
  // The bitmap file written for the window holds the picture shown.
  CDib written;
  if (!written.ReadFile(bitmapFile) || written.GetDimensions() != dib->GetDimensions()) std::abort();
  return 0;
}
