/*
 * Keeps a picture as one buffer of padded rows with its header, channel masks and palette, and
 * turns it to and from BMP bytes, QImage pictures and single colours. New pictures enter through
 * Create, which checks depth, size and masks before it replaces the old content and has the
 * palette built; the readers and importers only prepare its input. Up to 8 bits a pixel is an
 * index into the palette, while above that its colour comes from its own bits and the palette only
 * serves drawing. Changes of the pixels go through MarkChanged, and a successful write clears the
 * dirty flag.
 */
#include "imaging/dib.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/mfx_dc.h"
#include "platform/atomic_file.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kMaskBytes = 12;
// Headers from this size on hold the channel masks themselves, at the place where a 40-byte header's masks follow it.
constexpr std::uint32_t kHeaderWithMasks = 52;
constexpr int kOctreeColors = 236;
constexpr int kOctreeColorBits = 8;

// Joins single bytes, low byte first, so neither the alignment of the pointer nor the byte order
// of the machine matters.
std::uint32_t U16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
  return U16(p) | (U16(p + 2) << 16);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFFu);
  Put16(p + 2, v >> 16);
}

// Includes 2 bits, which a bitmap in memory may have although ReadBytes refuses it in a file.
bool KnownDepth(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Each side is checked before the product is formed, so the product cannot overflow. Both limits
// count: 16384 x 4096 is just 2^26 pixels and passes, 16384 x 4097 does not.
bool SizeFits(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= CDib::kMaxDimension && height <= CDib::kMaxDimension &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= CDib::kMaxPixels;
}

bool HasMasks(int bits) {
  return bits == 16 || bits == 32;
}

// Masks are usable when each one is one run of bits inside the pixel and no two share a bit.
bool ValidMasks(const ChannelMasks& m, int bits) {
  // 32 bits are handled apart because shifting a 32-bit value by 32 is undefined.
  const std::uint32_t pixel = bits == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
  for (std::uint32_t mask : {m.red, m.green, m.blue}) {
    if ((mask & ~pixel) != 0) return false;
    // Setting the top bit keeps the shift at 31 or less for a zero mask, which passes as an empty
    // channel. After the shift an unbroken run has the form 2^n - 1 and shares no bit with its
    // successor: 0x03E0 becomes 0x1F, and 0x1F & 0x20 is 0. A mask of 5 gives 5 & 6 = 4 and is
    // refused.
    const std::uint32_t run = mask >> std::countr_zero(mask | 0x80000000u);
    if ((run & (run + 1)) != 0) return false;
  }
  return (m.red & m.green) == 0 && (m.red & m.blue) == 0 && (m.green & m.blue) == 0;
}

// A channel of a pixel as 0..255: wider channels keep their top 8 bits, narrower ones are scaled so that their
// largest value is 255.
unsigned Expand(std::uint32_t pixel, std::uint32_t mask) {
  // A missing channel reads as 0; going on would divide by zero below, as its width is 0.
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
  if (width >= 8) return value >> (width - 8);
  // With 5 bits, 31 gives 255 and 16 gives 16 x 255 / 31 = 131.
  return value * 255u / ((1u << width) - 1u);
}

// The channel bits nearest to a 0..255 level.
std::uint32_t Narrow(unsigned level, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  // Adding 127 before dividing by 255 rounds to the nearest step, so a value that Expand cut down
  // comes back: level 131 in 5 bits gives (131 x 31 + 127) / 255 = 16.
  const std::uint32_t value =
      width >= 8 ? std::uint32_t{level} << (width - 8) : (level * ((1u << width) - 1u) + 127u) / 255u;
  return (value << std::countr_zero(mask)) & mask;
}

// Colour-table entries a bitmap of these bits keeps: the count asked for, at most 2^bits; none above 8 bits.
std::uint32_t TableEntries(int bits, std::uint32_t count) {
  if (bits > 8) return 0;
  const std::uint32_t full = std::uint32_t{1} << bits;
  // A count of 0 stands for the full table, as in the BMP header: at 4 bits both 0 and 300 give
  // 16, while 10 stays 10.
  return count == 0 || count > full ? full : count;
}

}  // namespace

ChannelMasks DefaultChannelMasks(int bits) {
  if (bits == 16) return {0x7C00u, 0x03E0u, 0x001Fu};
  if (bits == 32) return {0xFF0000u, 0x00FF00u, 0x0000FFu};
  return {};
}

