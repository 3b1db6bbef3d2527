// CDib and its palette: BMP files read and written (checked against PIL), pixel access at every depth, the octree
// palette, the clipboard and drawing.
#include "imaging/dib.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "devicelink/image/pil_test_support.h"
#include "imaging/image_processing.h"
#include "imaging/kim.h"
#include "imaging/mfx_palette.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace peers = imvara::compression::testing;

// BMP numbers are stored low byte first: 0x1234 becomes 34 12. The vector must already reach past
// at + 1.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
// The top byte is made unsigned before the shift, because as an int a value of 128 or more would
// be moved into the sign bit.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// A BMP file written by hand: the colour table, a gap of `gap` bytes, then rows of `rows` (already padded, in file
// order).
Bytes HandMadeBmp(int width, int height, int bits, const std::vector<RgbQuad>& table, const Bytes& rows,
                  std::size_t gap = 0) {
  // The file header takes 14 bytes, the info header 40 and each table entry 4. Two colours and no
  // gap put the pixels at 54 + 8 = 62.
  const std::size_t offset = 54 + 4 * table.size() + gap;
  // Everything starts as zero, so the fields not set below, such as compression at 30, and the gap
  // stay 0. Tests patch single fields by these same offsets.
  Bytes f(offset + rows.size(), 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  Put32(f, 10, static_cast<std::uint32_t>(offset));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<std::uint32_t>(width));
  Put32(f, 22, static_cast<std::uint32_t>(height));
  Put16(f, 26, 1);
  Put16(f, 28, static_cast<std::uint32_t>(bits));
  Put32(f, 46, static_cast<std::uint32_t>(table.size()));
  // A table entry is stored as blue, green, red and a fourth byte that stays 0.
  for (std::size_t i = 0; i < table.size(); ++i) {
    f[54 + 4 * i] = table[i].blue;
    f[55 + 4 * i] = table[i].green;
    f[56 + 4 * i] = table[i].red;
  }
  std::memcpy(f.data() + offset, rows.data(), rows.size());
  return f;
}

// Sets only size, depth and colours; a caller that wants a particular colour count in the header
// sets clrUsed itself.
BitmapInfo PaletteInfo(int width, int height, int bits, std::vector<RgbQuad> colors) {
  BitmapInfo info;
  info.header.width = width;
  info.header.height = height;
  info.header.bitCount = static_cast<std::uint16_t>(bits);
  info.colors = std::move(colors);
  return info;
}

// Qt allows one application object per process and keeps references to argc and argv, so all of
// them are static and the object is made on the first call.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "dib_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

TEST(Dib, RowsArePaddedToFourBytesAndEveryRowIsCopiedWhole) {
  // 33 pixels of 1 bit: 5 bytes of data in an 8-byte row.
  Bytes rows(8 * 2, 0);
  // Gives the 16 bytes different values, 0x11 up to 0xFF and then 0x10 (0x110 cut to a byte), so a
  // swapped row or a lost byte shows.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
  const Bytes file = HandMadeBmp(33, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, rows);
  CDib dib;
  ASSERT_TRUE(dib.ReadBytes(file.data(), file.size()));
  // 33 bits are rounded up to 64, which is 8 bytes.
  EXPECT_EQ(dib.GetStride(), 8u);
  // The file's first row is the picture's last; its eighth byte (padding included) arrives too.
  EXPECT_EQ(0, std::memcmp(dib.Bits() + 8, rows.data(), 8));
  EXPECT_EQ(0, std::memcmp(dib.Bits(), rows.data() + 8, 8));
  // Headers, two table entries of 4 bytes, and two rows of 8.
  EXPECT_EQ(dib.ToBmpBytes().size(), 54u + 8 + 16);
}

TEST(Dib, WrittenFileHasTheSizeOfHeadersTableAndPixels) {
  CDib dib;
  ASSERT_TRUE(dib.Create(GreyBitmapInfo(640, 480), nullptr));
  const Bytes file = dib.ToBmpBytes();
  // A grey table has 256 entries of 4 bytes, and 640 is already a multiple of 4, so the rows need
  // no padding. The total is 1078 + 307200 = 308278.
  EXPECT_EQ(Get32(file, 2), 14u + 40 + 1024 + 640 * 480);
  EXPECT_EQ(Get32(file, 10), 14u + 40 + 1024);
  EXPECT_EQ(file.size(), Get32(file, 2));
  EXPECT_EQ(CDib().GetDimensions(), QSize(0, 0));
}

