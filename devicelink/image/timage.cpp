/*
 * Holds one grey image and converts it between raw pixels and the encoded formats, with the
 * object's data string as source and target both ways. FormatImage and UnformatImage check the
 * state, let the private Format and Unformat fill a local string, then store that string and
 * change the format code last. The private pair picks the codec by format and bridges differences
 * such as pad columns or pixels still to be thresholded. Going from one encoded format to another
 * takes two calls, UnformatImage and then FormatImage.
 */
#include "devicelink/image/timage.h"

#include <cstdint>
#include <cstring>

#include "devicelink/compression/compress_data.h"
#include "devicelink/image/bmp_codec.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/image/kim_codec.h"
#include "devicelink/image/packed_rows.h"
#include "devicelink/image/tiff_file.h"

namespace {

constexpr char kImageCommand[] = "IMGSHP";
constexpr int kFormatThreshold = 128;  // binary files of already binarised pixels
// Every TIFF file of the image object carries an empty description (tag 270 holding only its closing zero), which
// fixes the files' layout.
constexpr char kTiffDescription[] = "";
constexpr int kJpegSlowMode = 3;
constexpr int kJpegFastMode = 4;
constexpr int kHuffmanMode = 7;

// Counts in 64 bits, since 70000 x 70000 is 4,900,000,000 and would wrap in 32. A zero or negative
// side gives 0, which matches an empty data string.
std::uint64_t PixelCount(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height);
}

bool HasDimensions(int width, int height) {
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide;
}

unsigned PackedRowBytes(int width) {
  return static_cast<unsigned>(packed_rows::RowBytes(width));
}

// Replaces the contents of target by source without a window in which target is neither: room first, then the copy.
bool StoreInto(BITSTRING* target, const TSTRING& source) {
  const unsigned n = source.size;
  if (n > 0 && (!target->EnsureCapacity(n) || target->GetCapacity() < n)) return false;
  if (n == 0) {
    target->SetSize(0);
  } else if (!target->Copy(source.buffer, n)) {
    return false;
  }
  target->Rewind();
  return true;
}

// Drops the pad columns that a binary TIFF may carry to a whole byte (Group 4 files are written so).
bool CropColumns(TSTRING* pixels, int fileWidth, int width, int height) {
  if (fileWidth == width) return true;
  auto* p = pixels->buffer;
  // Rows move towards the front in ascending order, so no write reaches a row still to be read.
  // With 37 columns in a 40-column file, row 1 moves from offset 40 to 37 and row 2 from 80 to 74;
  // memmove is needed because these ranges overlap.
  for (int y = 0; y < height; ++y)
    std::memmove(p + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                 p + static_cast<std::size_t>(y) * static_cast<std::size_t>(fileWidth),
                 static_cast<std::size_t>(width));
  return pixels->SetSize(static_cast<unsigned>(PixelCount(width, height)));
}

}  // namespace

TIMAGE::TIMAGE() : TTAG_IMAGE(kImageCommand, nullptr, nullptr, nullptr) {
  Initialise();
}

TIMAGE::TIMAGE(const unsigned char* pixels, int width, int height) : TIMAGE() {
  m_nLeft = 0;
  m_nRight = width > 0 ? width - 1 : -1;  // no overflow for the most negative size
  m_nTop = 0;
  m_nBottom = height > 0 ? height - 1 : -1;
  m_nWidth = width;
  m_nHeight = height;
  // The size members stay set when the pixels are refused, which leaves an object with a size but
  // no data; HoldsWorkingImage then turns it down.
  if (pixels == nullptr || !HasDimensions(width, height) || !TagResultContinues(ValidateParameters())) return;
  m_pImageData->Copy(reinterpret_cast<const char*>(pixels), static_cast<unsigned>(PixelCount(width, height)));
}

