/*
 * Reads a one-page, little-endian TIFF held in memory and gives back one byte per pixel. ReadTIFF
 * has ParseDirectory collect the tags into a Directory, lets CheckValues refuse what it cannot
 * handle, and only then locates the single strip, which it copies (8 bits), unpacks (1 bit) or
 * decodes and unpacks (Group 4). Later steps rely on CheckValues having run, since it bounds the
 * dimensions and narrows the bit depth and compression. The size, format and description outputs
 * are set before the strip is examined, so they can be filled in even when the call returns false.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "devicelink/image/group4.h"
#include "devicelink/image/packed_rows.h"
#include "devicelink/image/tiff_file.h"
#include "devicelink/image/tiff_tags.h"

namespace {

std::uint16_t U16(const unsigned char* p) {
  // Built byte by byte, so neither the host's byte order nor the alignment of p matters: bytes 2A
  // 00 give 42.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const unsigned char* p) {
  // Each byte is widened before its shift; p[3] << 24 as a plain int would run into the sign bit
  // for bytes of 0x80 and up.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Keeps "absent" apart from "present with value 0", because CheckValues gives some missing tags a
// default and refuses others.
struct Field {
  bool present = false;
  std::uint32_t value = 0;
};

struct Directory {
  Field width, height, bits, compression, photometric, fillOrder, stripOffset, rowsPerStrip, byteCount, t6Options,
      resolutionUnit;
  std::array<Field, 2> resolutionNumerator, resolutionDenominator;
  // Points into the input buffer and is not owned; the text ends at descriptionLength and need not
  // have a closing zero.
  const unsigned char* description = nullptr;
  std::uint32_t descriptionLength = 0;
};

// Borrows the file's bytes, which must outlive it and the Directory it fills. An offset taken from
// the file has to pass Inside before anything is read there.
class Reader {
 public:
  Reader(const unsigned char* data, std::uint64_t size) : data_(data), size_(size) {}

  // True when [offset, offset + length) lies inside the file.
  [[nodiscard]] bool Inside(std::uint64_t offset, std::uint64_t length) const {
    // The subtraction comes after the first test, so it cannot wrap, and no sum is formed that
    // could overflow. With size 100, offset 90 and length 20, 20 <= 10 fails.
    return offset <= size_ && length <= size_ - offset;
  }

  // Fills dir entry by entry and stops at the first error, so dir may be partly filled when the
  // result is not kNone.
  TiffError ParseDirectory(Directory* dir) const {
    if (!Inside(0, 8) || data_[0] != 'I' || data_[1] != 'I' || U16(data_ + 2) != 42) return TiffError::kNotTiff;
    const std::uint32_t start = U32(data_ + 4);
    // An offset below 8 would put the directory inside the header; two bytes must be there for the
    // entry count.
    if (start < 8 || !Inside(start, 2)) return TiffError::kBadDirectory;
    const unsigned count = U16(data_ + start);
    // The entries and the next-directory offset, which must be 0: one page only.
    if (count == 0 || !Inside(std::uint64_t{start} + 2, 12ull * count + 4)) return TiffError::kBadDirectory;
    const unsigned char* entry = data_ + start + 2;
    // Each entry is 12 bytes: tag (2), type (2), count (4) and value (4). After the loop, entry
    // points at the next-directory offset.
    for (unsigned i = 0; i < count; ++i, entry += 12) {
      if (TiffError e = ParseEntry(entry, dir); e != TiffError::kNone) return e;
    }
    if (U32(entry) != 0) return TiffError::kBadDirectory;
    return TiffError::kNone;
  }

 private:
  // Stores one entry in dir. A tag that occurs twice keeps its last value, as nothing here looks
  // for duplicates.
  TiffError ParseEntry(const unsigned char* entry, Directory* dir) const {
    const std::uint16_t tag = U16(entry);
    const std::uint16_t type = U16(entry + 2);
    const std::uint32_t count = U32(entry + 4);
    const unsigned char* valueField = entry + 8;
    // An all-zero entry ends the directory early: fewer entries than it announced.
    if (tag == 0 && type == 0) return TiffError::kBadDirectory;
    // Reads a single number from the value field. A SHORT occupies only the first two of the four
    // bytes, so the type decides how many are read. A count other than 1 is refused, which for
    // StripOffsets means that a file with several strips fails here.
    auto take = [&](Field* field, bool allowShort, bool allowLong) {
      if (count != 1) return TiffError::kBadTag;
      if (type == tiff::kShort && allowShort) {
        *field = {true, U16(valueField)};
      } else if (type == tiff::kLong && allowLong) {
        *field = {true, U32(valueField)};
      } else {
        return TiffError::kBadTag;
      }
      return TiffError::kNone;
    };
    switch (tag) {
      // Sizes and offsets: LONG as written here; SHORT, as the standard allows, from other writers.
      case tiff::kImageWidth:
        return take(&dir->width, true, true);
      case tiff::kImageLength:
        return take(&dir->height, true, true);
      case tiff::kStripOffsets:
        return take(&dir->stripOffset, true, true);
      case tiff::kRowsPerStrip:
        return take(&dir->rowsPerStrip, true, true);
      case tiff::kStripByteCounts:
        return take(&dir->byteCount, true, true);
      case tiff::kT6Options:
        return take(&dir->t6Options, false, true);
      // The type and count are checked, but the value is dropped: the strip's extent comes from
      // StripOffsets and StripByteCounts.
      case kTiffEndOfDataTag: {
        Field ignored;
        return take(&ignored, false, true);
      }
      case tiff::kBitsPerSample:
        return take(&dir->bits, true, false);
      case tiff::kCompression:
        return take(&dir->compression, true, false);
      case tiff::kPhotometric:
        return take(&dir->photometric, true, false);
      case tiff::kFillOrder:
        return take(&dir->fillOrder, true, false);
      case tiff::kResolutionUnit:
        return take(&dir->resolutionUnit, true, false);
      case tiff::kXResolution:
      // A RATIONAL is too big for the value field, which holds the offset of 8 bytes instead:
      // numerator, then denominator.
      case tiff::kYResolution: {
        if (type != tiff::kRational || count != 1) return TiffError::kBadTag;
        const std::uint32_t offset = U32(valueField);
        if (!Inside(offset, 8)) return TiffError::kBadTag;
        const int i = tag == tiff::kXResolution ? 0 : 1;
        dir->resolutionNumerator[i] = {true, U32(data_ + offset)};
        dir->resolutionDenominator[i] = {true, U32(data_ + offset + 4)};
        return TiffError::kNone;
      }
      case tiff::kImageDescription:
        if (type != tiff::kAscii) return TiffError::kBadTag;
        // Text of up to four bytes stands in the entry itself: "abc" with its closing zero has
        // count 4. Longer text is reached through an offset.
        if (count <= 4) {
          dir->description = valueField;
        } else {
          const std::uint32_t offset = U32(valueField);
          if (!Inside(offset, count)) return TiffError::kBadTag;
          dir->description = data_ + offset;
        }
        dir->descriptionLength = count;
        return TiffError::kNone;
      // Other tags are skipped whatever their type or count, so extra tags from other writers do
      // not make a file fail.
      default:
        return TiffError::kNone;
    }
  }

  const unsigned char* data_;
  std::uint64_t size_;
};

// Accepts just the combinations ReadTIFF can turn into pixels. Most tags may be missing; width,
// height, compression, fill order and strip offset may not.
TiffError CheckValues(const Directory& dir, const TiffLimits& limits) {
  if (!dir.width.present || !dir.height.present || dir.width.value == 0 || dir.height.value == 0)
    return TiffError::kBadValue;
  // The products are formed in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. The
  // capacity test also lets ReadTIFF hand the pixel count to SetSize as unsigned.
  if (dir.width.value > static_cast<std::uint32_t>(limits.maxWidth) ||
      dir.height.value > static_cast<std::uint32_t>(limits.maxHeight) ||
      std::uint64_t{dir.width.value} * dir.height.value > limits.maxPixels ||
      std::uint64_t{dir.width.value} * dir.height.value > TSTRING::kMaxCapacity)  // however wide the caller's limits
    return TiffError::kTooLarge;
  // The whole image must be one strip: height 100 with 50 rows per strip is refused. An absent or
  // zero value is let through.
  if (dir.rowsPerStrip.present && dir.rowsPerStrip.value >= 1 && dir.rowsPerStrip.value != dir.height.value)
    return TiffError::kBadValue;
  // An absent BitsPerSample has the standard's default of 1 (writers of bilevel files leave it out).
  const std::uint32_t bits = dir.bits.present ? dir.bits.value : 1;
  if (bits != 1 && bits != 8) return TiffError::kBadValue;
  if (!dir.compression.present ||
      (dir.compression.value != tiff::kCompressionNone && dir.compression.value != tiff::kCompressionGroup4))
    return TiffError::kBadValue;
  // Group 4 codes bilevel images only.
  if (dir.compression.value == tiff::kCompressionGroup4 && bits != 1) return TiffError::kBadValue;
  if (dir.photometric.present && dir.photometric.value != tiff::kWhiteIsZero &&
      dir.photometric.value != tiff::kBlackIsZero)
    return TiffError::kBadValue;
  if (!dir.fillOrder.present || dir.fillOrder.value != 1) return TiffError::kBadValue;
  if (dir.t6Options.present && dir.t6Options.value != kTiffT6Options) return TiffError::kBadValue;
  if (dir.resolutionUnit.present && dir.resolutionUnit.value != 1) return TiffError::kBadValue;
  for (int i = 0; i < 2; ++i) {
    // Numerator and denominator are set together, so the numerator's presence speaks for both.
    if (dir.resolutionNumerator[i].present &&
        (dir.resolutionNumerator[i].value != kTiffResolution || dir.resolutionDenominator[i].value != 1))
      return TiffError::kBadValue;
  }
  if (!dir.stripOffset.present) return TiffError::kBadValue;
  return TiffError::kNone;
}

// Spreads packed rows into one byte per pixel: a 1 bit gives 255 when 0 is black (BlackIsZero), else 0.
void UnpackRows(const unsigned char* packed, int width, int height, bool oneIsWhite, unsigned char* out) {
  // Packed rows start on a byte boundary, so the input advances by stride while the output
  // advances by width, without padding.
  const std::size_t stride = packed_rows::RowBytes(width);
  const unsigned char one = oneIsWhite ? 255 : 0;
  const unsigned char zero = oneIsWhite ? 0 : 255;
  for (int y = 0; y < height; ++y)
    packed_rows::UnpackRow(packed + stride * static_cast<unsigned>(y), width, one, zero,
                           out + static_cast<std::size_t>(width) * static_cast<unsigned>(y));
}

}  // namespace

// Returns string literals, which the caller must not free. A value outside the enumeration reaches
// the final return.
const char* TiffErrorText(TiffError error) {
  switch (error) {
    case TiffError::kNone:
      return "no error";
    case TiffError::kBadArgument:
      return "bad argument";
    case TiffError::kNoRoom:
      return "out of memory";
    case TiffError::kNotTiff:
      return "not a little-endian TIFF file";
    case TiffError::kBadDirectory:
      return "damaged TIFF directory";
    case TiffError::kBadTag:
      return "TIFF tag of the wrong type or count";
    case TiffError::kBadValue:
      return "unsupported TIFF tag value";
    case TiffError::kTooLarge:
      return "TIFF image too large";
    case TiffError::kShortData:
      return "TIFF image data missing or cut short";
    case TiffError::kBadGroup4:
      return "damaged Group 4 image data";
  }
  return "unknown error";
}

bool ReadTIFF(const TSTRING* in, TSTRING* out, int* width, int* height, int* bitsPerSample, int* compression,
              TSTRING* description, TiffError* error, const TiffLimits& limits) {
  auto fail = [error](TiffError e) {
    if (error != nullptr) *error = e;
    return false;
  };
  // The same object cannot serve as input and output, because out is resized while the strip may
  // still have to be copied from in.
  if (in == nullptr || out == nullptr || in == out) return fail(TiffError::kBadArgument);
  const auto* data = reinterpret_cast<const unsigned char*>(in->buffer);
  const Reader reader(data, in->size);
  Directory dir;
  if (TiffError e = reader.ParseDirectory(&dir); e != TiffError::kNone) return fail(e);
  if (TiffError e = CheckValues(dir, limits); e != TiffError::kNone) return fail(e);
  // Puts the default in place, so that the caller's bitsPerSample and the branches below see 1
  // rather than 0.
  if (!dir.bits.present) dir.bits = {true, 1};

  const int w = static_cast<int>(dir.width.value);
  const int h = static_cast<int>(dir.height.value);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (bitsPerSample != nullptr) *bitsPerSample = static_cast<int>(dir.bits.value);
  if (compression != nullptr) *compression = static_cast<int>(dir.compression.value);
  if (description != nullptr) {
    const auto* text = reinterpret_cast<const char*>(dir.description);
    // The search stops at descriptionLength, so text without a closing zero is not read past its
    // end. With no description both pointers are null, their difference is 0 and the caller gets
    // an empty string.
    const auto* end = text == nullptr ? nullptr : std::find(text, text + dir.descriptionLength, '\0');
    if (!description->Copy(text == nullptr ? "" : text, static_cast<unsigned>(end - text)))
      return fail(TiffError::kNoRoom);
  }

  const std::uint64_t pixelCount = std::uint64_t{dir.width.value} * dir.height.value;
  const std::uint64_t stripOffset = dir.stripOffset.value;
  // Must come before the subtraction below, which would wrap for an offset beyond the end of the
  // file.
  if (stripOffset >= in->size) return fail(TiffError::kShortData);
  const std::uint64_t available = in->size - stripOffset;
  // A strip byte count, when given, bounds the strip as well as the file does.
  const std::uint64_t stripLength = dir.byteCount.present ? dir.byteCount.value : available;
  // A byte count of 0 is taken as given, not as absent, so an uncompressed image then fails as
  // short data.
  if (stripLength > available) return fail(TiffError::kShortData);
  // The strip is checked (or decoded) before the output is sized from the file's dimensions: a short file that
  // announces a large image fails before anything is allocated for it.
  const unsigned char* strip = data + stripOffset;
  const unsigned char* rows = strip;
  TSTRING packed(0u, true);
  if (dir.bits.value == 8) {
    // Eight-bit data is always uncompressed here, since CheckValues allows Group 4 with one bit
    // only. A strip longer than needed is accepted and its tail ignored.
    if (stripLength < pixelCount) return fail(TiffError::kShortData);
  } else if (dir.compression.value == tiff::kCompressionNone) {
    if (stripLength < std::uint64_t{packed_rows::RowBytes(w)} * dir.height.value) return fail(TiffError::kShortData);
  } else {
    // The decoded rows live in packed, which must stay in scope until UnpackRows has run.
    if (!DecodeGroup4(strip, static_cast<std::size_t>(stripLength), w, h, &packed)) return fail(TiffError::kBadGroup4);
    rows = reinterpret_cast<const unsigned char*>(packed.buffer);
  }
  if (!out->SetSize(0) || !out->SetSize(static_cast<unsigned>(pixelCount))) return fail(TiffError::kNoRoom);
  auto* pixels = reinterpret_cast<unsigned char*>(out->buffer);
  if (dir.bits.value == 8) {
    std::memcpy(pixels, strip, static_cast<std::size_t>(pixelCount));
  } else {
    // An absent PhotometricInterpretation counts as BlackIsZero.
    const bool oneIsWhite = !dir.photometric.present || dir.photometric.value == tiff::kBlackIsZero;
    UnpackRows(rows, w, h, oneIsWhite, pixels);
  }
  if (error != nullptr) *error = TiffError::kNone;
  return true;
}