TEST(Dib, PixelAccessAtEveryPaletteDepthAndInTrueColour) {
  // Levels that every depth, 16 bits too, holds exactly.
  const std::vector<RgbQuad> four = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  const std::vector<RgbQuad> blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  struct Case {
    int bits;
    std::vector<RgbQuad> colors;
  };
  // One bit can hold just two colours, so that depth has its own table. Above 8 bits the same four
  // colours are written directly into the pixels.
  const Case cases[] = {{1, blackWhite}, {2, four}, {4, four}, {8, four}, {16, four}, {24, four}, {32, four}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    CDib dib;
    // With 7 pixels, a row of 1, 2 or 4 bits ends inside a byte (7, 14 or 28 bits), which
    // exercises the masking of neighbouring pixels.
    ASSERT_TRUE(dib.Create(PaletteInfo(7, 3, c.bits, c.bits <= 8 ? c.colors : std::vector<RgbQuad>{}), nullptr));
    auto colour = [&c](int x) {
      const RgbQuad& q = c.colors[static_cast<std::size_t>(x) % c.colors.size()];
      return MakeColor(q.red, q.green, q.blue);
    };
    // Only row 1 is written; row 0 must stay black, so a write that lands in the wrong row is
    // noticed.
    for (int x = 0; x < 7; ++x) dib.SetPixel(x, 1, colour(x));
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(dib.GetPixel(x, 1), colour(x)) << "x " << x;
      EXPECT_EQ(dib.GetPixel(x, 0), MakeColor(0, 0, 0)) << "x " << x;
    }
    // Points outside change nothing and read 0.
    const Bytes before(dib.Bits(), dib.Bits() + dib.GetStride() * 3);
    dib.SetPixel(7, 0, colour(1));
    dib.SetPixel(0, 3, colour(1));
    dib.SetPixel(-1, 0, colour(1));
    EXPECT_EQ(Bytes(dib.Bits(), dib.Bits() + dib.GetStride() * 3), before);
    EXPECT_EQ(dib.GetPixel(7, 0), 0u);
  }
}

TEST(Dib, LuminanceUsesTheImagersWeightsAndKeepsGrey) {
  // Grey comes back unchanged only if the three weights add up to 1. Red has 0.17697 and green
  // about 0.8124, which leaves about 0.0106 for blue.
  for (int v : {0, 1, 127, 128, 254, 255}) EXPECT_EQ(GetLuminance(MakeColor(v, v, v)), v);
  EXPECT_EQ(GetLuminance(MakeColor(255, 0, 0)), 45);   // 255 x 0.17697 + 0.5
  EXPECT_EQ(GetLuminance(MakeColor(0, 255, 0)), 207);  // 255 x 4.5907 x 0.17697 + 0.5
  // 255 x 0.0106 + 0.5 is about 3.2, cut to 3.
  EXPECT_EQ(GetLuminance(MakeColor(0, 0, 255)), 3);
  // 1.77 + 16.25 + 0.32 + 0.5 is about 18.8, cut to 18.
  EXPECT_EQ(GetLuminance(MakeColor(10, 20, 30)), 18);
}