std::size_t GetColorTableSize(const BitmapInfoHeader& header) {
  const std::size_t masks = header.compression == kBiBitfields && HasMasks(header.bitCount) ? kMaskBytes : 0;
  if (header.clrUsed != 0) return masks + std::size_t{header.clrUsed} * 4;
  return masks + (header.bitCount <= 8 ? (std::size_t{1} << header.bitCount) * 4 : 0);
}

std::uint8_t GetLuminance(COLORREF color) {
  // The factor is 1 / 5.6508, the sum of the weights, and adding 0.5 makes the cast round. Pure
  // green at 255 gives 207.
  const double sum = RedOf(color) + 4.5907 * GreenOf(color) + 0.0601 * BlueOf(color);
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(sum * 0.17696609329652438 + 0.5), 0, 255));
}

BitmapInfo GreyBitmapInfo(int width, int height) {
  BitmapInfo info;
  info.header.width = width;
  info.header.height = height;
  info.header.bitCount = 8;
  info.colors.resize(256);
  for (unsigned i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    info.colors[i] = {level, level, level, 0};
  }
  return info;
}

CDib::CDib() = default;

CDib::CDib(const CDib* source) {
  // A null or empty source leaves an empty bitmap with the grey flag set. Virtual calls made in
  // this constructor reach CDib's own versions, not those of a derived class.
  if (source == nullptr || !source->HasPixels()) return;
  // Same size, depth and colour table: copying the bytes copies every pixel exactly.
  if (Create(source->GetBitmapInfo(), source->Bits())) m_bIsGray = source->m_bIsGray;
}

CDib::~CDib() = default;

bool CDib::Fail(const char* text) {
  m_strError = QString::fromLatin1(text);
  return false;
}

void CDib::MarkChanged() {
  m_bDirty = true;
  ++m_nChangeCount;
}

// The change is counted when the pointer is handed out, before anything is written. Code that
// keeps the pointer and writes later must ask again, or caches that compare the change count will
// not notice.
std::uint8_t* CDib::MutableBits() {
  if (m_bits.empty()) return nullptr;
  MarkChanged();
  return m_bits.data();
}

bool CDib::Create(const BitmapInfo& info, const std::uint8_t* pixels) {
  const int bits = info.header.bitCount != 0 ? info.header.bitCount : static_cast<int>(info.header.clrUsed);
  const std::int64_t width = info.header.width;
  // Widened before the sign is turned, because the smallest 32-bit value has no positive
  // counterpart in 32 bits.
  const std::int64_t height = info.header.height < 0 ? -std::int64_t{info.header.height} : info.header.height;
  if (!KnownDepth(bits) || !SizeFits(width, height)) return Fail(kSectionFailedText);
  ChannelMasks masks = DefaultChannelMasks(bits);
  // Masks that are all 0 say nothing; the plain layout is taken, as other readers do.
  if (HasMasks(bits) && info.header.compression == kBiBitfields && info.masks != ChannelMasks{}) masks = info.masks;
  // The last check that can refuse the input. Up to here nothing has been touched, so a refused
  // call leaves the old bitmap as it was.
  if (!ValidMasks(masks, bits)) return Fail(kSectionFailedText);
  // Frees the old buffer, so the pixels passed in must not point into this same bitmap.
  DeleteObject();
  m_masks = masks;
  m_stride = DibStride(width, bits);
  m_bits.assign(m_stride * static_cast<std::size_t>(height), 0);
  // Copies the whole padded buffer, so the source must hold stride x height bytes, not just width
  // x height.
  if (pixels != nullptr) std::memcpy(m_bits.data(), pixels, m_bits.size());
  m_info = BitmapInfoHeader{};
  m_info.width = static_cast<std::int32_t>(width);
  m_info.height = static_cast<std::int32_t>(height);
  m_info.bitCount = static_cast<std::uint16_t>(bits);
  // Masks that spell out the plain layout are stored as plain. The compression field alone
  // therefore tells the other methods whether special masks apply.
  m_info.compression = masks == DefaultChannelMasks(bits) ? kBiRgb : kBiBitfields;
  m_info.sizeImage = static_cast<std::uint32_t>(m_bits.size());
  m_info.xPelsPerMeter = info.header.xPelsPerMeter;
  m_info.yPelsPerMeter = info.header.yPelsPerMeter;
  // Stays 0 when no count was given, which stands for the full table; above 8 bits it is 0 as
  // well.
  m_info.clrUsed = bits <= 8 && info.header.clrUsed != 0 ? TableEntries(bits, info.header.clrUsed) : 0;
  m_info.clrImportant = std::min(info.header.clrImportant, m_info.clrUsed);
  // The palette gets the settled header rather than the caller's, since the depth may have come
  // from the colour count. It is built after the copy because above 8 bits it is made from the
  // pixels in the buffer.
  BitmapInfo described = info;
  described.header = m_info;
  described.masks = m_masks;
  CreatePalette(described);
  MarkChanged();
  return true;
}