TIMAGE::TIMAGE(const unsigned char* pixels, int stride, int left, int right, int top, int bottom) : TIMAGE() {
  m_nLeft = left;
  m_nRight = right;
  m_nTop = top;
  m_nBottom = bottom;
  const std::int64_t width = std::int64_t{right} - left + 1;
  const std::int64_t height = std::int64_t{bottom} - top + 1;
  if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide) return;
  m_nWidth = static_cast<int>(width);
  m_nHeight = static_cast<int>(height);
  if (pixels == nullptr || left < 0 || top < 0 || right >= stride || !TagResultContinues(ValidateParameters())) return;
  if (!m_pImageData->SetSize(static_cast<unsigned>(PixelCount(m_nWidth, m_nHeight)))) return;
  // Rows are packed without gaps: for a stride of 5, columns 1 to 3 and rows 1 to 2, the copies
  // start at source offsets 6 and 11 and land at 0 and 3.
  for (int y = 0; y < m_nHeight; ++y)
    std::memcpy(m_pImageData->buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth),
                pixels + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(stride) + left,
                static_cast<std::size_t>(m_nWidth));
}

TIMAGE::TIMAGE(TSTRING* message) : TIMAGE() {
  LoadTaggedImage(message);
}

TIMAGE::~TIMAGE() = default;

void TIMAGE::Initialise() {
  ResetParameters();
  m_nThreshold = kKimDefaultThreshold;
  m_nSmoothing = 0;
  m_bFastDct = true;
  m_bBlockSmoothing = true;
}

void TIMAGE::Reset() {
  m_nWidth = 0;
  m_nHeight = 0;
  m_nSmoothing = 0;
  m_bFastDct = true;
  ResetParameters();
  m_pImageData->Zero();
}

// Format reads width x height bytes straight from the buffer without checking again, so the exact
// length is tested here.
bool TIMAGE::HoldsWorkingImage() const {
  return m_nFormat == TIMAGE_FORMAT_RAW_GREY && HasDimensions(m_nWidth, m_nHeight) &&
         m_pImageData->size == PixelCount(m_nWidth, m_nHeight);
}

// The last three parameters are unused because each byte is judged by itself, which also lets in
// and out be one string.
bool TIMAGE::Binarize(const TSTRING* in, TSTRING* out, int /*width*/, int /*height*/, bool /*flag*/) {
  if (in == nullptr || out == nullptr) return false;
  const unsigned n = in->size;
  if (out != in && !out->SetSize(n)) return false;
  const auto* src = reinterpret_cast<const unsigned char*>(in->buffer);
  auto* dst = reinterpret_cast<unsigned char*>(out->buffer);
  const int threshold = m_nThreshold;  // a local: stores through dst may alias the member
  // At threshold 100, 99 gives 0 and 100 gives 255. A threshold of 0 turns the whole image to 255,
  // one above 255 turns it to 0.
  for (unsigned i = 0; i < n; ++i) dst[i] = src[i] < threshold ? 0 : 255;
  return true;
}

bool TIMAGE::Outline(const TSTRING* in, TSTRING* out, int width, int height, bool flag) {
  return Binarize(in, out, width, height, flag);
}

