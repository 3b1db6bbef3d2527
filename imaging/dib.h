// CDib: the imaging subsystem's device-independent bitmap over a byte buffer of its own. 1, 2, 4, 8, 16, 24 or 32
// bits per pixel with a palette (the colour table for 8 bits or fewer, an octree palette of the pixels above), pixel
// access by point, BMP files (1, 4, 8, 16, 24 and 32 bits, bottom-up or top-down; 16 and 32 bits also with channel
// masks), the clipboard, and drawing through a QImage of the pixels.
//
// Rows are kept top row first, each padded to a multiple of 4 bytes: ((width x bits + 31) / 32) x 4. BMP files are
// written bottom-up as usual. Operations that fail leave a text for the user in ErrorText(); none throws.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/mfx_palette.h"

class QIODevice;
class QPainter;

// The 40-byte header that describes a bitmap.
struct BitmapInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive; a file's negative height (top-down rows) is turned positive when read
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};

struct RgbQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;

  bool operator==(const RgbQuad&) const = default;
};

// Compression values of the header: plain pixels, and 16- or 32-bit pixels whose channels lie where masks say.
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiBitfields = 3;

// Where the red, green and blue bits of a 16- or 32-bit pixel lie. Bits outside the three masks are unused.
struct ChannelMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;

  bool operator==(const ChannelMasks&) const = default;
};

// The layout of plain (kBiRgb) pixels: 5-5-5 for 16 bits, 8-8-8 for 32 bits; none for other depths.
[[nodiscard]] ChannelMasks DefaultChannelMasks(int bits);

// A header with its colour table, and the channel masks when the header's compression is kBiBitfields.
struct BitmapInfo {
  BitmapInfoHeader header;
  std::vector<RgbQuad> colors;
  ChannelMasks masks;
};

// Reports the progress of long bitmap work; the gauge dialog is one.
class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int position) = 0;
};

// Bytes of the header's colour table: the colour count, else 2^bits for 8 bits or fewer, times 4; with kBiBitfields
// the three masks that come first.
[[nodiscard]] std::size_t GetColorTableSize(const BitmapInfoHeader& header);
// Grey level of a colour, the imager's own weighting: (red + 4.5907 green + 0.0601 blue) / 5.6508, rounded. A grey
// colour keeps its level.
[[nodiscard]] std::uint8_t GetLuminance(COLORREF color);

// An 8-bit header of that size with the grey colour table: entry i = (i, i, i).
[[nodiscard]] BitmapInfo GreyBitmapInfo(int width, int height);