TEST(Dib, ReadsFromTheDataOffsetAndRefusesWhatDoesNotFitTheFile) {
  const Bytes rows = {1, 2, 3, 0, 4, 5, 6, 0};  // 3 x 2, 8 bits
  std::vector<RgbQuad> grey;
  for (int i = 0; i < 256; ++i)
    grey.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
  // A gap between the colour table and the pixels: the data offset says where they are.
  const Bytes gapped = HandMadeBmp(3, 2, 8, grey, rows, 10);
  CDib dib;
  ASSERT_TRUE(dib.ReadBytes(gapped.data(), gapped.size())) << dib.ErrorText().toStdString();
  // Rows are stored bottom-up, so the file's second row (4, 5, 6) is the top of the picture.
  EXPECT_EQ(dib.GetPixel(0, 0), MakeColor(4, 4, 4));
  EXPECT_EQ(dib.GetPixel(2, 1), MakeColor(3, 3, 3));
  EXPECT_FALSE(dib.IsGray());

  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int bytes;  // 2 or 4; 0 cuts the file to `at` bytes
    const char* text;
  };
  // Each case damages one thing in a file that reads well, so the refusal can be put down to it.
  // Bad header fields give the header text; pixels that do not lie where the offset says give the
  // file text. The file is 1096 bytes long and its table covers 54 to 1077, so offset 2000 is past
  // the end and 60 inside the table. Height 0x80000000 is the most negative 32-bit number and has
  // no positive counterpart.
  const Case cases[] = {
      {"type", 0, 0x4141, 2, CDib::kCorruptHeaderText},
      {"info header size", 14, 12, 4, CDib::kCorruptHeaderText},
      {"info header beyond the file", 14, 5000, 4, CDib::kCorruptHeaderText},
      {"planes", 26, 2, 2, CDib::kCorruptHeaderText},
      {"bit count", 28, 12, 2, CDib::kCorruptHeaderText},
      {"compression", 30, 1, 4, CDib::kCorruptHeaderText},
      {"channel masks on a palette file", 30, kBiBitfields, 4, CDib::kCorruptHeaderText},
      {"width 0", 18, 0, 4, CDib::kCorruptHeaderText},
      {"width huge", 18, 0x7FFFFFFF, 4, CDib::kCorruptHeaderText},
      {"height huge", 22, 0x80000000, 4, CDib::kCorruptHeaderText},
      {"colour count", 46, 257, 4, CDib::kCorruptHeaderText},
      {"data offset past the end", 10, 2000, 4, CDib::kCorruptFileText},
      {"data offset inside the table", 10, 60, 4, CDib::kCorruptFileText},
      {"rows cut short", gapped.size() - 1, 0, 0, CDib::kCorruptFileText},
      {"headers cut short", 30, 0, 0, CDib::kCorruptHeaderText},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the damage from adding up.
    Bytes f = gapped;
    if (c.bytes == 2) Put16(f, c.at, c.value);
    if (c.bytes == 4) Put32(f, c.at, c.value);
    if (c.bytes == 0) f.resize(c.at);
    CDib bad;
    EXPECT_FALSE(bad.ReadBytes(f.data(), f.size())) << c.what;
    EXPECT_EQ(bad.ErrorText().toStdString(), c.text) << c.what;
    // A refused file must not leave a half-read picture behind.
    EXPECT_FALSE(bad.HasPixels()) << c.what;
  }
}

TEST(Dib, TopDownFilesAndShortColourTables) {
  // A top-down 4-bit file whose table has 3 entries; index 7 lies beyond it and reads black.
  const std::vector<RgbQuad> table = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  // At 4 bits the left pixel is the high half of the byte: 0x01 holds indexes 0 and 1, 0x27 holds
  // 2 and 7. Three zero bytes pad each row.
  Bytes f = HandMadeBmp(2, 2, 4, table, {0x01, 0, 0, 0, 0x27, 0, 0, 0});
  // A negative height marks a top-down file, so the first row in the file is also the first of the
  // picture.
  Put32(f, 22, static_cast<std::uint32_t>(-2));
  CDib dib;
  ASSERT_TRUE(dib.ReadBytes(f.data(), f.size()));
  EXPECT_EQ(dib.GetPixel(0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(dib.GetPixel(1, 0), MakeColor(0, 255, 0));
  EXPECT_EQ(dib.GetPixel(0, 1), MakeColor(0, 0, 255));
  EXPECT_EQ(dib.GetPixel(1, 1), MakeColor(0, 0, 0));
}

// Our files read by PIL, and PIL's files read by us, at every depth both can write.
TEST(Dib, BmpFilesAgreeWithPil) {
  if (!peers::PythonHasModules({"PIL"})) GTEST_SKIP() << "python3-pil missing";
  peers::CScratchDir dir;
  // Ours: 1, 4, 8 and 24 bits.
  const std::vector<RgbQuad> sixteen = [] {
    std::vector<RgbQuad> t;
    for (int i = 0; i < 16; ++i)
      t.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                   static_cast<std::uint8_t>(i * 7), 0});
    return t;
  }();
  std::vector<std::string> files;
  std::vector<Bytes> expected;
  for (int bits : {1, 4, 8, 24}) {
    CDib dib;
    const std::vector<RgbQuad> table = bits == 1   ? std::vector<RgbQuad>{{0, 0, 0, 0}, {255, 255, 255, 0}}
                                       : bits == 4 ? sixteen
                                       : bits == 8 ? GreyBitmapInfo(1, 1).colors
                                                   : std::vector<RgbQuad>{};
    // At a width of 37 the rows need padding at all four depths: 5 to 8 bytes, 19 to 20, 37 to 40
    // and 111 to 112.
    ASSERT_TRUE(dib.Create(PaletteInfo(37, 11, bits, table), nullptr));
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x) {
        const unsigned v = static_cast<unsigned>(x * 7 + y * 13);
        if (bits == 24) {
          dib.SetPixel(x, y, MakeColor(v & 255, (v * 3) & 255, (v * 5) & 255));
        } else {
          // The colour is taken from the table itself, so SetPixel has an exact entry to find and
          // nothing is approximated.
          const RgbQuad& c = table[v % table.size()];
          dib.SetPixel(x, y, MakeColor(c.red, c.green, c.blue));
        }
      }
    const std::string name = "ours" + std::to_string(bits) + ".bmp";
    peers::WriteFileBytes(dir.File(name), dib.ToBmpBytes());
    files.push_back(name);
    // PIL's grey conversion: L = R * 299/1000 + G * 587/1000 + B * 114/1000, rounded.
    Bytes grey;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x) {
        // Read through GetPixel, so the comparison covers what our code believes the picture to be
        // as well as the file written.
        const COLORREF c = dib.GetPixel(x, y);
        // The weights are in units of 1/65536 and add up to exactly 65536, so white stays 255;
        // 0x8000 is one half, for rounding.
        grey.push_back(
            static_cast<std::uint8_t>((RedOf(c) * 19595 + GreenOf(c) * 38470 + BlueOf(c) * 7471 + 0x8000) >> 16));
      }
    expected.push_back(grey);
  }
  // One call reads all the files, so results and expectations are matched by position.
  const std::vector<pil_test::PilImage> read = pil_test::PilRead(dir, files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(read[i].width, 37) << files[i];
    EXPECT_EQ(read[i].height, 11) << files[i];
    EXPECT_EQ(read[i].pixels, expected[i]) << files[i];
  }

  // PIL's: a 1-bit, an 8-bit palette, a grey and an RGB file, bottom-up as PIL writes them.
  const char* script = R"(
