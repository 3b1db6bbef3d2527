/*
 * Converts pictures to 8-bit grey and moves them between bitmap and KIM stream. Decode fills the
 * bitmap and keeps the stream it read; FileBytes and GetCompressed hand that stream out again as
 * long as ChangeCount() still equals the count noted with it, and otherwise compress afresh.
 * Partial or stepped rectangles go straight through Compress and leave the kept stream alone.
 */
#include "imaging/kim.h"

#include <cstdio>
#include <cstring>

#include "devicelink/image/kim_codec.h"
#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

namespace {

constexpr std::size_t kHeaderDigits = 8;

// Four ASCII digits; -1 when any is not a digit.
int FourDigits(const std::uint8_t* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    // Signs and spaces are refused too, and the -1 then fails Decode's check for a size of at
    // least 1.
    if (p[i] < '0' || p[i] > '9') return -1;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

// Bytes of a grey stream that hold `pixels` pixels: the last one's byte included, the pad code with it.
std::size_t StreamBytes(const std::uint8_t* data, std::size_t length, std::uint64_t pixels) {
  // Walks the codes a nibble at a time, high nibble first. Code 8 is followed by a full grey value
  // in two nibbles, so that pixel takes three; other codes take one. For three pixels in 86 43 85
  // F8 the position goes 0, 3, 4, 7, and (7 + 1) / 2 gives 4 bytes, with the final 8 as padding.
  std::uint64_t nibble = 0;
  for (std::uint64_t p = 0; p < pixels && nibble / 2 < length; ++p) {
    const unsigned code = nibble % 2 == 0 ? data[nibble / 2] >> 4 : data[nibble / 2] & 0x0Fu;
    nibble += code == 8 ? 3 : 1;
  }
  // The cap matters when a last code 8 has its value nibbles beyond the end of the data.
  return static_cast<std::size_t>(std::min<std::uint64_t>((nibble + 1) / 2, length));
}

}  // namespace

CKim::CKim() = default;

// A null or empty source leaves an empty bitmap. No stream is kept here, so the first write
// compresses the picture.
CKim::CKim(const CDib* source) {
  if (source == nullptr || !source->HasPixels()) return;
  const QSize size = source->GetDimensions();
  if (!CreateGray8(size.width(), size.height())) return;
  // A grey source gives the grey level nearest to its colour; any other source its luminance.
  auto grey = [source](COLORREF c) {
    if (!source->IsGray()) return GetLuminance(c);
    // Equal channels come back unchanged, (3 * 90 + 1) / 3 = 90, while pure green gives 256 / 3 =
    // 85.
    const unsigned r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    // The nearest entry of a grey table is the channels' mean, rounded down at a half.
    return static_cast<std::uint8_t>((r + g + b + 1) / 3);
  };
  std::uint8_t* bits = MutableBits();
  const std::size_t stride = GetStride();
  if (source->GetBitCount() == 8 && source->Palette() != nullptr) {
    // Each palette entry is converted once and the pixels then need a lookup only. Indices beyond
    // the end of the palette stay 0, which is black.
    std::uint8_t level[256] = {};
    for (int i = 0; i < 256 && i < source->Palette()->GetEntryCount(); ++i) {
      const PaletteEntry& e = source->Palette()->Entries()[static_cast<std::size_t>(i)];
      level[i] = grey(MakeColor(e.red, e.green, e.blue));
    }
    for (int y = 0; y < size.height(); ++y) {
      const std::uint8_t* src = source->Bits() + static_cast<std::size_t>(y) * source->GetStride();
      std::uint8_t* dst = bits + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < size.width(); ++x) dst[x] = level[src[x]];
    }
    return;
  }
  // Other sources have no table to prepare, so each pixel is fetched and converted by itself.
  for (int y = 0; y < size.height(); ++y) {
    std::uint8_t* dst = bits + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < size.width(); ++x) dst[x] = grey(source->GetPixel(x, y));
  }
}

CKim::CKim(const std::uint8_t* stream, std::size_t length, int width, int height) {
  Decode(stream, length, width, height);
}

CKim::~CKim() = default;

bool CKim::CreateGray8(int width, int height) {
  BitmapInfo info = GreyBitmapInfo(width, height);
  info.header.clrUsed = 256;
  info.header.clrImportant = 256;
  SetGray(true);
  return Create(info, nullptr);
}

