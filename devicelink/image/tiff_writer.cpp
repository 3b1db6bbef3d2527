/*
 * Writes a one-page, single-strip TIFF from one byte per pixel, as 8-bit grey, packed one-bit or
 * Group 4 data. WriteTIFF computes all offsets first, then appends the parts in file order:
 * header, directory, resolutions, long description, strip. The offsets are right only if each part
 * has exactly the size assumed for it, so a change to the layout must be made in both places. The
 * Group 4 length is known only after coding, so entries that depend on it are written with
 * provisional values and patched at the end.
 */
#include <cstring>

#include "devicelink/image/group4.h"
#include "devicelink/image/packed_rows.h"
#include "devicelink/image/tiff_file.h"
#include "devicelink/image/tiff_tags.h"

namespace {

// Directory entries in ascending tag order. SHORT values stand in the low two bytes of the value field.
class DirectoryWriter {
 public:
  // Borrows out, which must already hold the header and the entry count.
  explicit DirectoryWriter(TSTRING* out) : out_(out) {}

  void Short(std::uint16_t tag, std::uint16_t value) { Entry(tag, tiff::kShort, 1, value); }
  void Long(std::uint16_t tag, std::uint32_t value) { Entry(tag, tiff::kLong, 1, value); }
  void Rational(std::uint16_t tag, std::uint32_t offset) { Entry(tag, tiff::kRational, 1, offset); }
  // The position of the value field of the entry written next, for values known only later.
  [[nodiscard]] unsigned NextValuePosition() const { return out_->size + 8; }
  void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    // Once an append fails, ok_ stays false and later entries are skipped, so the caller can write
    // them all and test ok() once.
    ok_ = ok_ && out_->AppendInt16(tag, 2) && out_->AppendInt16(type, 2) && out_->AppendInt32(count, 4) &&
          out_->AppendInt32(value, 4);
  }
  // length includes the closing zero and so must be at least 1. For "ab" it is 3: two characters
  // and two zero bytes fill the value field, and offset is not used.
  void Ascii(std::uint16_t tag, const char* text, std::uint32_t length, std::uint32_t offset) {
    if (length > 4) {
      Entry(tag, tiff::kAscii, length, offset);
      return;
    }
    // Up to four bytes, the closing zero included, stand in the value field, padded with zero bytes.
    ok_ = ok_ && out_->AppendInt16(tag, 2) && out_->AppendInt16(tiff::kAscii, 2) && out_->AppendInt32(length, 4) &&
          out_->Append(text, length - 1) && out_->AppendFillChar(0, 4 - (length - 1));
  }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  TSTRING* out_;
  bool ok_ = true;
};

// One bit per pixel, 1 for a pixel below the threshold, rows padded to a byte with 0 bits.
bool PackRows(const unsigned char* pixels, int width, int height, int threshold, TSTRING* packed) {
  const std::size_t stride = packed_rows::RowBytes(width);
  // Computed in 64 bits and compared with the capacity before it is narrowed for SetSize.
  const std::uint64_t total = std::uint64_t{stride} * static_cast<unsigned>(height);
  if (total > TSTRING::kMaxCapacity || !packed->SetSize(static_cast<unsigned>(total))) return false;
  auto* out = reinterpret_cast<unsigned char*>(packed->buffer);
  for (int y = 0; y < height; ++y)
    packed_rows::PackRow(pixels + static_cast<std::size_t>(width) * static_cast<unsigned>(y), width, threshold, true,
                         out + stride * static_cast<unsigned>(y));
  return true;
}

}  // namespace

// Appends 8 bytes, the last four giving the directory's offset as 8, directly behind the header.
// That holds only when out is empty beforehand.
bool WriteTIFFHeader(TSTRING* out) {
  return out != nullptr && out->Append("II", 2) && out->AppendInt16(42, 2) && out->AppendInt32(8u, 4);
}