bool CDib::CreatePalette(const BitmapInfo& info) {
  m_pPalette = std::make_unique<CMfxPalette>();
  // The depth comes from the argument but the pixels and their size come from the members, so
  // above 8 bits the header passed in must describe the current bitmap.
  const int bits = info.header.bitCount;
  if (bits > 8) {
    if (m_bits.empty()) return false;
    // Pixels in the plain layout, and 24-bit ones, are handed over straight from the buffer.
    if (!HasMasks(bits) || m_masks == DefaultChannelMasks(bits))
      return m_pPalette->CreateOctreePalette(m_info.width, m_info.height, bits, m_bits.data(), m_stride, kOctreeColors,
                                             kOctreeColorBits);
    // Other channel layouts: the palette is built from the colours the pixels stand for.
    const std::vector<std::uint8_t> pixels = BgrxPixels();
    return m_pPalette->CreateOctreePalette(m_info.width, m_info.height, 32, pixels.data(),
                                           static_cast<std::size_t>(m_info.width) * 4, kOctreeColors, kOctreeColorBits);
  }
  LogPalette palette;
  // Sized to the depth and not to the table given, so an index that fits in a pixel has an entry.
  // An 8-bit bitmap with 16 colours still gets 256 entries, and surplus colours are dropped.
  palette.entries.resize(std::size_t{1} << bits);
  const std::size_t given = std::min(palette.entries.size(), info.colors.size());
  for (std::size_t i = 0; i < given; ++i)
    palette.entries[i] = {info.colors[i].red, info.colors[i].green, info.colors[i].blue, 0};
  return m_pPalette->CreatePalette(palette);
}

bool CDib::CreateBWDibFromImageInMemory(const std::uint8_t* pixels, int width, int height, IProgressSink* progress,
                                        bool binary) {
  if (pixels == nullptr) return Fail(kSectionFailedText);
  BitmapInfo info = GreyBitmapInfo(width, height);
  if (binary)
    for (std::size_t i = 0; i < 256; ++i) info.colors[i] = i == 1 ? RgbQuad{255, 255, 255, 0} : RgbQuad{};
  ForgetPalette();
  // Created without pixels because the source rows have no padding, while Create expects padded
  // ones. At width 5 the source rows lie 5 bytes apart and the stored ones 8, so they are copied
  // row by row below.
  if (!Create(info, nullptr)) return false;
  // Converted only after Create has refused sizes below 1, so the cast cannot turn a negative
  // width into a huge one.
  const auto w = static_cast<std::size_t>(width);
  if (binary) {
    // Index 1 is the only white entry; every other index is black, whose nearest entry is 0.
    if (progress != nullptr) progress->SetRange(0, height);
    for (int y = 0; y < height; ++y) {
      if (progress != nullptr) progress->SetPos(y);
      const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * w;
      std::uint8_t* dst = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
      for (std::size_t x = 0; x < w; ++x) dst[x] = src[x] == 1 ? 1 : 0;
    }
  } else {
    for (int y = 0; y < height; ++y)
      std::memcpy(m_bits.data() + static_cast<std::size_t>(y) * m_stride, pixels + static_cast<std::size_t>(y) * w, w);
  }
  // Create has counted its change already; the rows were written after that, so they are counted
  // again.
  MarkChanged();
  return true;
}

