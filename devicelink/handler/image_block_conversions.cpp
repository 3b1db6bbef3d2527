#include "devicelink/handler/image_block_conversions.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "devicelink/image/timage.h"
#include "devicelink/strings/tstring.h"

namespace {

bool BlockUsable(const IMAGE_PARAMETER_BLOCK* block) {
  return block != nullptr && block->m_nBlockSize == static_cast<int32_t>(sizeof(IMAGE_PARAMETER_BLOCK));
}

// The host's buffer as input: a null pointer is only acceptable when empty.
bool InputUsable(const unsigned char* data, int32_t size) {
  return size >= 0 && (data != nullptr || size == 0);
}

// Whether the host's buffer has room for the bytes; when it has not, its size field learns the length needed.
bool Fits(const TSTRING& bytes, int32_t* capacity, const unsigned char* buffer) {
  if (bytes.size > static_cast<unsigned>(INT32_MAX)) return false;
  const auto needed = static_cast<int32_t>(bytes.size);
  if (*capacity >= needed && (buffer != nullptr || needed == 0)) return true;
  *capacity = needed;
  return false;
}

void CopyOut(const TSTRING& bytes, unsigned char* buffer, int32_t* size) {
  if (bytes.size > 0) std::memcpy(buffer, bytes.buffer, bytes.size);
  *size = static_cast<int32_t>(bytes.size);
}

// The image parameters the block carries, range-checked by the tag; false when one is refused.
bool LoadParameters(const IMAGE_PARAMETER_BLOCK& block, TIMAGE* image) {
  const struct {
    const char* name;
    int32_t value;
  } parameters[] = {{"L", block.m_nLeft},      {"R", block.m_nRight},  {"B", block.m_nBottom},
                    {"T", block.m_nTop},       {"M", block.m_nMargin}, {"D", block.m_nDepth},
                    {"S", block.m_nSubsample}, {"F", block.m_nFormat}, {"J", block.m_nJpegQuality}};
  for (const auto& p : parameters)
    if (image->SetIntParameter(p.name, p.value) != TTAG_OK) return false;
  return image->ValidateParameters() == TTAG_OK;
}

// The length that data in format 4 or 5 must have; 0 when the format does not fix it.
uint64_t ExpectedDataSize(int format, int width, int height) {
  const uint64_t rows = static_cast<unsigned>(height);
  if (format == TIMAGE_FORMAT_RAW_GREY) return rows * static_cast<unsigned>(width);
  if (format == TIMAGE_FORMAT_RAW_BINARY) return rows * ((static_cast<uint64_t>(static_cast<unsigned>(width)) + 7) / 8);
  return 0;
}

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide;
}

// An image object in the block's format holding a copy of the block's data.
bool LoadImageData(const IMAGE_PARAMETER_BLOCK& block, TIMAGE* image) {
  if (!InputUsable(block.m_pImageData, block.m_nImageDataSize) || !ValidSize(block.m_nWidth, block.m_nHeight))
    return false;
  if (image->SetIntParameter("D", block.m_nDepth) != TTAG_OK ||
      image->SetIntParameter("J", block.m_nJpegQuality) != TTAG_OK)
    return false;
  image->m_nWidth = block.m_nWidth;
  image->m_nHeight = block.m_nHeight;
  const auto size = static_cast<unsigned>(block.m_nImageDataSize);
  if (size == 0) return image->m_pImageData->SetSize(0);
  return image->m_pImageData->Copy(reinterpret_cast<const char*>(block.m_pImageData), size);
}

// Where the results of FormatImageData and UnformatImageData live until the next one on this thread.
TSTRING& ConvertedData() {
  thread_local TSTRING store;
  return store;
}

bool TakeConverted(const TIMAGE& image, IMAGE_PARAMETER_BLOCK* block) {
  const TSTRING& data = *image.m_pImageData;
  if (data.size > static_cast<unsigned>(INT32_MAX)) return false;
  TSTRING& store = ConvertedData();
  if (data.size == 0) {
    store.SetSize(0);
  } else if (!store.Copy(data.buffer, data.size)) {
    return false;
  }
  block->m_pImageData = reinterpret_cast<unsigned char*>(store.buffer);
  block->m_nImageDataSize = static_cast<int32_t>(store.size);
  return true;
}

}  // namespace

void CopyImageParameters(const TTAG_IMAGE& image, IMAGE_PARAMETER_BLOCK* block) {
  block->m_nLeft = image.m_nLeft;
  block->m_nRight = image.m_nRight;
  block->m_nBottom = image.m_nBottom;
  block->m_nTop = image.m_nTop;
  block->m_nMargin = image.m_nMargin;
  block->m_nDepth = image.m_nDepth;
  block->m_nSubsample = image.m_nSubsample;
  block->m_nFormat = image.m_nFormat;
  block->m_nJpegQuality = image.m_nJpegQuality;
  block->m_nWidth = image.m_nWidth;
  block->m_nHeight = image.m_nHeight;
}