import sys
from PIL import Image
w, h = 29, 9
rgb = Image.new('RGB', (w, h))
rgb.putdata([((x * 9 + y * 5) % 256, (x * 3) % 256, (y * 40) % 256) for y in range(h) for x in range(w)])
rgb.save(sys.argv[1] + '/rgb.bmp')
rgb.convert('L').save(sys.argv[1] + '/grey.bmp')
rgb.convert('1').save(sys.argv[1] + '/mono.bmp')
rgb.quantize(7).save(sys.argv[1] + '/pal.bmp')
for name in ('rgb', 'grey', 'mono', 'pal'):
    im = Image.open(sys.argv[1] + '/' + name + '.bmp').convert('RGB')
    open(sys.argv[1] + '/' + name + '.rgb', 'wb').write(im.tobytes())
)";
  // The .rgb files hold what PIL reads back from its own BMP files, not the colours it started
  // from, because the 1-bit and 7-colour versions have lost some of them.
  ASSERT_TRUE(peers::RunTool(pil_test::kPython, {"-c", script, dir.File("").string()}));
  for (const char* name : {"rgb", "grey", "mono", "pal"}) {
    SCOPED_TRACE(name);
    CDib dib;
    ASSERT_TRUE(dib.ReadFile(QString::fromStdString(dir.File(std::string(name) + ".bmp").string())));
    const Bytes rgb = peers::ReadFileBytes(dir.File(std::string(name) + ".rgb"));
    ASSERT_EQ(rgb.size(), 29u * 9 * 3);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 29; ++x) {
        // The .rgb rows have no padding: pixel (2, 1) starts at (29 + 2) x 3 = 93.
        const std::size_t at = (static_cast<std::size_t>(y) * 29 + static_cast<std::size_t>(x)) * 3;
        ASSERT_EQ(dib.GetPixel(x, y), MakeColor(rgb[at], rgb[at + 1], rgb[at + 2])) << x << "," << y;
      }
  }
}

