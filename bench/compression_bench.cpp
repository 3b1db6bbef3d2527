// Compress and expand throughput of every transfer compression mode, each beside the library called directly with
// the same parameters (modes 3 to 8), so the figure that matters is the ratio: the cost of our glue.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "devicelink/compression/compression_codec.h"
#include "devicelink/compression/peer_tools_test_support.h"

namespace {

using namespace imvara::compression;
using Bytes = std::vector<std::uint8_t>;

// Times coding and decoding over two fixed inputs, a grey picture and a block of firmware-like
// bytes. main registers one benchmark for each mode, input and direction; a body takes the mode
// from range(0) and the input from range(1), which it fetches through DataSet. The Ref bodies put
// the same input through libjpeg, zlib or LZO alone, with RefCompress choosing by mode. Throughput
// is counted in uncompressed bytes in both directions, so the figures can be set beside each
// other.
struct Data {
  Bytes bytes;
  int width;  // the geometry the JPEG modes use for it
  int height;
};

// The first call builds both inputs, whichever is asked for, and later calls share them. Width
// times height must not exceed the byte count, because RefJpegCompress reads height rows of width
// bytes: 1024 x 1024 is exactly the 1 << 20 bytes of the firmware block.
const Data& DataSet(int index) {
  static const Data grey{testing::GreyImage(640, 480), 640, 480};
  static const Data firmware{testing::FirmwareLike(1 << 20), 1024, 1024};
  return index == 0 ? grey : firmware;
}

// The 80 and the last 0 are the numbers RefJpegCompress sets as quality and smoothing. Change both
// places together, or the two sides no longer do the same work.
CompressOptions OptionsFor(const Data& d) {
  return {640, d.width, d.height, 80, 0};
}

// ---- our entry points

void BM_Compress(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const Data& d = DataSet(static_cast<int>(state.range(1)));
  Bytes out;
  for (auto _ : state) {
    if (CompressBytes(mode, d.bytes, OptionsFor(d), out) != CompressionStatus::kOk) state.SkipWithError("failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.bytes.size()));
  // This is the size ratio, coded over original, not the time ratio against the library: 0.25
  // means the output is a quarter of the input.
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(d.bytes.size());
}

void BM_Expand(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const Data& d = DataSet(static_cast<int>(state.range(1)));
  Bytes stream;
  // Coded once before the loop, so that only the expansion is timed.
  if (CompressBytes(mode, d.bytes, OptionsFor(d), stream) != CompressionStatus::kOk) state.SkipWithError("failed");
  Bytes out;
  for (auto _ : state) {
    if (ExpandBytes(mode, stream, {true, d.bytes.size()}, out) != CompressionStatus::kOk) state.SkipWithError("failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.bytes.size()));
}

// ---- the libraries called directly

Bytes RefJpegCompress(const Data& d, bool fast) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler has to be in place before jpeg_create_compress, which can already report
  // through it. The standard handler ends the process on a fatal error, so no return codes are
  // looked at here.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A null buffer with size 0 makes libjpeg allocate the output itself and grow it as needed; the
  // memory then belongs to this function.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(d.width);
  cinfo.image_height = static_cast<JDIMENSION>(d.height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on the input colour space set above and overwrite quality and DCT choices,
  // so those follow this call.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  cinfo.smoothing_factor = 0;
  cinfo.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(d.bytes.data() + cinfo.next_scanline * static_cast<std::size_t>(d.width));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor leaves the memory buffer alone, so it can still be copied here and
  // must then be freed by hand.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void RefJpegExpand(const Bytes& jpeg, bool fast, Bytes& out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  // Reading the header resets the decompression parameters, so the choices are made after it and
  // before the start call that applies them.
  cinfo.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
  cinfo.do_block_smoothing = TRUE;
  jpeg_start_decompress(&cinfo);
  // One byte a pixel is enough because RefJpegCompress writes a single grey component.
  out.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// Level 9 with a 15-bit window and zlib framing, which is the framing uncompress expects in
// BM_RefExpand.
Bytes RefDeflate(const Bytes& in, int strategy) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, 15, 8, strategy);
  Bytes out(deflateBound(&s, in.size()));
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  // A single finishing call is enough because the output has room for deflateBound bytes, the
  // worst case for these settings.
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

Bytes RefLzo(const Bytes& in) {
  static const bool ready = lzo_init() == LZO_E_OK;
  (void)ready;
  Bytes work(LZO1X_999_MEM_COMPRESS);
  // Room for input that does not compress: 1048576 bytes get 65536 + 67 more, 1114179 in all.
  Bytes out(in.size() + in.size() / 16 + 67);
  lzo_uint len = out.size();
  lzo1x_999_compress(in.data(), in.size(), out.data(), &len, work.data());
  Bytes scratch(in.size());
  lzo_uint scratchLen = scratch.size();
  // Rewrites the coded bytes in place without changing their length. It expands them on the way,
  // so scratch needs the full original size.
  lzo1x_optimize(out.data(), len, scratch.data(), &scratchLen, nullptr);
  out.resize(len);
  return out;
}

Bytes RefCompress(int mode, const Data& d) {
  switch (mode) {
    case 3:
    case 5:
      return RefJpegCompress(d, false);
    case 4:
      return RefJpegCompress(d, true);
    case 6:
      return RefDeflate(d.bytes, Z_DEFAULT_STRATEGY);
    case 7:
      return RefDeflate(d.bytes, Z_HUFFMAN_ONLY);
    // Stands for mode 8; main registers no reference for modes 1 and 2.
    default:
      return RefLzo(d.bytes);
  }
}

void BM_RefCompress(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const Data& d = DataSet(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    Bytes out = RefCompress(mode, d);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.bytes.size()));
}

void BM_RefExpand(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const Data& d = DataSet(static_cast<int>(state.range(1)));
  const Bytes stream = RefCompress(mode, d);
  Bytes out(d.bytes.size());
  for (auto _ : state) {
    if (mode >= 3 && mode <= 5) {
      RefJpegExpand(stream, mode == 4, out);
    } else if (mode == 8) {
      // len goes in as the capacity and comes back as the length produced, so it is set afresh in
      // each pass.
      lzo_uint len = out.size();
      lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &len, nullptr);
    } else {
      uLongf len = out.size();
      uncompress(out.data(), &len, stream.data(), stream.size());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.bytes.size()));
}

}  // namespace

// Each of ours sits right beside its reference, so that both see the same machine load.
int main(int argc, char** argv) {
  // The order must match the index DataSet takes: 0 is the grey picture.
  const char* dataNames[] = {"grey640x480", "firmware1MiB"};
  // Gives 8 x 2 x 2 = 32 benchmarks of ours and 6 x 2 x 2 = 24 references.
  for (int mode = 1; mode <= 8; ++mode) {
    for (int set = 0; set < 2; ++set) {
      const std::string suffix = "/mode" + std::to_string(mode) + "/" + dataNames[set];
      const bool library = mode >= 3;
      benchmark::RegisterBenchmark(("Compress" + suffix).c_str(), BM_Compress)->Args({mode, set});
      if (library) benchmark::RegisterBenchmark(("RefCompress" + suffix).c_str(), BM_RefCompress)->Args({mode, set});
      benchmark::RegisterBenchmark(("Expand" + suffix).c_str(), BM_Expand)->Args({mode, set});
      if (library) benchmark::RegisterBenchmark(("RefExpand" + suffix).c_str(), BM_RefExpand)->Args({mode, set});
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