// Checks the bytes in order, each test making the next read possible, and touches the bitmap only
// in the call to Create at the end. The 54 bytes demanded here cover the fixed header fields read
// below.
bool CDib::ReadBytes(const std::uint8_t* f, std::size_t size) {
  if (f == nullptr || size < kFileHeaderSize + kInfoHeaderSize || f[0] != 'B' || f[1] != 'M')
    return Fail(kCorruptHeaderText);
  const std::uint32_t headerSize = U32(f + 14);
  const std::uint32_t dataOffset = U32(f + 10);
  // Subtracting from the size cannot wrap, as at least 54 bytes are known to be there.
  if (headerSize < kInfoHeaderSize || headerSize > size - kFileHeaderSize) return Fail(kCorruptHeaderText);
  const auto width = static_cast<std::int32_t>(U32(f + 18));
  const auto fileHeight = static_cast<std::int32_t>(U32(f + 22));
  const int bits = static_cast<int>(U16(f + 28));
  // Uncompressed 1-, 4-, 8-, 16-, 24- and 32-bit files, 16 and 32 bits also with channel masks; a negative height
  // marks rows stored top row first.
  const bool topDown = fileHeight < 0;
  // Widened before the sign is turned, so a height of -2^31 becomes 2^31 and is refused by
  // SizeFits.
  const std::int64_t height = topDown ? -std::int64_t{fileHeight} : std::int64_t{fileHeight};
  const std::uint32_t compression = U32(f + 30);
  const bool bitfields = compression == kBiBitfields && HasMasks(bits);
  // The field at offset 26 is the plane count, which must be 1.
  if (U16(f + 26) != 1 || (compression != kBiRgb && !bitfields) || bits == 2 || !KnownDepth(bits) ||
      !SizeFits(width, height))
    return Fail(kCorruptHeaderText);
  // A 40-byte header is followed by the three masks; larger headers hold them at the same place.
  if (bitfields && headerSize != kInfoHeaderSize && headerSize < kHeaderWithMasks) return Fail(kCorruptHeaderText);
  // The masks end at byte 66, beyond the 54 checked so far.
  if (bitfields && size < kFileHeaderSize + kInfoHeaderSize + kMaskBytes) return Fail(kCorruptHeaderText);
  const ChannelMasks masks = bitfields ? ChannelMasks{U32(f + 54), U32(f + 58), U32(f + 62)} : ChannelMasks{};
  // Masks that are all 0 pass, because Create takes the plain layout for them.
  if (bitfields && masks != ChannelMasks{} && !ValidMasks(masks, bits)) return Fail(kCorruptHeaderText);
  const std::uint32_t colorsUsed = U32(f + 46);
  if (bits <= 8 && colorsUsed > (std::uint32_t{1} << bits)) return Fail(kCorruptHeaderText);
  if (bits > 8 && colorsUsed > 256) return Fail(kCorruptHeaderText);
  // The masks add 12 bytes only after a 40-byte header, so the table then starts at 66; in larger
  // headers they are already part of the header size.
  const std::uint64_t tableOffset =
      kFileHeaderSize + std::uint64_t{headerSize} + (bitfields && headerSize == kInfoHeaderSize ? kMaskBytes : 0);
  // Above 8 bits a colour table is not used, but its entries still take up room before the pixels.
  const std::uint64_t entries = bits <= 8 ? TableEntries(bits, colorsUsed) : colorsUsed;
  const std::uint64_t stride = DibStride(width, bits);
  // The sums are 64 bits wide, so large file values cannot wrap. A 10 x 10 picture of 8 bits with
  // a full table needs its pixels at 54 + 1024 = 1078 or later and 12 x 10 = 120 bytes from there.
  if (tableOffset + 4 * entries > dataOffset || dataOffset + stride * static_cast<std::uint64_t>(height) > size)
    return Fail(kCorruptFileText);

  BitmapInfo info;
  info.header.width = width;
  // Given as positive, since the rows are put in top-first order before Create sees them.
  info.header.height = static_cast<std::int32_t>(height);
  info.header.bitCount = static_cast<std::uint16_t>(bits);
  info.header.compression = bitfields ? kBiBitfields : kBiRgb;
  info.masks = masks;
  info.header.clrUsed = colorsUsed;
  info.header.clrImportant = U32(f + 50);
  info.header.xPelsPerMeter = static_cast<std::int32_t>(U32(f + 38));
  info.header.yPelsPerMeter = static_cast<std::int32_t>(U32(f + 42));
  if (bits <= 8) {
    info.colors.resize(static_cast<std::size_t>(entries));
    const std::uint8_t* table = f + tableOffset;
    for (std::size_t i = 0; i < info.colors.size(); ++i)
      info.colors[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
  }
  // Rows in picture order, so that the palette of a 24-bit file is built from the real pixels.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride * static_cast<std::uint64_t>(height)));
  for (std::int64_t y = 0; y < height; ++y) {
    // With 3 rows stored bottom-up, picture row 0 is stored row 2.
    const std::int64_t stored = topDown ? y : height - 1 - y;
    std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride,
                f + dataOffset + static_cast<std::uint64_t>(stored) * stride, static_cast<std::size_t>(stride));
  }
  // Replaces the text left by Create with the one about the file.
  if (!Create(info, rows.data())) return Fail(kCorruptFileText);
  m_bIsGray = false;
  return true;
}

