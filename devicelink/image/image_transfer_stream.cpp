/*
 * Builds and reads image streams made of a fixed-length text header followed by KIM-coded data,
 * raw 8-bit pixels or packed 1-bit rows. Building checks the arguments, clears the output, then
 * appends header and body. Decoding looks for the marker first: without it the whole input goes to
 * DecodeKIMStream with the caller's dimensions; with it the header is parsed, its fields are
 * handed out and DecodeAfterHeader reads the rest. One range check serves both directions.
 */
#include "devicelink/image/image_transfer_stream.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "devicelink/image/packed_rows.h"

namespace {

// Lets a return statement set reason and result together; kNone is stored on success too, so no
// old value stays in *error.
bool Report(KimError* error, KimError result) {
  if (error != nullptr) *error = result;
  return result == KimError::kNone;
}

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

// A decimal number that fills all four characters: leading blanks, an optional sign, then digits only.
bool ParseField(const unsigned char* field, int* value) {
  // "  64" gives 64 and " -12" gives -12, but "64  " fails because blanks may only lead. Four
  // characters hold at most 9999, so v cannot overflow, and *value stays untouched on failure.
  unsigned i = 0;
  while (i < 4 && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < 4 && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i == 4) return false;
  int v = 0;
  for (; i < 4; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    v = v * 10 + (field[i] - '0');
  }
  *value = negative ? -v : v;
  return true;
}

// Four decimal digits with leading zeros; the value lies in 0..9999.
void WriteField(char* field, int value) {
  // Filled from the right, so 42 becomes "0042"; a value above 9999 would lose its leading digits
  // without notice.
  for (int i = 3; i >= 0; --i, value /= 10) field[i] = static_cast<char>('0' + value % 10);
}

bool BeginsWithMarker(const TSTRING* in) {
  return in->size >= 4 && std::memcmp(in->buffer, kImageTransferMarker, 4) == 0;
}

// One bit per pixel, 1 = white, each row padded to a whole byte.
bool AppendPackedBits(TSTRING* out, const unsigned char* pixels, int width, int height, int threshold) {
  const uint64_t rowBytes = packed_rows::RowBytes(width);
  const unsigned start = out->size;
  if (!out->AppendFillChar(0, static_cast<unsigned>(rowBytes * uint64_t(height)))) return false;
  // Taken after the append, which may move the buffer; start is kept as an offset for the same
  // reason.
  auto* dst = reinterpret_cast<unsigned char*>(out->buffer) + start;
  for (int y = 0; y < height; ++y, dst += rowBytes, pixels += width)
    packed_rows::PackRow(pixels, width, threshold, false, dst);
  return true;
}

// Unpacks width x height pixels (1 gives 255) from rows of whole bytes; the caller has checked the length.
bool AppendUnpackedBits(TSTRING* out, const unsigned char* bits, int width, int height) {
  const uint64_t rowBytes = packed_rows::RowBytes(width);
  const unsigned start = out->size;
  // A parsed dimension has at most four digits, so the product stays below 100 million and fits
  // unsigned.
  if (!out->AppendFillChar(0, static_cast<unsigned>(uint64_t(width) * uint64_t(height)))) return false;
  auto* dst = reinterpret_cast<unsigned char*>(out->buffer) + start;
  for (int y = 0; y < height; ++y, bits += rowBytes, dst += width) packed_rows::UnpackRow(bits, width, 255, 0, dst);
  return true;
}

// h must come from a successful parse of in, which guarantees that the header bytes are there;
// otherwise the subtraction for available could wrap. Surplus bytes after uncoded pixels are
// ignored.
KimError DecodeAfterHeader(const TSTRING* in, BITSTRING* out, const ImageTransferHeader& h) {
  if (h.coded) {
    KimError error = KimError::kNone;
    DecodeKIMStream(in, out, h.width, h.height, h.depth, kImageTransferHeaderLength, &error);
    return error;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(in->buffer) + kImageTransferHeaderLength;
  const uint64_t available = in->size - kImageTransferHeaderLength;
  const uint64_t pixels = uint64_t(h.width) * uint64_t(h.height);
  if (h.depth == 8) {
    if (available < pixels) return KimError::kShortData;
    return out->Append(reinterpret_cast<const char*>(data), static_cast<unsigned>(pixels)) ? KimError::kNone
                                                                                           : KimError::kNoRoom;
  }
  // Each row fills whole bytes, so 13 x 2 pixels need 2 * 2 = 4 bytes.
  if (available < (uint64_t(h.width) + 7) / 8 * uint64_t(h.height)) return KimError::kShortData;
  return AppendUnpackedBits(out, data, h.width, h.height) ? KimError::kNone : KimError::kNoRoom;
}

}  // namespace

bool IsValidImageTransferHeader(const ImageTransferHeader& h) {
  constexpr int kMax = kImageTransferMaxField;
  return (h.depth == 1 || h.depth == 8) && InRange(h.width, 1, kImageTransferMaxDimension) &&
         InRange(h.height, 1, kImageTransferMaxDimension) && InRange(h.step, 1, kMax) && InRange(h.left, 0, kMax) &&
         InRange(h.right, h.left, kMax) && InRange(h.top, 0, kMax) && InRange(h.bottom, h.top, kMax);
}

// The layout is four marker bytes, the depth digit, 'b', 'T' for coded or 'U' for uncoded, '(' and
// seven four-character fields from offset 8, the last ending at byte 36. *header is written only
// when everything has passed.
bool ParseImageTransferHeader(const unsigned char* data, unsigned length, ImageTransferHeader* header) {
  if (data == nullptr || header == nullptr || length < kImageTransferHeaderLength) return false;
  if (std::memcmp(data, kImageTransferMarker, 4) != 0 || (data[4] != '1' && data[4] != '8') || data[5] != 'b' ||
      (data[6] != 'T' && data[6] != 'U') || data[7] != '(')
    return false;
  ImageTransferHeader h;
  h.depth = data[4] - '0';
  h.coded = data[6] == 'T';
  // This is the order in the stream, and AppendImageTransferHeader must write the same one.
  int* fields[] = {&h.width, &h.height, &h.left, &h.top, &h.right, &h.bottom, &h.step};
  for (unsigned i = 0; i < 7; ++i)
    if (!ParseField(data + 8 + 4 * i, fields[i])) return false;
  if (!IsValidImageTransferHeader(h)) return false;
  *header = h;
  return true;
}

// Reads just width and height, at offsets 8 and 12, and ignores marker, depth and upper limits, so
// a result above 0 does not mean that the header is valid. 0 stands for input that is too short,
// unreadable or not positive.
long long AnnouncedImageTransferPixels(const unsigned char* data, unsigned length) {
  int width = 0;
  int height = 0;
  if (data == nullptr || length < kImageTransferHeaderLength || !ParseField(data + 8, &width) ||
      !ParseField(data + 12, &height) || width <= 0 || height <= 0)
    return 0;
  return static_cast<long long>(width) * height;
}

bool AppendImageTransferHeader(TSTRING* out, const ImageTransferHeader& h) {
  if (out == nullptr || !IsValidImageTransferHeader(h)) return false;
  // Written digit by digit: every field has been checked to fit its four places, which a formatted print cannot
  // see (and warns about).
  char text[kImageTransferHeaderLength];
  std::memcpy(text, kImageTransferMarker, 4);
  text[4] = static_cast<char>('0' + h.depth);
  text[5] = 'b';
  text[6] = h.coded ? 'T' : 'U';
  text[7] = '(';
  const int fields[] = {h.width, h.height, h.left, h.top, h.right, h.bottom, h.step};
  for (unsigned i = 0; i < 7; ++i) WriteField(text + 8 + 4 * i, fields[i]);
  return out->Append(text, kImageTransferHeaderLength);
}

// pixels holds one byte per pixel at depth 1 too; packing applies the threshold. A bad argument is
// found before out is cleared and leaves it as it was, while after a later failure the old content
// is gone.
bool BuildImageTransferStream(BITSTRING* out, const TSTRING* pixels, bool coded, int width, int height, int depth,
                              int threshold, int left, int top, int right, int bottom, int step, KimError* error) {
  const ImageTransferHeader header{depth, coded, width, height, left, top, right, bottom, step};
  if (out == nullptr || pixels == nullptr || !IsValidImageTransferHeader(header) ||
      pixels->size != uint64_t(width) * uint64_t(height))
    return Report(error, KimError::kBadArgument);
  std::optional<TSTRING> copy;
  // Clearing out would wipe the input when both are the same object, so the pixels are copied
  // first.
  if (static_cast<const TSTRING*>(out) == pixels) pixels = &copy.emplace(*pixels);
  out->Zero();
  if (!AppendImageTransferHeader(out, header)) return Report(error, KimError::kNoRoom);
  if (coded) return AppendKIMStream(out, pixels, width, height, depth, threshold, error);
  const bool ok = depth == 8 ? out->Append(pixels)
                             : AppendPackedBits(out, reinterpret_cast<const unsigned char*>(pixels->buffer), width,
                                                height, threshold);
  return Report(error, ok ? KimError::kNone : KimError::kNoRoom);
}

bool DecodeImageTransferStream(const TSTRING* in, BITSTRING* out, bool* coded, int* width, int* height, int* depth,
                               int* left, int* top, int* right, int* bottom, int* step, KimError* error) {
  if (in == nullptr || out == nullptr || coded == nullptr || width == nullptr || height == nullptr ||
      depth == nullptr || left == nullptr || top == nullptr || right == nullptr || bottom == nullptr || step == nullptr)
    return Report(error, KimError::kBadArgument);
  std::optional<TSTRING> copy;
  if (in == static_cast<const TSTRING*>(out)) in = &copy.emplace(*in);
  out->Zero();
  // Anything without the marker is a bare KIM stream, however short: a tiny image codes to a few bytes.
  if (!BeginsWithMarker(in)) {
    // Here *width, *height and *depth are inputs that the caller must have set; *coded and the
    // fields from *left to *step are not written.
    KimError result = KimError::kNone;
    DecodeKIMStream(in, out, *width, *height, *depth, 0, &result);
    return Report(error, result);
  }
  // A marker followed by a malformed header is an error and is not retried as a bare stream; out
  // has already been cleared.
  ImageTransferHeader h;
  if (!ParseImageTransferHeader(reinterpret_cast<const unsigned char*>(in->buffer), in->size, &h))
    return Report(error, KimError::kBadHeader);
  *coded = h.coded;
  *width = h.width;
  *height = h.height;
  *depth = h.depth;
  *left = h.left;
  *top = h.top;
  *right = h.right;
  *bottom = h.bottom;
  *step = h.step;
  // The header fields have been handed out by now, so they are set even when the body turns out to
  // be too short.
  return Report(error, DecodeAfterHeader(in, out, h));
}
