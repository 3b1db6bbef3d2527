// Group 4 coding of a 2560 x 1920 bilevel page: our encoder beside libtiff's Group 4 encoder on the same packed
// WhiteIsZero rows, so the figure that matters is the ratio of the two times.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "devicelink/image/group4.h"

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1920;
constexpr std::size_t kStride = kWidth / 8;

void SetBlack(std::vector<std::uint8_t>& rows, int x, int y) {
  rows[kStride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] |=
      static_cast<std::uint8_t>(0x80u >> (x & 7));
}

// 0: a document-like page (lines of glyph-sized blocks, rules, a framed picture); 1: the same with speckle noise.
const std::vector<std::uint8_t>& Page(int kind) {
  static const auto make = [](bool noisy) {
    std::vector<std::uint8_t> rows(kStride * kHeight, 0);
    std::mt19937 rng(42);
    for (int line = 0; line < 60; ++line) {
      const int top = 120 + line * 28;
      for (int x = 200; x < 2360;) {
        const int glyph = 8 + static_cast<int>(rng() % 14);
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
    out.SetSize(0);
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
  toff_t pos = 0;
};

tsize_t MemRead(thandle_t, tdata_t, tsize_t) {
  return 0;
}
tsize_t MemWrite(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->pos + static_cast<toff_t>(size) > f->bytes.size()) f->bytes.resize(f->pos + static_cast<toff_t>(size));
  std::memcpy(f->bytes.data() + f->pos, data, static_cast<std::size_t>(size));
  f->pos += static_cast<toff_t>(size);
  return size;
}
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->bytes.size();
  f->pos = base + offset;
  return f->pos;
}
int MemClose(thandle_t) {
  return 0;
}
toff_t MemSize(thandle_t h) {
  return static_cast<MemoryFile*>(h)->bytes.size();
}
int MemMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void MemUnmap(thandle_t, tdata_t, toff_t) {}

void BM_LibtiffEncode(benchmark::State& state) {
  const auto& rows = Page(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> scratch(rows.size());
  MemoryFile file;
  file.bytes.reserve(1 << 20);
  tmsize_t code = 0;
  for (auto _ : state) {
    file.bytes.clear();
    file.pos = 0;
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
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    // libtiff may code in place, so it gets a fresh copy each time, as ours reads its input untouched.
    std::copy(rows.begin(), rows.end(), scratch.begin());
    code = TIFFWriteEncodedStrip(tif, 0, scratch.data(), static_cast<tmsize_t>(scratch.size()));
    if (code < 0) state.SkipWithError("TIFFWriteEncodedStrip failed");
    TIFFClose(tif);
    benchmark::DoNotOptimize(file.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
  state.counters["file_bytes"] = static_cast<double>(file.bytes.size());
}

BENCHMARK(BM_OursEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