// Reads from the current position to the end, so a bitmap may follow other data. The length is
// checked before memory is taken for it, and a short read counts as a failure. ReadBytes is
// virtual, so a derived class can read its own format through this path.
bool CDib::Read(QIODevice& file) {
  const qint64 length = file.size() - file.pos();
  if (length < 0 || static_cast<std::uint64_t>(length) > kMaxFileBytes) return Fail(ReadFailureText());
  const QByteArray bytes = file.read(length);
  if (bytes.size() != length) return Fail(ReadFailureText());
  return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

bool CDib::ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Fail(ReadFailureText());
  return Read(file);
}

bool CDib::Load(QIODevice& file) {
  ForgetPalette();
  return Read(file);
}

std::vector<std::uint8_t> CDib::ToBmpBytes() const {
  std::vector<std::uint8_t> out;
  if (m_bits.empty()) return out;
  // Header and colours come from one call, so the count in the header matches the entries written
  // below.
  const BitmapInfo info = GetBitmapInfo();
  const bool bitfields = info.header.compression == kBiBitfields;
  const std::size_t table = (bitfields ? kMaskBytes : 0) + info.colors.size() * 4;
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + table;
  // Filled with 0, which also sets the reserved header fields and the fourth byte of each colour;
  // neither is written later.
  out.assign(offset + m_bits.size(), 0);
  std::uint8_t* f = out.data();
  f[0] = 'B';
  f[1] = 'M';
  // Fits in 32 bits, as 2^26 pixels of 4 bytes are 2^28 bytes.
  Put32(f + 2, static_cast<std::uint32_t>(out.size()));
  // An 8-bit bitmap with a full table has its pixels at 14 + 40 + 1024 = 1078.
  Put32(f + 10, static_cast<std::uint32_t>(offset));
  const BitmapInfoHeader& h = info.header;
  Put32(f + 14, kInfoHeaderSize);
  Put32(f + 18, static_cast<std::uint32_t>(h.width));
  Put32(f + 22, static_cast<std::uint32_t>(h.height));
  Put16(f + 26, 1);
  Put16(f + 28, h.bitCount);
  Put32(f + 30, h.compression);
  Put32(f + 34, h.sizeImage);
  Put32(f + 38, static_cast<std::uint32_t>(h.xPelsPerMeter));
  Put32(f + 42, static_cast<std::uint32_t>(h.yPelsPerMeter));
  Put32(f + 46, h.clrUsed);
  Put32(f + 50, h.clrImportant);
  std::uint8_t* p = f + kFileHeaderSize + kInfoHeaderSize;
  if (bitfields) {
    Put32(p, info.masks.red);
    Put32(p + 4, info.masks.green);
    Put32(p + 8, info.masks.blue);
    p += kMaskBytes;
  }
  for (const RgbQuad& c : info.colors) {
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p += 4;
  }
  const auto height = static_cast<std::size_t>(m_info.height);
  // Turns the rows over, as a positive height in the file means bottom row first. BMP rows have
  // the same padding as the buffer, so whole strides are copied.
  for (std::size_t y = 0; y < height; ++y)
    std::memcpy(f + offset + y * m_stride, m_bits.data() + (height - 1 - y) * m_stride, m_stride);
  return out;
}

bool CDib::Write(QIODevice& file) {
  // FileBytes is virtual, so a derived class changes the format without changing the writing. The
  // dirty flag is cleared only once the bytes are accepted in full.
  const std::vector<std::uint8_t> bytes = FileBytes();
  if (bytes.empty()) return Fail(kWriteErrorText);
  if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size()))
    return Fail(kWriteErrorText);
  m_bDirty = false;
  return true;
}