bool TIMAGE::Format(int format, BITSTRING* out) {
  const TSTRING* pixels = m_pImageData.get();
  const int w = m_nWidth;
  const int h = m_nHeight;
  const bool flag = m_nZ > 0;
  TSTRING binary(0u, true);
  switch (format) {
    case TIMAGE_FORMAT_KIM:
      // At depth 1 the encoder gets a thresholded copy through the switched pointer; the object's
      // grey pixels stay intact should encoding fail.
      if (m_nDepth == 1) {
        if (!Binarize(pixels, &binary, w, h, flag)) return false;
        pixels = &binary;
      }
      return EncodeKIMStream(out, pixels, w, h, m_nDepth, kFormatThreshold);
    case TIMAGE_FORMAT_TIFF_BINARY:
    case TIMAGE_FORMAT_TIFF_GROUP4:
      return Binarize(pixels, &binary, w, h, flag) &&
             WriteTIFF(out, &binary, w, h, false, format == TIMAGE_FORMAT_TIFF_GROUP4, kTiffDescription, false,
                       kFormatThreshold);
    case TIMAGE_FORMAT_TIFF_GREY:
      return WriteTIFF(out, pixels, w, h, true, false, kTiffDescription, false, kFormatThreshold);
    case TIMAGE_FORMAT_RAW_BINARY: {
      const unsigned rowBytes = PackedRowBytes(w);
      if (!out->SetSize(rowBytes * static_cast<unsigned>(h))) return false;
      const auto* src = reinterpret_cast<const unsigned char*>(pixels->buffer);
      auto* dst = reinterpret_cast<unsigned char*>(out->buffer);
      // A bit is set at or above the threshold, the first pixel goes to the highest bit, and each
      // row starts a new byte. At threshold 100 the row 0, 255, 99, 100, 0, 0, 0, 0, 255, 255
      // becomes 0x50, 0xC0.
      for (int y = 0; y < h; ++y, src += w, dst += rowBytes) packed_rows::PackRow(src, w, m_nThreshold, false, dst);
      return true;
    }
    case TIMAGE_FORMAT_JPEG:
      return out->Copy(pixels) &&
             CompressData(out, m_bFastDct ? kJpegFastMode : kJpegSlowMode, w, w, h, m_nJpegQuality, m_nSmoothing);
    case TIMAGE_FORMAT_OUTLINED:
      return Outline(pixels, &binary, w, h, flag) && EncodeKIMStream(out, &binary, w, h, 1, kFormatThreshold);
    case TIMAGE_FORMAT_BMP:
      if (m_nDepth == 1) {
        if (!Binarize(pixels, &binary, w, h, flag)) return false;
        pixels = &binary;
      }
      return WriteBMP(out, pixels, w, h, m_nDepth, kFormatThreshold);
    case TIMAGE_FORMAT_HUFFMAN:
      return out->Copy(pixels) && CompressData(out, kHuffmanMode, w, w, h, m_nJpegQuality, m_nSmoothing);
    default:
      return false;
  }
}

bool TIMAGE::FormatImage(int format) {
  if (format < 0 || format > kTimageMaxFormat || m_nFormat != TIMAGE_FORMAT_RAW_GREY) return false;
  // Nothing to convert, so the answer is whether the data fits the size. An empty 0 x 0 image
  // passes here but is refused for the encoded formats.
  if (format == TIMAGE_FORMAT_RAW_GREY) return m_pImageData->size == PixelCount(m_nWidth, m_nHeight);
  if (!HoldsWorkingImage()) return false;
  BITSTRING out(0u, true);
  if (!Format(format, &out) || !StoreInto(m_pImageData.get(), out)) return false;
  m_nFormat = format;
  return true;
}