// 16- and 32-bit files, plain and with channel masks, written by PIL or laid out here as other programs write them:
// read as PIL reads them, drawn so, written back in their own depth and layout for PIL to read alike, and turned into
// a KIM picture.
TEST(Dib, SixteenAndThirtyTwoBitFilesAgreeWithPil) {
  if (!peers::PythonHasModules({"PIL"})) GTEST_SKIP() << "python3-pil missing";
  App();
  peers::CScratchDir dir;
  // pack moves an 8-bit channel into its mask, whose count of ones is the width and whose lowest
  // one is the shift. Green 200 under 0x7E0 has width 6 and shift 5: 200 >> 2 = 50, stored as 50
  // << 5 = 1600. The masks follow a 40-byte header as 12 extra bytes but are part of a longer one,
  // so the data offset is worked out from both lengths. A row of 13 pixels at 16 bits is 26 bytes,
  // padded to 28.
  const char* script = R"(
import struct, sys
from PIL import Image
d = sys.argv[1]
w, h = 13, 5
px = [((x * 19 + y * 7) % 256, (x * 41 + y * 3) % 256, (y * 53 + x) % 256) for y in range(h) for x in range(w)]
im = Image.new('RGBA', (w, h))
im.putdata([p + ((x * 20) % 256,) for x, p in enumerate(px)])
im.save(d + '/pil_rgba.bmp')

def pack(r, g, b, masks, bits):
    v = 0
    for c, m in zip((r, g, b), masks):
        width = bin(m).count('1')
        shift = (m & -m).bit_length() - 1
        v |= (c >> (8 - width) if width <= 8 else c << (width - 8)) << shift
    return struct.pack('<H' if bits == 16 else '<I', v)

def bmp(name, bits, masks, compression, header=40, top_down=False, alpha=0):
    stride = (w * bits + 31) // 32 * 4
    rows = []
    for y in range(h):
        row = b''.join(pack(*px[y * w + x], masks, bits) for x in range(w))
        rows.append(row.ljust(stride, b'\0'))
    if not top_down:
        rows.reverse()
    data = b''.join(rows)
    extra = b''
    info = struct.pack('<IiiHHIIiiII', header, w, -h if top_down else h, 1, bits, compression, len(data), 0, 0, 0, 0)
    if header == 40 and compression == 3:
        extra = struct.pack('<III', *masks)
    elif header > 40:
        info += struct.pack('<IIII', *masks, alpha) + bytes(header - 56)
    offset = 14 + len(info) + len(extra)
    open(d + '/' + name, 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + extra + data)

bmp('rgb555.bmp', 16, (0x7C00, 0x3E0, 0x1F), 0)
bmp('rgb565_topdown.bmp', 16, (0xF800, 0x7E0, 0x1F), 3, top_down=True)
bmp('xbgr.bmp', 32, (0xFF000000, 0xFF0000, 0xFF00), 3)
bmp('v5_bgra.bmp', 32, (0xFF0000, 0xFF00, 0xFF), 3, header=124, alpha=0xFF000000)
for name in ('pil_rgba', 'rgb555', 'rgb565_topdown', 'xbgr', 'v5_bgra'):
    open(d + '/' + name + '.rgb', 'wb').write(Image.open(d + '/' + name + '.bmp').convert('RGB').tobytes())
)";
  ASSERT_TRUE(peers::RunTool(pil_test::kPython, {"-c", script, dir.File("").string()}));
  struct Case {
    const char* name;
    int bits;
    ChannelMasks masks;  // the layout kept
  };
  // The plain and the BGRA files should end up with the default masks; the other two must keep
  // their own.
  const Case cases[] = {
      {"pil_rgba", 32, DefaultChannelMasks(32)},     {"rgb555", 16, DefaultChannelMasks(16)},
      {"rgb565_topdown", 16, {0xF800, 0x7E0, 0x1F}}, {"xbgr", 32, {0xFF000000, 0xFF0000, 0xFF00}},
      {"v5_bgra", 32, DefaultChannelMasks(32)},
  };
  constexpr int w = 13, h = 5;
  std::vector<std::string> written;
  std::vector<Bytes> expectedGrey;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = c.name;
    CDib dib;
    ASSERT_TRUE(dib.ReadFile(QString::fromStdString(dir.File(base + ".bmp").string())))
        << dib.ErrorText().toStdString();
    EXPECT_EQ(dib.GetBitCount(), c.bits);
    EXPECT_EQ(dib.GetChannelMasks(), c.masks);
    // PIL's reading of the same file is the reference for the pixels, the drawing and both grey
    // versions below.
    const Bytes rgb = peers::ReadFileBytes(dir.File(base + ".rgb"));
    ASSERT_EQ(rgb.size(), std::size_t{w} * h * 3);
    auto pil = [&rgb](int x, int y) {
      const std::size_t at = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3;
      return MakeColor(rgb[at], rgb[at + 1], rgb[at + 2]);
    };
    QImage canvas(w, h, QImage::Format_RGB32);
    {
      // The inner block ends the painter before the canvas is read. The empty destination is sized
      // by the zoom, and at 1.0 canvas and picture coordinates are the same.
      QPainter painter(&canvas);
      QRect destination;
      ASSERT_TRUE(dib.Draw(&painter, &destination, 1.0, false, false));
    }
    Bytes grey;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(dib.GetPixel(x, y), pil(x, y)) << x << "," << y;
        const QRgb shown = canvas.pixel(x, y);
        ASSERT_EQ(MakeColor(qRed(shown), qGreen(shown), qBlue(shown)), pil(x, y)) << "drawn " << x << "," << y;
        // Two grey versions are needed: this one uses the imager's weights, as the KIM file does,
        // and pilGrey uses PIL's.
        grey.push_back(GetLuminance(pil(x, y)));
      }

    // Written back: same depth and layout, the same pixels for PIL.
    const Bytes file = dib.ToBmpBytes();
    ASSERT_GE(file.size(), 54u);
    // The bit count is a 16-bit field at 28; its low byte is enough for 16 and 32.
    EXPECT_EQ(file[28], c.bits);
    // Default masks are written as a plain file; others need the bitfields form, or a reader would
    // take the channels from the wrong bits.
    EXPECT_EQ(Get32(file, 30), c.masks == DefaultChannelMasks(c.bits) ? kBiRgb : kBiBitfields);
    CDib again;
    ASSERT_TRUE(again.ReadBytes(file.data(), file.size()));
    EXPECT_EQ(again.GetChannelMasks(), c.masks);
    // Reading our file and writing it again must give the same bytes, so repeated saves do not
    // drift.
    EXPECT_EQ(again.ToBmpBytes(), file);
    peers::WriteFileBytes(dir.File("ours_" + base + ".bmp"), file);
    written.push_back("ours_" + base + ".bmp");
    Bytes pilGrey;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF v = pil(x, y);
        pilGrey.push_back(
            static_cast<std::uint8_t>((RedOf(v) * 19595 + GreenOf(v) * 38470 + BlueOf(v) * 7471 + 0x8000) >> 16));
      }
    expectedGrey.push_back(pilGrey);

    // Saved as KIM: one grey level per pixel, the luminance of its colour.
    const QString kim = QString::fromStdString(dir.File(base + ".kim").string());
    CImageProcessing processing;
    // Starts from the file, not from the bitmap above, so the conversion's own reading is tested
    // too.
    ASSERT_TRUE(processing.SaveToKimImage(QString::fromStdString(dir.File(base + ".bmp").string()), kim));
    CKim picture;
    ASSERT_TRUE(picture.ReadFile(kim)) << picture.ErrorText().toStdString();
    Bytes kimGrey(std::size_t{w} * h);
    picture.GetGrayBytes(kimGrey.data());
    EXPECT_EQ(kimGrey, grey);
  }
  const std::vector<pil_test::PilImage> read = pil_test::PilRead(dir, written);
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(read[i].width, w) << written[i];
    EXPECT_EQ(read[i].height, h) << written[i];
    EXPECT_EQ(read[i].pixels, expectedGrey[i]) << written[i];
  }
}