bool CDib::WriteFile(const QString& path) {
  const std::vector<std::uint8_t> bytes = FileBytes();
  if (bytes.empty() ||
      !platform::WriteFileAtomically(path.toStdString(),
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    return Fail(kWriteErrorText);
  m_bDirty = false;
  return true;
}

COLORREF CDib::PaletteColor(unsigned index) const {
  // Without a palette, or with an index beyond its end, the colour is black.
  if (!m_pPalette || index >= static_cast<unsigned>(m_pPalette->GetEntryCount())) return 0;
  const PaletteEntry& e = m_pPalette->Entries()[index];
  return MakeColor(e.red, e.green, e.blue);
}

unsigned CDib::NearestIndex(COLORREF color) const {
  const int index = m_pPalette ? m_pPalette->GetNearestPaletteIndex(color) : -1;
  // When no entry is found, or there is no palette, index 0 is used.
  return index < 0 ? 0u : static_cast<unsigned>(index);
}

COLORREF CDib::TrueColorAt(const std::uint8_t* row, std::size_t x) const {
  const std::uint32_t v = m_info.bitCount == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
  return MakeColor(Expand(v, m_masks.red), Expand(v, m_masks.green), Expand(v, m_masks.blue));
}

std::vector<std::uint8_t> CDib::BgrxPixels() const {
  const auto w = static_cast<std::size_t>(m_info.width);
  // The vector starts at 0, so the fourth byte of each pixel needs no writing. CreatePalette
  // relies on this layout when it passes the result on as 32-bit pixels with a stride of width x
  // 4.
  std::vector<std::uint8_t> out(w * static_cast<std::size_t>(m_info.height) * 4);
  std::uint8_t* p = out.data();
  for (int y = 0; y < m_info.height; ++y) {
    const std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
    for (std::size_t x = 0; x < w; ++x, p += 4) {
      const COLORREF c = TrueColorAt(row, x);
      p[0] = static_cast<std::uint8_t>(BlueOf(c));
      p[1] = static_cast<std::uint8_t>(GreenOf(c));
      p[2] = static_cast<std::uint8_t>(RedOf(c));
    }
  }
  return out;
}

COLORREF CDib::GetPixel(int x, int y) const {
  if (m_bits.empty() || x < 0 || y < 0 || x >= m_info.width || y >= m_info.height) return 0;
  const std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
  const auto ux = static_cast<std::size_t>(x);
  switch (m_info.bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
      return PaletteColor((row[ux / 8] >> (7 - ux % 8)) & 1u);
    case 2:
      // Four pixels to a byte, leftmost highest: x = 5 is in byte 1, shifted down by 4.
      return PaletteColor((row[ux / 4] >> (2 * (3 - ux % 4))) & 3u);
    case 4:
      // Even columns are in the high half of the byte, odd ones in the low half.
      return PaletteColor(ux % 2 == 0 ? row[ux / 2] >> 4 : row[ux / 2] & 0x0Fu);
    case 8:
      return PaletteColor(row[ux]);
    case 24:
      // 24-bit pixels are stored blue, green, red.
      return MakeColor(row[3 * ux + 2], row[3 * ux + 1], row[3 * ux]);
    default:  // 16, 32
      return TrueColorAt(row, ux);
  }
}

// Changes one pixel in place. The palette is not rebuilt: up to 8 bits the colour becomes its
// nearest entry, so GetPixel may return another colour, and above that the palette stays as it was
// made from the earlier pixels.
void CDib::SetPixel(int x, int y, COLORREF color) {
  if (m_bits.empty() || x < 0 || y < 0 || x >= m_info.width || y >= m_info.height) return;
  std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
  const auto ux = static_cast<std::size_t>(x);
  switch (m_info.bitCount) {
    case 1: {
      const auto bit = static_cast<std::uint8_t>(0x80u >> (ux % 8));
      // Any index other than 0 sets the bit; the other seven pixels of the byte are kept.
      row[ux / 8] = static_cast<std::uint8_t>(NearestIndex(color) ? row[ux / 8] | bit : row[ux / 8] & ~bit);
      break;
    }
    case 2: {
      const unsigned shift = 2 * (3 - ux % 4);
      // Clears the two bits of this pixel first, since OR alone would mix the old index into the
      // new one.
      row[ux / 4] = static_cast<std::uint8_t>((row[ux / 4] & ~(3u << shift)) | ((NearestIndex(color) & 3u) << shift));
      break;
    }
    case 4: {
      const unsigned index = NearestIndex(color) & 0x0Fu;
      row[ux / 2] =
          static_cast<std::uint8_t>(ux % 2 == 0 ? (row[ux / 2] & 0x0Fu) | (index << 4) : (row[ux / 2] & 0xF0u) | index);
      break;
    }
    case 8:
      row[ux] = static_cast<std::uint8_t>(NearestIndex(color));
      break;
    case 24:
      row[3 * ux] = static_cast<std::uint8_t>(BlueOf(color));
      row[3 * ux + 1] = static_cast<std::uint8_t>(GreenOf(color));
      row[3 * ux + 2] = static_cast<std::uint8_t>(RedOf(color));
      break;
    default: {  // 16, 32: bits outside the channels keep what they held
      const std::uint32_t channels = m_masks.red | m_masks.green | m_masks.blue;
      // Each channel is rounded to the bits it has, so in 5-5-5 a colour may read back slightly
      // changed.
      const std::uint32_t value = Narrow(RedOf(color), m_masks.red) | Narrow(GreenOf(color), m_masks.green) |
                                  Narrow(BlueOf(color), m_masks.blue);
      if (m_info.bitCount == 16) {
        Put16(row + 2 * ux, (U16(row + 2 * ux) & ~channels) | value);
      } else {
        Put32(row + 4 * ux, (U32(row + 4 * ux) & ~channels) | value);
      }
      break;
    }
  }
  MarkChanged();
}

QSize CDib::GetDimensions() const {
  return m_bits.empty() ? QSize(0, 0) : QSize(m_info.width, m_info.height);
}

BitmapInfo CDib::GetBitmapInfo() const {
  BitmapInfo info;
  info.header = m_info;
  info.header.size = kInfoHeaderSize;
  // Plain bitmaps leave the masks at 0, and Create finds the layout again from the depth.
  if (m_info.compression == kBiBitfields) info.masks = m_masks;
  // Follows the stored colour count and not the palette size, so an 8-bit bitmap with 16 colours
  // gives 16 entries.
  const std::uint32_t entries = TableEntries(m_info.bitCount, m_info.clrUsed);
  info.colors.resize(entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const COLORREF c = PaletteColor(i);
    info.colors[i] = {static_cast<std::uint8_t>(BlueOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                      static_cast<std::uint8_t>(RedOf(c)), 0};
  }
  return info;
}

void CDib::GetGrayBytes(std::uint8_t* out) const {
  if (out == nullptr || m_bits.empty()) return;
  const auto w = static_cast<std::size_t>(m_info.width);
  // With the grey flag set the three channels are taken as equal, so blue alone gives the level.
  auto grey = [this](COLORREF c) { return m_bIsGray ? static_cast<std::uint8_t>(BlueOf(c)) : GetLuminance(c); };
  if (m_info.bitCount == 8) {
    // For 8 bits the 256 levels are worked out once and then looked up, instead of weighing the
    // colour of each pixel.
    std::uint8_t level[256];
    for (unsigned i = 0; i < 256; ++i) level[i] = grey(PaletteColor(i));
    for (int y = 0; y < m_info.height; ++y) {
      const std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
      for (std::size_t x = 0; x < w; ++x) *out++ = level[row[x]];
    }
    return;
  }
  // Goes through the virtual GetPixel, so a derived class that overrides it is followed here.
  for (int y = 0; y < m_info.height; ++y)
    for (int x = 0; x < m_info.width; ++x) *out++ = grey(GetPixel(x, y));
}

bool CDib::CopyToClipboard() const {
  // The cast gives null in a program without a GUI, where the clipboard must not be asked for.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (m_bits.empty() || app == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // AsImage may only borrow this bitmap's buffer. The deep copy lets the clipboard keep its
  // picture after the bitmap changes or is deleted.
  clipboard->setImage(AsImage().copy());
  return true;
}

bool CDib::PasteFromClipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QGuiApplication::clipboard() == nullptr) return false;
  // A clipboard without a picture gives a null image, which CreateFromImage refuses, leaving the
  // bitmap as it is.
  return CreateFromImage(QGuiApplication::clipboard()->image());
}

bool CDib::CreateFromImage(const QImage& source) {
  if (source.isNull()) return Fail(kSectionFailedText);
  QImage image = source;
  // One-bit images are widened to one index per byte, so only 8 and 24 bits are left to handle and
  // both bit orders are covered.
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    image = image.convertToFormat(QImage::Format_Indexed8);
  BitmapInfo info;
  info.header.width = image.width();
  info.header.height = image.height();
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Grayscale8) {
    info.header.bitCount = 8;
    const QList<QRgb> table = image.colorTable();
    // Always 256 entries: a shorter table is filled up with black, so no pixel value lacks a
    // colour.
    info.colors.resize(256);
    for (int i = 0; i < 256; ++i) {
      const QRgb c =
          image.format() == QImage::Format_Grayscale8 ? qRgb(i, i, i) : (i < table.size() ? table[i] : qRgb(0, 0, 0));
      info.colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(qBlue(c)),
                                                  static_cast<std::uint8_t>(qGreen(c)),
                                                  static_cast<std::uint8_t>(qRed(c)), 0};
    }
  } else {
    // This format has the byte order of 24-bit bitmap rows, so the rows can be copied as they are.
    image = image.convertToFormat(QImage::Format_BGR888);
    info.header.bitCount = 24;
  }
  // Create checks the size too, but the row buffer is allocated before that call.
  if (!SizeFits(image.width(), image.height())) return Fail(kSectionFailedText);
  const std::size_t stride = DibStride(image.width(), info.header.bitCount);
  // Only the pixel bytes are copied, as the image may pad its rows differently. At width 5 and 24
  // bits that is 15 bytes in a stride of 16, and the last byte stays 0.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (info.header.bitCount / 8);
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(image.height()), 0);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride, image.constScanLine(y), rowBytes);
  if (!Create(info, rows.data())) return false;
  m_bIsGray = false;
  return true;
}

