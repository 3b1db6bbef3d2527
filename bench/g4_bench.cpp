// Group 4 coding and decoding beside libtiff's Group 4 codec on the same packed WhiteIsZero rows, so the figure that
// matters is the ratio of the two times. Coding runs on a 2560 x 1920 page, plain and speckled; decoding on that page
// and on two 800 x 600 pictures that are much harder to decode: a dithered photograph and plain noise.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "devicelink/image/group4.h"

namespace {

// Times Group 4 coding and decoding of packed one-bit rows, eight pixels a byte with the leftmost
// in the high bit and a set bit for black. Page and DecodePicture build the pictures once from
// fixed seeds and share them between benchmarks. libtiff works on a MemoryFile through the Mem
// callbacks, so no disk time enters. For decoding, LibtiffFile codes each picture once; our
// decoder gets the bare strip from RawStrip, while libtiff reads the strip from a copy of the
// whole file. Both results are compared with the source picture after the timed loop.
constexpr int kWidth = 2560;
constexpr int kHeight = 1920;
constexpr std::size_t kStride = kWidth / 8;

// Pixel x = 10 lies in byte 1 of its row under mask 0x80 >> 2 = 0x20. Setting a pixel twice does
// no harm, but x and y are not checked, so callers must stay inside the page.
void SetBlack(std::vector<std::uint8_t>& rows, int x, int y) {
  rows[kStride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] |=
      static_cast<std::uint8_t>(0x80u >> (x & 7));
}

// 0: a document-like page (lines of glyph-sized blocks, rules, a framed picture); 1: the same with speckle noise.
const std::vector<std::uint8_t>& Page(int kind) {
  static const auto make = [](bool noisy) {
    std::vector<std::uint8_t> rows(kStride * kHeight, 0);
    // The generator restarts from the same seed for both pages, so they are identical until the
    // speckles are added.
    std::mt19937 rng(42);
    for (int line = 0; line < 60; ++line) {
      // The last of the 60 lines starts at 120 + 59 * 28 = 1772 and ends above 1790, clear of the
      // frame that begins at row 1800.
      const int top = 120 + line * 28;
      for (int x = 200; x < 2360;) {
        // Blocks are 8 to 21 pixels wide with a gap of 4. The last can start at 2359 at most,
        // which keeps it inside the 2560 pixels.
        const int glyph = 8 + static_cast<int>(rng() % 14);
        // About one block in six is left out, like a space between words. In the others, two
        // columns of every five and two rows of every nine are black, which gives the coder many
        // short runs.
        if (rng() % 6 != 0)
          for (int y = top; y < top + 18; ++y)
            for (int gx = x; gx < x + glyph; ++gx)
              if ((gx - x) % 5 < 2 || (y - top) % 9 < 2) SetBlack(rows, gx, y);
        x += glyph + 4;
      }
    }
    for (int y = 60; y < 64; ++y)
      for (int x = 100; x < 2460; ++x) SetBlack(rows, x, y);
    for (int y = 1800; y < 1900; ++y)
      for (int x = 1600; x < 2400; ++x)
        if (y < 1804 || y > 1895 || x < 1604 || x > 2395 || (x + y) % 9 == 0) SetBlack(rows, x, y);
    // At most 40000 of the 4915200 pixels are hit, under one in a hundred, but each lone dot
    // breaks a long white run.
    if (noisy)
      for (int i = 0; i < 40000; ++i)
        SetBlack(rows, static_cast<int>(rng() % kWidth), static_cast<int>(rng() % kHeight));
    return rows;
  };
  static const std::vector<std::uint8_t> pages[2] = {make(false), make(true)};
  return pages[kind];
}

void BM_OursEncode(benchmark::State& state) {
  const auto& rows = Page(static_cast<int>(state.range(0)));
  const TSTRING in(reinterpret_cast<const char*>(rows.data()), static_cast<unsigned>(rows.size()));
  TSTRING out(0u, true);
  unsigned length = 0;
  for (auto _ : state) {
    // Emptied before each pass so that the code of one pass does not follow that of the last.
    out.SetSize(0);
    // The length returned is also the result: 0 means failure.
    length = EncodeGroup4(&in, kWidth, kHeight, &out);
    if (length == 0) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(out.buffer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
  state.counters["code_bytes"] = length;
}

// libtiff writing into memory: a growable buffer behind its client procedures.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  // Reading, writing and seeking share this position. It may lie beyond the end of bytes, whose
  // size is the length of the file.
  toff_t pos = 0;
};

tsize_t MemRead(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  // A read at or past the end gives 0 bytes and one across it is cut short: at position 90 of 100,
  // a request for 20 returns 10.
  const toff_t left = f->pos < f->bytes.size() ? f->bytes.size() - f->pos : 0;
  const auto n = static_cast<std::size_t>(std::min<toff_t>(left, static_cast<toff_t>(size)));
  if (n > 0) std::memcpy(data, f->bytes.data() + f->pos, n);
  f->pos += n;
  return static_cast<tsize_t>(n);
}
tsize_t MemWrite(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  // Grows only when the write passes the end, so libtiff can go back and overwrite its header in
  // place. A gap left by a seek is filled with zeros.
  if (f->pos + static_cast<toff_t>(size) > f->bytes.size()) f->bytes.resize(f->pos + static_cast<toff_t>(size));
  std::memcpy(f->bytes.data() + f->pos, data, static_cast<std::size_t>(size));
  f->pos += static_cast<toff_t>(size);
  return size;
}
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->bytes.size();
  // The offset is unsigned, so a negative one arrives wrapped and the addition wraps it back.
  // Seeking alone never changes the size of the file.
  f->pos = base + offset;
  return f->pos;
}
// Nothing to release: the caller owns the MemoryFile and reads its bytes after TIFFClose.
int MemClose(thandle_t) {
  return 0;
}
toff_t MemSize(thandle_t h) {
  return static_cast<MemoryFile*>(h)->bytes.size();
}
int MemMap(thandle_t h, tdata_t* base, toff_t* size) {
  // Hands out the vector's own storage, which stays valid only while bytes does not grow; that is
  // why unmapping has nothing to do.
  auto* f = static_cast<MemoryFile*>(h);
  *base = f->bytes.data();
  *size = f->bytes.size();
  return 1;
}
void MemUnmap(thandle_t, tdata_t, toff_t) {}

void BM_LibtiffEncode(benchmark::State& state) {
  const auto& rows = Page(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> scratch(rows.size());
  MemoryFile file;
  // Reserved up front, and clear keeps the capacity, so the timed passes need not grow the buffer
  // until a file exceeds 1 MiB.
  file.bytes.reserve(1 << 20);
  tmsize_t code = 0;
  for (auto _ : state) {
    file.bytes.clear();
    file.pos = 0;
    // Opening and closing are inside the timed loop, so libtiff's figure includes writing the
    // header and the directory.
    TIFF* tif = TIFFClientOpen("page", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
    if (tif == nullptr) {
      state.SkipWithError("TIFFClientOpen failed");
      break;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // The whole page is one strip, hence one unbroken run of code, as EncodeGroup4 makes it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    // libtiff may code in place, so it gets a fresh copy each time, as ours reads its input untouched.
    std::copy(rows.begin(), rows.end(), scratch.begin());
    code = TIFFWriteEncodedStrip(tif, 0, scratch.data(), static_cast<tmsize_t>(scratch.size()));
    if (code < 0) state.SkipWithError("TIFFWriteEncodedStrip failed");
    TIFFClose(tif);
    benchmark::DoNotOptimize(file.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
  // Counts the header and directory as well as the code, unlike code_bytes in BM_OursEncode.
  state.counters["file_bytes"] = static_cast<double>(file.bytes.size());
}

// Decoding. The code is libtiff's, in a TIFF file in memory; both decoders produce the same packed rows, which are
// checked against the picture before any timing.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> rows;
};

// A grey photograph-like scene (gradients, a disc, soft waves) in 0..1, dithered by error diffusion.
std::vector<std::uint8_t> Dithered(int width, int height) {
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height), 0);
  // Two rows of carried error, each with a spare cell at both ends, so that x - 1 and x + 1 stay
  // in bounds at the edges without a test.
  std::vector<float> err(static_cast<std::size_t>(width + 2) * 2, 0.0f);
  for (int y = 0; y < height; ++y) {
    // The two rows swap roles with the parity of y: what was next for one line is cur for the
    // following one.
    float* cur = err.data() + static_cast<std::size_t>(y & 1) * static_cast<std::size_t>(width + 2) + 1;
    float* next = err.data() + static_cast<std::size_t>((y + 1) & 1) * static_cast<std::size_t>(width + 2) + 1;
    // Only the next row is cleared. The current one holds the error passed down from the line
    // above and must be kept.
    std::fill(next - 1, next + width + 1, 0.0f);
    for (int x = 0; x < width; ++x) {
      const float dx = static_cast<float>(x - width / 3);
      const float dy = static_cast<float>(y - height / 2);
      float grey = 0.25f + 0.5f * static_cast<float>(x) / static_cast<float>(width);
      grey += 0.15f * std::sin(static_cast<float>(x + 2 * y) / 23.0f) * std::cos(static_cast<float>(y) / 37.0f);
      // Inverts the grey inside a disc whose radius is a quarter of the height: for 600 rows the
      // limit is 360000 / 16 = 22500, which is 150 squared.
      if (dx * dx + dy * dy < static_cast<float>(height * height) / 16.0f) grey = 1.0f - grey;
      const float want = grey + cur[x];
      const bool black = want < 0.5f;
      // The error is what the chosen pixel failed to show: a wanted 0.3 turns black and passes on
      // 0.3, a wanted 0.7 turns white and passes on -0.3.
      const float e = want - (black ? 0.0f : 1.0f);
      // The shares 7, 3, 5 and 1 add up to 16, so the whole error is spread over pixels not yet
      // visited; what falls into the spare cells at the edges is dropped.
      cur[x + 1] += e * 7.0f / 16.0f;
      next[x - 1] += e * 3.0f / 16.0f;
      next[x] += e * 5.0f / 16.0f;
      next[x + 1] += e * 1.0f / 16.0f;
      if (black)
        rows[stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] |=
            static_cast<std::uint8_t>(0x80u >> (x & 7));
    }
  }
  return rows;
}

// 0: the text page above; 1: a dithered 800 x 600 picture; 2: 800 x 600 pixels of noise, each black or white.
const Picture& DecodePicture(int kind) {
  static const Picture pictures[3] = {
      {kWidth, kHeight, Page(0)},
      {800, 600, Dithered(800, 600)},
      {800, 600,
       [] {
         // 800 pixels fill exactly 100 bytes a row, so there are no padding bits that a decoder
         // could return differently from the random ones here.
         std::vector<std::uint8_t> rows(100 * 600);
         std::mt19937 rng(7);
         for (auto& b : rows) b = static_cast<std::uint8_t>(rng());
         return rows;
       }()},
  };
  return pictures[kind];
}

// The address of file becomes libtiff's handle, so the object must stay where it is until
// TIFFClose.
TIFF* OpenMemory(MemoryFile& file, const char* mode) {
  return TIFFClientOpen("picture", mode, &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

// The picture as a one-strip Group 4 TIFF file coded by libtiff.
const MemoryFile& LibtiffFile(int kind) {
  static MemoryFile files[3];
  MemoryFile& file = files[kind];
  // Bytes already present mean this picture was coded by an earlier call, so every benchmark of a
  // kind starts from the same file.
  if (!file.bytes.empty()) return file;
  const Picture& picture = DecodePicture(kind);
  std::vector<std::uint8_t> scratch(picture.rows);
  TIFF* tif = OpenMemory(file, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, picture.height);
  TIFFWriteEncodedStrip(tif, 0, scratch.data(), static_cast<tmsize_t>(scratch.size()));
  TIFFClose(tif);
  // Writing left the position elsewhere; the copies taken by the readers should start at the
  // beginning.
  file.pos = 0;
  return file;
}

std::vector<std::uint8_t> RawStrip(int kind) {
  // A copy, because reading moves the position and the cached file is shared and const.
  MemoryFile file = LibtiffFile(kind);
  // The m turns off memory mapping in libtiff, so the strip comes through MemRead.
  TIFF* tif = OpenMemory(file, "rm");
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  // Fetches the stored code without decoding it, so our decoder sees neither the TIFF header nor
  // the directory.
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return strip;
}

void BM_OursDecode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const Picture& picture = DecodePicture(kind);
  const std::vector<std::uint8_t> strip = RawStrip(kind);
  TSTRING out(0u, true);
  for (auto _ : state) {
    if (!DecodeGroup4(strip.data(), strip.size(), picture.width, picture.height, &out)) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(out.buffer);
  }
  // Checks the rows of the last pass, outside the timing. The comparison reads picture.rows.size()
  // bytes from out, so the decoder must have produced at least that many.
  if (!std::equal(picture.rows.begin(), picture.rows.end(), reinterpret_cast<const std::uint8_t*>(out.buffer)))
    state.SkipWithError("decoded rows differ from the picture");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.rows.size()));
  state.counters["code_bytes"] = static_cast<double>(strip.size());
}

void BM_LibtiffDecode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const Picture& picture = DecodePicture(kind);
  MemoryFile file = LibtiffFile(kind);
  // Opened once before the loop, so reading the directory is not timed, only the fetching and
  // decoding of the strip.
  TIFF* tif = OpenMemory(file, "rm");
  if (tif == nullptr) {
    state.SkipWithError("TIFFClientOpen failed");
    return;
  }
  std::vector<std::uint8_t> rows(picture.rows.size());
  for (auto _ : state) {
    if (TIFFReadEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0) {
      state.SkipWithError("TIFFReadEncodedStrip failed");
      break;
    }
    benchmark::DoNotOptimize(rows.data());
  }
  TIFFClose(tif);
  // Compares the whole vector, including any bytes the decoder left at their initial zero.
  if (rows != picture.rows) state.SkipWithError("decoded rows differ from the picture");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.rows.size()));
}

BENCHMARK(BM_OursEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The three arguments are the kinds DecodePicture knows; the encoders above take only the two
// pages.
BENCHMARK(BM_OursDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibtiffDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
