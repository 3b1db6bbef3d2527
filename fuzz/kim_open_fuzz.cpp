// A .kim file opened in the Imaging module: read, turned into a bitmap file aside, and that file opened for the image
// window. What the window gets must be the KIM file's picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QFile>

#include "fuzz/fuzz_input_file.h"
#include "imaging/image_processing.h"
#include "imaging/kim.h"
#include "imaging/picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CImageProcessing processing;
  const bool opened = processing.OpenKimImage(FuzzInputFile(data, size, QStringLiteral("picture.kim")));
  CKim kim;
  const bool decodes = kim.ReadBytes(data, size);
  if (opened != decodes) std::abort();
  if (!opened) return 0;
  const QString bitmapFile = processing.TemporaryBitmapFile();
  const std::unique_ptr<CDib> shown = ReadPictureFile(bitmapFile);
  QFile::remove(bitmapFile);
  if (!shown || shown->GetWidth() != kim.GetWidth() || shown->GetHeight() != kim.GetHeight()) std::abort();
  const std::size_t pixels = static_cast<std::size_t>(kim.GetWidth()) * static_cast<std::size_t>(kim.GetHeight());
  std::vector<std::uint8_t> a(pixels), b(pixels);
  kim.GetGrayBytes(a.data());
  shown->GetGrayBytes(b.data());
  if (a != b) std::abort();
  return 0;
}