// Masks that cannot describe a pixel are refused; bits outside the masks stay as the file had them.
TEST(Dib, ChannelMasksAreCheckedAndUnusedBitsKept) {
  // 2 x 1 pixels of 16 bits, 5-6-5 after a 40-byte header.
  auto file = [](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    // The helper knows no masks, so 12 bytes are inserted after the headers. That moves the pixels
    // from 54 to 66, and the file size and data offset have to be set again. The two pixels are
    // 0x801F and 0x07E0.
    Bytes f = HandMadeBmp(2, 1, 16, {}, {0x1F, 0x80, 0xE0, 0x07});
    f.insert(f.begin() + 54, 12, 0);
    Put32(f, 2, static_cast<std::uint32_t>(f.size()));
    Put32(f, 10, 66);
    Put32(f, 30, kBiBitfields);
    Put32(f, 54, red);
    Put32(f, 58, green);
    Put32(f, 62, blue);
    return f;
  };
  struct Case {
    const char* what;
    Bytes f;
    bool reads;
  };
  Bytes noRoom = file(0xF800, 0x7E0, 0x1F);
  Put32(noRoom, 10, 54);  // the pixels would start inside the masks
  Bytes cut = file(0xF800, 0x7E0, 0x1F);
  // The masks take bytes 54 to 65, so a file of 60 bytes ends inside the second one.
  cut.resize(60);
  // 0xFC00 and 0x7E0 share the bit 0x400; 0x15 is 10101 in binary, with holes; 0x1F0000 lies
  // wholly above bit 15.
  const Case cases[] = {
      {"5-6-5", file(0xF800, 0x7E0, 0x1F), true},
      {"overlapping", file(0xFC00, 0x7E0, 0x1F), false},
      {"not one run", file(0xF800, 0x7E0, 0x15), false},
      {"beyond 16 bits", file(0x1F0000, 0x7E0, 0x1F), false},
      {"masks cut off", cut, false},
      {"no room for the masks", noRoom, false},
  };
  for (const Case& c : cases) {
    CDib dib;
    EXPECT_EQ(dib.ReadBytes(c.f.data(), c.f.size()), c.reads) << c.what;
    // A refused file leaves no pixels, and an accepted one has them.
    EXPECT_EQ(dib.HasPixels(), c.reads) << c.what;
  }
  CDib dib;
  // The level of red follows from 16 x 255 / 31 = 131.6, where 131 is expected.
  const Bytes f = file(0xF800, 0x7E0, 0x1F);
  ASSERT_TRUE(dib.ReadBytes(f.data(), f.size()));
  EXPECT_EQ(dib.GetPixel(0, 0), MakeColor(131, 0, 255));  // 0x801F: red 16 of 31, green 0, blue 31
  // A 12-bit layout leaves the top nibble unused; setting a pixel keeps it.
  const Bytes twelve = file(0x0F00, 0x00F0, 0x000F);
  CDib sparse;
  ASSERT_TRUE(sparse.ReadBytes(twelve.data(), twelve.size()));
  // The pixel was 0x801F. Full red and blue without green is 0x0F0F, and the unused top 8 is kept:
  // 0x8F0F, stored as 0F 8F.
  sparse.SetPixel(0, 0, MakeColor(255, 0, 255));
  EXPECT_EQ(sparse.Bits()[0], 0x0F);
  EXPECT_EQ(sparse.Bits()[1], 0x8F);
  EXPECT_EQ(sparse.GetPixel(0, 0), MakeColor(255, 0, 255));
}