// Bytes of one row of width pixels at bits per pixel, padded to 4 bytes.
[[nodiscard]] constexpr std::size_t DibStride(std::int64_t width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

class CDib {
 public:
  // Largest width or height, and pixel count, a bitmap may have.
  static constexpr int kMaxDimension = 16384;
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
  // Largest BMP file read.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 28;

  // The system's own texts.
  static constexpr const char* kSectionFailedText = "DIB Section Creation Failed";
  static constexpr const char* kCorruptHeaderText = "Corrupt BMP file header";
  static constexpr const char* kCorruptFileText = "Corrupt BMP file";
  static constexpr const char* kWriteErrorText = "Write error--possible disk full condition";
  static constexpr const char* kCreatingBitmapTitle = "Creating Bitmap Image";

  // An empty bitmap; grey flag set.
  CDib();
  // A bitmap of the source's size, depth, colour table and pixels; grey flag copied.
  explicit CDib(const CDib* source);
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // A bitmap of the header's size and depth (bits 0 takes the colour count as bits), pixels copied from pixels (top
  // row first, padded rows; null fills with 0), palette built. 16 and 32 bits take info.masks when the compression is
  // kBiBitfields. False for more than 32 bits, an unknown depth, masks that overlap, are not contiguous or do not fit
  // the pixel, or a size out of range ("DIB Section Creation Failed").
  virtual bool Create(const BitmapInfo& info, const std::uint8_t* pixels);
  // 8 bits or fewer: 2^bits entries from the colour table (missing ones black). Above: an octree palette of at most
  // 236 colours of the pixels. False when no palette could be built.
  virtual bool CreatePalette(const BitmapInfo& info);

  // An 8-bit bitmap of width x height source bytes (top row first). Binary: the bytes are palette indices of a table
  // whose entry 1 is white and all others black, and progress (when given) follows the rows; otherwise a grey table
  // and the bytes copied as they are.
  bool CreateBWDibFromImageInMemory(const std::uint8_t* pixels, int width, int height, IProgressSink* progress,
                                    bool binary);

  // Reads a BMP file; false with "Corrupt BMP file header" or "Corrupt BMP file" in ErrorText(). Pixels are read from
  // the file's data offset; every size, count and offset is checked against the file. Clears the grey flag.
  virtual bool ReadBytes(const std::uint8_t* data, std::size_t size);
  virtual bool Read(QIODevice& file);
  bool ReadFile(const QString& path);
  // Forgets the palette, then reads.
  bool Load(QIODevice& file);

  // The BMP file of the bitmap (bottom-up, 40-byte header, colour table; the masks after the header for 16 or 32 bits
  // in another layout than the plain one); empty without pixels.
  [[nodiscard]] std::vector<std::uint8_t> ToBmpBytes() const;
  // The bytes Write stores: the BMP file here, a KIM file for the KIM image.
  [[nodiscard]] virtual std::vector<std::uint8_t> FileBytes() { return ToBmpBytes(); }
  // Writes the file; clears the dirty flag. False with "Write error--possible disk full condition".
  virtual bool Write(QIODevice& file);
  // Writes the file aside and renames it over path, so a failed write leaves the old file.
  bool WriteFile(const QString& path);

  // The colour of a pixel (y = 0 top); 0 outside the bitmap or without pixels.
  [[nodiscard]] virtual COLORREF GetPixel(int x, int y) const;
  // Sets a pixel (palette bitmaps: the nearest palette index); outside points are ignored.
  virtual void SetPixel(int x, int y, COLORREF color);
  // (width, height), (0, 0) without pixels.
  [[nodiscard]] virtual QSize GetDimensions() const;
  [[nodiscard]] BitmapInfo GetBitmapInfo() const;
  // One grey byte per pixel, top row first, into out (width x height bytes): the blue channel when the grey flag is
  // set, else the luminance.
  void GetGrayBytes(std::uint8_t* out) const;

  // Puts a copy of the bitmap on the clipboard; false without pixels or an application with a clipboard.
  virtual bool CopyToClipboard() const;
  // Replaces the bitmap by the clipboard's picture (8-bit grey kept as such, anything else as 24 bits).
  bool PasteFromClipboard();
  // Replaces the bitmap by a copy of the image: grey and indexed images of 256 colours or fewer as 8 bits with their
  // table, anything else as 24 bits.
  bool CreateFromImage(const QImage& image);

  // Draws into destination at zoom; an empty destination becomes left + zoom x width by top + zoom x height. With
  // fit, only the part that fits the destination at that zoom is drawn. False without pixels.
  virtual bool Draw(QPainter* target, QRect* destination, double zoom, bool paletteInBackground, bool fit);
  // A QImage over the bitmap's own buffer (no copy) for 1, 8, 24 and plain 32 bits; 2, 4 and 16 bits and 32 bits
  // with other masks are converted, each channel as GetPixel gives it. Valid until the bitmap changes size or is
  // deleted.
  [[nodiscard]] QImage AsImage() const;

  [[nodiscard]] bool IsGray() const { return m_bIsGray; }
  void SetGray(bool gray) { m_bIsGray = gray; }
  [[nodiscard]] int GetWidth() const { return m_info.width; }
  [[nodiscard]] int GetHeight() const { return m_info.height; }
  [[nodiscard]] int GetBitCount() const { return m_info.bitCount; }
  // The channel layout of a 16- or 32-bit bitmap.
  [[nodiscard]] const ChannelMasks& GetChannelMasks() const { return m_masks; }
  [[nodiscard]] std::size_t GetStride() const { return m_stride; }
  [[nodiscard]] bool HasPixels() const { return !m_bits.empty(); }
  [[nodiscard]] const std::uint8_t* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
  // Pixel memory for writing; counts as a change of the picture.
  std::uint8_t* MutableBits();
  [[nodiscard]] const CMfxPalette* Palette() const { return m_pPalette.get(); }

  // Set by Create and by every change of the pixels; cleared when the bitmap is written to a file.
  [[nodiscard]] bool IsDirty() const { return m_bDirty; }
  void ClearDirty() { m_bDirty = false; }
  // Grows with every change of the pixels; caches of the picture compare it.
  [[nodiscard]] std::uint64_t ChangeCount() const { return m_nChangeCount; }

  // Deletes the palette and the pixels.
  virtual void DeleteObject();

  [[nodiscard]] const QString& ErrorText() const { return m_strError; }

 protected:
  bool Fail(const char* text);
  void MarkChanged();
  // What a file that cannot be opened or read whole is reported as.
  [[nodiscard]] virtual const char* ReadFailureText() const { return kCorruptHeaderText; }
  void ForgetPalette() { m_pPalette.reset(); }

 private:
  [[nodiscard]] COLORREF PaletteColor(unsigned index) const;
  [[nodiscard]] unsigned NearestIndex(COLORREF color) const;
  // The colour of a 16- or 32-bit pixel of a row.
  [[nodiscard]] COLORREF TrueColorAt(const std::uint8_t* row, std::size_t x) const;
  // The pixels as blue, green, red and 0 bytes, rows top first without padding.
  [[nodiscard]] std::vector<std::uint8_t> BgrxPixels() const;

  bool m_bIsGray = true;
  std::vector<std::uint8_t> m_bits;
  std::unique_ptr<CMfxPalette> m_pPalette;
  bool m_bDirty = false;
  BitmapInfoHeader m_info;
  ChannelMasks m_masks;
  std::size_t m_stride = 0;
  std::uint64_t m_nChangeCount = 0;
  QString m_strError;
};