bool BuildBitmapFromMessage(TSTRING* message, TSTRING* bitmap) {
  TIMAGE image(message);
  if (!image.UnformatImage() || !image.FormatImage(TIMAGE_FORMAT_BMP)) return false;
  return bitmap->Copy(image.m_pImageData.get());
}

bool BuildTaggedImage(IMAGE_PARAMETER_BLOCK* block) {
  if (!BlockUsable(block) || !InputUsable(block->m_pImageData, block->m_nImageDataSize) ||
      block->m_nTaggedMessageSize < 0)
    return false;
  TIMAGE image;
  if (!LoadParameters(*block, &image)) return false;
  // The receiver derives the size from the window; a block that says otherwise would be read wrongly.
  const int width = (image.m_nRight - image.m_nLeft - 2 * image.m_nMargin + 1) / image.m_nSubsample;
  const int height = (image.m_nBottom - image.m_nTop - 2 * image.m_nMargin + 1) / image.m_nSubsample;
  if (width != block->m_nWidth || height != block->m_nHeight || !ValidSize(width, height)) return false;
  const uint64_t expected = ExpectedDataSize(block->m_nFormat, width, height);
  if (expected != 0 && expected != static_cast<uint64_t>(block->m_nImageDataSize)) return false;

  TSTRING message;
  if (!image.BuildTaggedMessage(&message, reinterpret_cast<const char*>(block->m_pImageData),
                                static_cast<unsigned>(block->m_nImageDataSize), true))
    return false;
  if (!Fits(message, &block->m_nTaggedMessageSize, block->m_pTaggedMessage)) return false;
  CopyOut(message, block->m_pTaggedMessage, &block->m_nTaggedMessageSize);
  return true;
}

bool ParseTaggedImage(IMAGE_PARAMETER_BLOCK* block, bool withBitmap) {
  if (!BlockUsable(block) || !InputUsable(block->m_pTaggedMessage, block->m_nTaggedMessageSize) ||
      block->m_nTaggedMessageSize == 0 || block->m_nImageDataSize < 0 || (withBitmap && block->m_nBitmapSize < 0))
    return false;
  const auto length = static_cast<unsigned>(block->m_nTaggedMessageSize);
  // The loader may unescape its input in place, so the image and the bitmap each parse their own copy.
  TSTRING message(reinterpret_cast<const char*>(block->m_pTaggedMessage), length);
  TSTRING forBitmap;
  if (message.size != length || (withBitmap && (!forBitmap.Copy(message.buffer, length) || forBitmap.size != length)))
    return false;
  // A framed message must be one whole frame: the parser alone would take a cut one.
  if (message.size >= 2 && static_cast<unsigned char>(message.buffer[0]) == TTAG_SYN &&
      static_cast<unsigned char>(message.buffer[1]) == TTAG_MARKER &&
      ValidateTaggedFrameHeader(message.buffer, message.size, INT32_MAX) != TTAG_OK)
    return false;
  TIMAGE image;
  if (!TagResultContinues(image.LoadTaggedImage(&message)) || image.m_nFormat > kTimageMaxFormat ||
      !ValidSize(image.m_nWidth, image.m_nHeight))
    return false;
  const uint64_t expected = ExpectedDataSize(image.m_nFormat, image.m_nWidth, image.m_nHeight);
  if (expected != 0 && expected != image.m_pImageData->size) return false;

  TSTRING bitmap;
  if (withBitmap && !BuildBitmapFromMessage(&forBitmap, &bitmap)) return false;
  const TSTRING& data = *image.m_pImageData;
  // Both rooms are checked before either buffer is written, so a refusal leaves the block as it was.
  bool fits = Fits(data, &block->m_nImageDataSize, block->m_pImageData);
  if (withBitmap) fits = Fits(bitmap, &block->m_nBitmapSize, block->m_pBitmap) && fits;
  if (!fits) return false;

  CopyImageParameters(image, block);
  CopyOut(data, block->m_pImageData, &block->m_nImageDataSize);
  if (withBitmap) {
    CopyOut(bitmap, block->m_pBitmap, &block->m_nBitmapSize);
  } else {
    block->m_nBitmapSize = 0;
  }
  return true;
}

bool FormatImageData(IMAGE_PARAMETER_BLOCK* block) {
  if (!BlockUsable(block)) return false;
  TIMAGE image;
  if (!LoadImageData(*block, &image) || !image.FormatImage(block->m_nFormat)) return false;
  return TakeConverted(image, block);
}

bool UnformatImageData(IMAGE_PARAMETER_BLOCK* block) {
  if (!BlockUsable(block)) return false;
  TIMAGE image;
  if (!LoadImageData(*block, &image) || image.SetIntParameter("F", block->m_nFormat) != TTAG_OK ||
      !image.UnformatImage() || !ValidSize(image.m_nWidth, image.m_nHeight))
    return false;
  if (!TakeConverted(image, block)) return false;
  block->m_nWidth = image.m_nWidth;
  block->m_nHeight = image.m_nHeight;
  return true;
}