bool WriteTIFF(BITSTRING* out, const TSTRING* pixels, int width, int height, bool grey, bool group4,
               const char* description, bool endOfDataTag, int threshold, TiffError* error) {
  auto fail = [error](TiffError e) {
    if (error != nullptr) *error = e;
    return false;
  };
  // The output is emptied first, so it cannot also be the input.
  if (out == nullptr || pixels == nullptr || static_cast<const TSTRING*>(out) == pixels || width <= 0 || height <= 0)
    return fail(TiffError::kBadArgument);
  const std::uint64_t pixelCount = std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height);
  // A larger buffer is accepted; only the first width x height bytes are used.
  if (pixels->size < pixelCount) return fail(TiffError::kBadArgument);
  // Arguments refused above leave out untouched; a failure after this point can leave it empty or
  // with part of a file.
  out->Zero();
  if (grey) group4 = false;
  const bool eodTag = group4 && endOfDataTag;
  const std::size_t textLength = description != nullptr ? std::strlen(description) : 0;
  // Leaves room for the closing zero in the 32-bit length below.
  if (textLength >= 0xFFFFFFFFu - 1) return fail(TiffError::kBadArgument);
  const auto descriptionLength = static_cast<std::uint32_t>(textLength + 1);
  const std::uint32_t outsideLength = description != nullptr && descriptionLength > 4 ? descriptionLength : 0;
  // Twelve entries are always written; the optional ones are counted under the same conditions
  // that guard them below. If the two disagree, the entry count and all the offsets are wrong.
  const std::uint32_t n = 12 + (description != nullptr ? 1 : 0) + (group4 ? 1 : 0) + (eodTag ? 1 : 0);
  // Header (8), entry count (2), entries and next-directory offset (4) come first, then 16 bytes
  // of resolutions. With n = 12 the resolutions start at 158 and the strip at 174. With the
  // description "label", n is 13, its 6 bytes start at 186 and the strip at 192.
  const std::uint64_t resolutions = 14 + 12 * n;
  const std::uint64_t stripOffset = 30 + 12 * n + std::uint64_t{outsideLength};
  if (stripOffset > 0xFFFFFFFFu) return fail(TiffError::kBadArgument);

  const auto* bytes = reinterpret_cast<const unsigned char*>(pixels->buffer);
  TSTRING packed(0u, true);
  std::uint64_t stripLength = pixelCount;
  int storedWidth = width;
  if (!grey) {
    if (!PackRows(bytes, width, height, threshold, &packed)) return fail(TiffError::kNoRoom);
    stripLength = packed.size;
    if (group4) {
      // Group 4 images are stored at a whole number of bytes per row, and ImageWidth says so: a
      // width of 10 is written, and read back, as 16. The added pixels are the 0 padding bits,
      // which are white.
      storedWidth = static_cast<int>((static_cast<unsigned>(width) + 7) / 8 * 8);
      stripLength = 0;  // known after coding
    }
  }
  // For Group 4 the strip counts as 0 here, so this covers only what precedes it.
  if (stripOffset + stripLength > TSTRING::kMaxCapacity) return fail(TiffError::kNoRoom);

  DirectoryWriter dir(out);
  if (!WriteTIFFHeader(out) || !out->AppendInt16(static_cast<std::uint16_t>(n), 2)) return fail(TiffError::kNoRoom);
  dir.Long(tiff::kImageWidth, static_cast<std::uint32_t>(storedWidth));
  dir.Long(tiff::kImageLength, static_cast<std::uint32_t>(height));
  dir.Short(tiff::kBitsPerSample, grey ? 8 : 1);
  dir.Short(tiff::kCompression, group4 ? tiff::kCompressionGroup4 : tiff::kCompressionNone);
  // Packing sets a 1 for pixels below the threshold, the dark ones, so 0 means white; grey bytes
  // keep 0 as black.
  dir.Short(tiff::kPhotometric, grey ? tiff::kBlackIsZero : tiff::kWhiteIsZero);
  dir.Short(tiff::kFillOrder, 1);
  if (description != nullptr)
    dir.Ascii(tiff::kImageDescription, description, descriptionLength, static_cast<std::uint32_t>(30 + 12 * n));
  dir.Long(tiff::kStripOffsets, static_cast<std::uint32_t>(stripOffset));
  dir.Long(tiff::kRowsPerStrip, static_cast<std::uint32_t>(height));
  const unsigned byteCountPosition = dir.NextValuePosition();
  dir.Long(tiff::kStripByteCounts, static_cast<std::uint32_t>(stripLength));
  dir.Rational(tiff::kXResolution, static_cast<std::uint32_t>(resolutions));
  dir.Rational(tiff::kYResolution, static_cast<std::uint32_t>(resolutions + 8));
  if (group4) dir.Long(tiff::kT6Options, kTiffT6Options);
  dir.Short(tiff::kResolutionUnit, 1);
  // Used only when eodTag is set, as otherwise no entry follows at this position.
  const unsigned endOfDataPosition = dir.NextValuePosition();
  if (eodTag) dir.Long(kTiffEndOfDataTag, static_cast<std::uint32_t>(stripOffset + stripLength));
  // The zero ends the list of directories. Then come the two resolutions, and the description with
  // its closing zero, which outsideLength counts.
  if (!dir.ok() || !out->AppendInt32(0u, 4) || !out->AppendInt32(kTiffResolution, 4) || !out->AppendInt32(1u, 4) ||
      !out->AppendInt32(kTiffResolution, 4) || !out->AppendInt32(1u, 4) ||
      (outsideLength > 0 && !out->Append(description, outsideLength)))
    return fail(TiffError::kNoRoom);

  if (grey) {
    if (!out->Append(pixels->buffer, static_cast<unsigned>(pixelCount))) return fail(TiffError::kNoRoom);
  } else if (!group4) {
    if (!out->Append(&packed)) return fail(TiffError::kNoRoom);
  } else {
    const unsigned codeLength = EncodeGroup4(&packed, storedWidth, height, out);
    if (codeLength == 0) return fail(TiffError::kNoRoom);
    stripLength = codeLength;
    // Replaces the provisional byte count, and the end-of-data value with the offset just past the
    // codes: a strip at 186 with 50 bytes of codes gives 236.
    if (!out->PutInt32(byteCountPosition, static_cast<std::uint32_t>(stripLength), 4) ||
        (eodTag && !out->PutInt32(endOfDataPosition, static_cast<std::uint32_t>(stripOffset + stripLength), 4)))
      return fail(TiffError::kNoRoom);
  }
  out->Rewind();
  if (error != nullptr) *error = TiffError::kNone;
  return true;
}