// width, height and depth carry the object's values in and the decoded ones out. They point to
// locals of UnformatImage, so a failure part-way leaves the members alone.
bool TIMAGE::Unformat(BITSTRING* out, int* width, int* height, int* depth) {
  const TSTRING* data = m_pImageData.get();
  const int w = *width;
  const int h = *height;
  const std::uint64_t pixels = PixelCount(w, h);
  switch (m_nFormat) {
    case TIMAGE_FORMAT_OUTLINED:
    case TIMAGE_FORMAT_KIM: {
      // Format encodes outlined images with depth 1 whatever m_nDepth says, so a bare stream has
      // to be read the same way.
      if (m_nFormat == TIMAGE_FORMAT_OUTLINED) *depth = 1;
      // A stream with its own header brings its size and depth; a bare one is read with the object's.
      bool coded = true;
      int left = 0, top = 0, right = 0, bottom = 0, step = 1;
      return DecodeImageTransferStream(data, out, &coded, width, height, depth, &left, &top, &right, &bottom, &step);
    }
    case TIMAGE_FORMAT_TIFF_BINARY:
    case TIMAGE_FORMAT_TIFF_GROUP4:
    case TIMAGE_FORMAT_TIFF_GREY: {
      if (!HasDimensions(w, h)) return false;
      const bool binary = m_nFormat != TIMAGE_FORMAT_TIFF_GREY;
      *depth = binary ? 1 : 8;
      // A binary file may carry its rows padded to a whole byte.
      const int paddedWidth = binary ? static_cast<int>(PackedRowBytes(w) * 8) : w;
      // The reader is given the largest size acceptable here: 37 columns pack into 5 bytes, so a
      // binary file may be up to 40 wide.
      TiffLimits limits;
      limits.maxWidth = paddedWidth;
      limits.maxHeight = h;
      limits.maxPixels = PixelCount(paddedWidth, h);
      int fileWidth = 0, fileHeight = 0;
      if (!ReadTIFF(data, out, &fileWidth, &fileHeight, nullptr, nullptr, nullptr, nullptr, limits)) return false;
      // Two widths are accepted, the exact and the padded one; a 38-column file for a 37-column
      // image is refused.
      if (fileHeight != h || (fileWidth != w && fileWidth != paddedWidth)) return false;
      return CropColumns(out, fileWidth, w, h);
    }
    case TIMAGE_FORMAT_RAW_BINARY: {
      if (!HasDimensions(w, h)) return false;
      const unsigned rowBytes = PackedRowBytes(w);
      if (data->size != std::uint64_t{rowBytes} * static_cast<unsigned>(h)) return false;
      if (!out->SetSize(static_cast<unsigned>(pixels))) return false;
      const auto* src = reinterpret_cast<const unsigned char*>(data->buffer);
      auto* dst = reinterpret_cast<unsigned char*>(out->buffer);
      for (int y = 0; y < h; ++y, src += rowBytes, dst += w) packed_rows::UnpackRow(src, w, 255, 0, dst);
      return true;
    }
    case TIMAGE_FORMAT_JPEG: {
      if (!HasDimensions(w, h)) return false;
      int jpegWidth = 0, jpegHeight = 0;
      return out->Copy(data) &&
             DecompressData(out, m_bFastDct ? kJpegFastMode : kJpegSlowMode, &jpegWidth, &jpegHeight, m_bBlockSmoothing,
                            static_cast<int>(pixels)) &&
             jpegWidth == w && jpegHeight == h && out->size == pixels;
    }
    case TIMAGE_FORMAT_BMP: {
      if (!HasDimensions(w, h)) return false;
      int fileWidth = 0, fileHeight = 0, bits = 0;
      // The bit depth must agree too: an object whose m_nDepth was changed to 1 after formatting
      // refuses its own 8-bit file.
      return ReadBMP(data, out, &fileWidth, &fileHeight, &bits) && fileWidth == w && fileHeight == h && bits == *depth;
    }
    case TIMAGE_FORMAT_HUFFMAN:
      // This DecompressData call reports no dimensions, so the expanded length is what shows
      // whether the data fits.
      return HasDimensions(w, h) && out->Copy(data) &&
             DecompressData(out, kHuffmanMode, m_bBlockSmoothing, static_cast<int>(pixels)) && out->size == pixels;
    default:
      return false;
  }
}

bool TIMAGE::UnformatImage() {
  if (m_nFormat < 0 || m_nFormat > kTimageMaxFormat) return false;
  if (m_nFormat == TIMAGE_FORMAT_RAW_GREY) return m_pImageData->size == PixelCount(m_nWidth, m_nHeight);
  BITSTRING out(0u, true);
  int width = m_nWidth, height = m_nHeight, depth = m_nDepth;
  // The length is checked against the returned size, not the members, because a KIM header may
  // have replaced it.
  if (!Unformat(&out, &width, &height, &depth) || out.size != PixelCount(width, height)) return false;
  if (!StoreInto(m_pImageData.get(), out)) return false;
  m_nWidth = width;
  m_nHeight = height;
  // A binary TIFF leaves depth 1 behind, so a later KIM or BMP conversion thresholds the pixels.
  m_nDepth = depth;
  m_nFormat = TIMAGE_FORMAT_RAW_GREY;
  return true;
}