TEST(Dib, WriteAndReadBackKeepsDepthPaletteAndPixels) {
  BitmapInfo info = PaletteInfo(5, 4, 4, {{1, 2, 3, 0}, {40, 50, 60, 0}, {200, 100, 0, 0}});
  // A 4-bit table could have 16 entries; the count says that three are in use, and that number
  // must survive the file.
  info.header.clrUsed = 3;
  CDib dib;
  ASSERT_TRUE(dib.Create(info, nullptr));
  // This is the third table entry, which is laid out blue, green, red.
  dib.SetPixel(4, 3, MakeColor(0, 100, 200));
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  ASSERT_TRUE(dib.Write(buffer));
  EXPECT_FALSE(dib.IsDirty());
  // Writing left the position at the end of the buffer.
  buffer.seek(0);
  CDib back;
  ASSERT_TRUE(back.Read(buffer));
  EXPECT_EQ(back.GetBitCount(), 4);
  EXPECT_EQ(back.GetBitmapInfo().colors.size(), 3u);
  EXPECT_EQ(back.GetPixel(4, 3), MakeColor(0, 100, 200));
  // A pixel that was not set has index 0, the entry with blue 1, green 2 and red 3.
  EXPECT_EQ(back.GetPixel(0, 0), MakeColor(3, 2, 1));
  CDib copy(&back);
  EXPECT_EQ(copy.ToBmpBytes(), back.ToBmpBytes());
}