// Picks the QImage format whose memory layout matches the pixels and converts only where there is
// none. An image over the bitmap's buffer must not outlive that buffer, so callers that keep it
// have to copy it.
QImage CDib::AsImage() const {
  if (m_bits.empty()) return {};
  const int w = m_info.width, h = m_info.height;
  const auto stride = static_cast<qsizetype>(m_stride);
  QList<QRgb> table;
  if (m_pPalette)
    for (const PaletteEntry& e : m_pPalette->Entries()) table.push_back(qRgb(e.red, e.green, e.blue));
  switch (m_info.bitCount) {
    case 1: {
      QImage image(m_bits.data(), w, h, stride, QImage::Format_Mono);
      image.setColorTable(table);
      return image;
    }
    case 8: {
      QImage image(m_bits.data(), w, h, stride, QImage::Format_Indexed8);
      image.setColorTable(table);
      return image;
    }
    case 24:
      return QImage(m_bits.data(), w, h, stride, QImage::Format_BGR888);
    case 16:
    case 32: {
      // Only the plain layout agrees with RGB32 in memory; other masks need the conversion below.
      if (m_info.bitCount == 32 && m_info.compression == kBiRgb)
        return QImage(m_bits.data(), w, h, stride, QImage::Format_RGB32);
      // Drawn with the channel values GetPixel gives, so the screen and the colour readout agree.
      QImage image(w, h, QImage::Format_RGB32);
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
          const COLORREF c = TrueColorAt(row, static_cast<std::size_t>(x));
          line[x] = qRgb(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)), static_cast<int>(BlueOf(c)));
        }
      }
      return image;
    }
    default: {
      // 2 and 4 bits have no QImage form: expanded to one index per byte.
      QImage image(w, h, QImage::Format_Indexed8);
      image.setColorTable(table);
      const int bits = m_info.bitCount;
      const unsigned mask = (1u << bits) - 1;
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(y) * m_stride;
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
          const int bit = x * bits;
          // Takes the leftmost pixel from the highest bits, as GetPixel does. At 2 bits, x = 5
          // starts at bit 10, which is byte 1 shifted down by 8 - 2 - 2 = 4.
          line[x] = static_cast<uchar>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
        }
      }
      return image;
    }
  }
}