std::size_t CKim::Compress(std::vector<std::uint8_t>& out, int left, int top, int right, int bottom, int step,
                           IProgressSink* progress) const {
  // Cleared first, so each early return below leaves out empty to match the returned 0.
  out.clear();
  if (!HasPixels() || step < 1 || left < 0 || top < 0 || left >= right || top >= bottom || right > GetWidth() ||
      bottom > GetHeight())
    return 0;
  // Rounds up, because a last partial step still yields a pixel: columns 2 to 19 at step 3 give
  // (18 + 2) / 3 = 6. The loops below write exactly columns * rows bytes, so these counts must
  // stay in agreement with them.
  const int columns = (right - left + step - 1) / step;
  const int rows = (bottom - top + step - 1) / step;
  // Pixels are encoded by the luminance of their palette colour, not by their index, so a table
  // that is not a plain grey ramp still encodes as it looks.
  std::uint8_t level[256] = {};
  for (unsigned i = 0; i < 256; ++i) {
    const PaletteEntry e =
        i < static_cast<unsigned>(Palette()->GetEntryCount()) ? Palette()->Entries()[i] : PaletteEntry{};
    level[i] = GetLuminance(MakeColor(e.red, e.green, e.blue));
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  // Progress counts source rows, so with a step above 1 it advances by step at a time.
  if (progress != nullptr) progress->SetRange(0, bottom - top);
  std::uint8_t* p = pixels.data();
  for (int y = top; y < bottom; y += step) {
    if (progress != nullptr) progress->SetPos(y - top);
    const std::uint8_t* row = Bits() + static_cast<std::size_t>(y) * GetStride();
    for (int x = left; x < right; x += step) *p++ = level[row[x]];
  }
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(pixels.data()),
                   static_cast<unsigned>(pixels.size()));
  BITSTRING coded(0u, true);
  // A result shorter than two bytes counts as failure, since the closing CR LF is cut off below.
  if (!EncodeKIMStream(&coded, &in, columns, rows, 8, kKimDefaultThreshold) || coded.size < 2) return 0;
  // The stream without the CR LF that the codec closes it with.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(coded.buffer);
  out.assign(bytes, bytes + coded.size - 2);
  return out.size();
}

bool CKim::HasCurrentStream() const {
  // An edit that moves ChangeCount() makes the kept stream stale without having to clear it.
  return m_bHasStream && m_nStreamChange == ChangeCount();
}

void CKim::CacheWholePicture() {
  if (HasCurrentStream()) return;
  // Compress writes directly into m_stream. If it fails, the stream is empty and the flag false,
  // so the next call tries again.
  m_bHasStream = Compress(m_stream, 0, 0, GetWidth(), GetHeight(), 1) > 0;
  m_nStreamChange = ChangeCount();
}

std::size_t CKim::GetCompressed(std::vector<std::uint8_t>& out, int left, int top, int right, int bottom, int step,
                                IProgressSink* progress) {
  // The caller gets a copy, so changing out cannot damage the cache. Progress is not reported on
  // this path.
  if (step == 1 && left == 0 && top == 0 && right == GetWidth() && bottom == GetHeight() && HasPixels()) {
    CacheWholePicture();
    out = m_bHasStream ? m_stream : std::vector<std::uint8_t>{};
    return out.size();
  }
  return Compress(out, left, top, right, bottom, step, progress);
}

bool CKim::Decode(const std::uint8_t* data, std::size_t length, int width, int height) {
  std::size_t offset = 0;
  // Only when both sizes are 0 are header digits expected; otherwise the stream starts at the
  // first byte.
  if (width == 0 && height == 0) {
    if (data == nullptr || length < kHeaderDigits) return Fail(kCorruptKimHeaderText);
    width = FourDigits(data);
    height = FourDigits(data + 4);
    offset = kHeaderDigits;
  }
  // Checked before decoding, which bounds the output to 4096 * 4096 = 16,777,216 pixels whatever
  // the header says.
  if (width < 1 || height < 1 || width > kMaxKimDimension || height > kMaxKimDimension || data == nullptr ||
      length > kMaxKimFileBytes)
    return Fail(kCorruptKimHeaderText);
  const TSTRING in(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(data), static_cast<unsigned>(length));
  TSTRING decoded;
  if (!DecodeKIMStream(&in, &decoded, width, height, 8, static_cast<unsigned>(offset))) {
    DeleteObject();
    return Fail(kCorruptKimText);
  }
  if (!CreateGray8(width, height)) return Fail(kCorruptKimHeaderText);
  // Decoded rows lie w bytes apart and bitmap rows GetStride() apart, so they are copied singly.
  std::uint8_t* bits = MutableBits();
  const auto w = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y)
    std::memcpy(bits + static_cast<std::size_t>(y) * GetStride(), decoded.buffer + static_cast<std::size_t>(y) * w, w);
  const std::uint64_t pixels = std::uint64_t{w} * static_cast<unsigned>(height);
  // Only the bytes up to the last pixel are kept. A closing CR LF or other trailing data is
  // dropped and does not reappear when the file is written.
  m_stream.assign(data + offset, data + offset + StreamBytes(data + offset, length - offset, pixels));
  m_bHasStream = true;
  // Noted after the pixels are in place; a count taken before filling the bitmap could make the
  // stream look stale at once.
  m_nStreamChange = ChangeCount();
  // The picture is the file's.
  ClearDirty();
  return true;
}

bool CKim::ReadBytes(const std::uint8_t* data, std::size_t size) {
  return Decode(data, size, 0, 0);
}

std::vector<std::uint8_t> CKim::FileBytes() {
  std::vector<std::uint8_t> out;
  // The header's four digits, and this reader, take no larger picture: writing one would make a file nothing reopens.
  if (!HasPixels() || GetWidth() > kMaxKimDimension || GetHeight() > kMaxKimDimension) return out;
  CacheWholePicture();
  if (!m_bHasStream) return out;
  char header[32];
  // Two sizes of at most 4096 fill exactly eight digits: 61 x 23 becomes "00610023".
  std::snprintf(header, sizeof header, "%04d%04d", GetWidth(), GetHeight());
  out.assign(header, header + kHeaderDigits);
  out.insert(out.end(), m_stream.begin(), m_stream.end());
  return out;
}