TEST(MfxPalette, OctreeKeepsFewColoursExactlyAndReducesMany) {
  // Ten colours in a 3-pixel-wide picture (12-byte rows): exactly those ten.
  const int w = 3, h = 4;
  // 9 bytes of pixels are padded to 12. Counting the 0xEE padding as a pixel would add an eleventh
  // colour.
  const std::size_t stride = DibStride(w, 24);
  Bytes pixels(stride * h, 0xEE);  // the padding must not count
  std::set<COLORREF> colours;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Twelve pixels share ten colours: the last two repeat the first two and must not get
      // entries of their own.
      const int i = (y * w + x) % 10;
      const std::uint8_t r = static_cast<std::uint8_t>(i * 25), g = static_cast<std::uint8_t>(255 - i * 20),
                         b = static_cast<std::uint8_t>(i * i);
      std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x);
      p[0] = b;
      p[1] = g;
      p[2] = r;
      colours.insert(MakeColor(r, g, b));
    }
  CMfxPalette few;
  ASSERT_TRUE(few.CreateOctreePalette(w, h, 24, pixels.data(), stride, 236, 8));
  ASSERT_EQ(few.GetEntryCount(), 10);
  std::set<COLORREF> got;
  for (const PaletteEntry& e : few.Entries()) got.insert(MakeColor(e.red, e.green, e.blue));
  EXPECT_EQ(got, colours);

  // 4096 colours: at most 236 entries, each near the colours it stands for.
  const int big = 64;
  // Blue depends on x and green on y, so all 64 x 64 pixels differ.
  Bytes many(DibStride(big, 32) * big);
  for (int y = 0; y < big; ++y)
    for (int x = 0; x < big; ++x) {
      std::uint8_t* p =
          many.data() + static_cast<std::size_t>(y) * DibStride(big, 32) + 4 * static_cast<std::size_t>(x);
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 4);
      p[2] = static_cast<std::uint8_t>((x + y) * 2);
    }
  CMfxPalette reduced;
  ASSERT_TRUE(reduced.CreateOctreePalette(big, big, 32, many.data(), DibStride(big, 32), 236, 8));
  EXPECT_LE(reduced.GetEntryCount(), 236);
  // A lower bound as well, because a palette that merged far too much would also meet the limit of
  // 236.
  EXPECT_GT(reduced.GetEntryCount(), 100);
  // Steps of 9 and 7 sample 8 x 10 points spread over the picture.
  for (int y = 0; y < big; y += 9)
    for (int x = 0; x < big; x += 7) {
      const COLORREF c =
          MakeColor(static_cast<unsigned>((x + y) * 2), static_cast<unsigned>(y * 4), static_cast<unsigned>(x * 4));
      const PaletteEntry& e = reduced.Entries()[static_cast<std::size_t>(reduced.GetNearestPaletteIndex(c))];
      // The limit is on the sum of the three channel differences, not on each one.
      EXPECT_LE(std::abs(e.red - static_cast<int>(RedOf(c))) + std::abs(e.green - static_cast<int>(GreenOf(c))) +
                    std::abs(e.blue - static_cast<int>(BlueOf(c))),
                64);
    }
  // A depth of 8 bits is refused, and so is a last argument of 9 where 8 was accepted.
  EXPECT_FALSE(reduced.CreateOctreePalette(big, big, 8, many.data(), DibStride(big, 32), 236, 8));
  EXPECT_FALSE(reduced.CreateOctreePalette(big, big, 32, many.data(), DibStride(big, 32), 236, 9));
}

TEST(Dib, DrawsThroughAViewOfItsOwnPixelsAndTheClipboardTakesACopy) {
  App();
  CDib dib;
  ASSERT_TRUE(dib.Create(GreyBitmapInfo(4, 3), nullptr));
  // The level is 60 x + y, different for all twelve pixels and at most 182, so a shifted or
  // swapped pixel cannot go unnoticed.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) dib.SetPixel(x, y, MakeColor(x * 60 + y, x * 60 + y, x * 60 + y));
  EXPECT_EQ(dib.AsImage().constBits(), dib.Bits());  // a view, not a copy

  QImage canvas(8, 6, QImage::Format_RGB32);
  // Red does not occur in the grey picture, so a corner left unpainted would show.
  canvas.fill(Qt::red);
  {
    QPainter painter(&canvas);
    QRect destination(0, 0, 0, 0);  // empty: sized by the zoom
    ASSERT_TRUE(dib.Draw(&painter, &destination, 2.0, false, false));
    EXPECT_EQ(destination.size(), QSize(8, 6));
  }
  // At zoom 2 this corner belongs to pixel (3, 2), whose level is 180 + 2.
  EXPECT_EQ(canvas.pixel(7, 5), qRgb(182, 182, 182));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
  // Drawing leaves the picture marked unsaved.
  EXPECT_TRUE(dib.IsDirty());

  ASSERT_TRUE(dib.CopyToClipboard());
  CDib pasted;
  // Pasting into a new bitmap shows that size and pixels both travel through the clipboard.
  ASSERT_TRUE(pasted.PasteFromClipboard());
  EXPECT_EQ(pasted.GetDimensions(), QSize(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pasted.GetPixel(x, y), dib.GetPixel(x, y));
}

}  // namespace