bool CDib::Draw(QPainter* target, QRect* destination, double zoom, bool paletteInBackground, bool fit) {
  if (m_bits.empty() || !m_pPalette || target == nullptr || destination == nullptr) return false;
  const int w = m_info.width, h = m_info.height;
  // Only the width and height are set, so the caller's top left corner stays and the caller gets
  // the resulting size back.
  if (destination->isEmpty()) {
    destination->setWidth(static_cast<int>(zoom * w));
    destination->setHeight(static_cast<int>(zoom * h));
  }
  QRect source(0, 0, w, h);
  // The source is cut to what the destination can hold at this zoom: 200 wide at zoom 2 takes 100
  // columns, or fewer if the bitmap is narrower. The test on zoom keeps the division from dividing
  // by 0.
  if (fit && zoom > 0) {
    source.setWidth(std::min(w, static_cast<int>(destination->width() / zoom)));
    source.setHeight(std::min(h, static_cast<int>(destination->height() / zoom)));
  }
  CMfxDC dc(target);
  // The earlier palette and stretch mode are kept and put back after drawing, whether or not it
  // succeeded.
  const CMfxPalette* previous = dc.SelectPalette(m_pPalette.get(), paletteInBackground);
  dc.RealizePalette();
  const int previousMode = dc.SetStretchBltMode(CMfxDC::kColorOnColor);
  const bool drawn = dc.StretchBlt(*destination, AsImage(), source);
  dc.SetStretchBltMode(previousMode);
  dc.SelectPalette(previous, paletteInBackground);
  return drawn;
}

// Resets the header, masks and stride with the pixels, so the size reads as 0 and no method works
// from a stale layout. The grey flag, dirty flag, change count and error text are left alone;
// Create relies on that, as its count must go on growing across a replacement.
void CDib::DeleteObject() {
  m_pPalette.reset();
  m_bits.clear();
  // Clearing alone keeps the capacity; this asks for the memory to be given back.
  m_bits.shrink_to_fit();
  m_info = BitmapInfoHeader{};
  m_masks = ChannelMasks{};
  m_stride = 0;
}
