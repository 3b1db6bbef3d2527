// The received-data parser over 10 MiB of mixed device output (scanned text, tagged messages, raw and JPEG images)
// from an in-memory port, beside a plain copy of the same bytes: the figure that matters is the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devicelink/compression/jpeg_codec.h"
#include "devicelink/image/image_transfer_stream.h"
#include "devicelink/session/received_data_parser_test_support.h"

namespace {

// Builds one fixed sequence of chunks on first use and gives it to both benchmarks: one copies the
// chunks end to end into a buffer, the other queues them in a rig's port and lets the parser drain
// them. Text and tagged messages come in every burst, while images join at fixed places in a cycle
// of eight. Both rates count the same bytes.
constexpr std::size_t kTotal = 10u * 1024u * 1024u;

// Chunks as the port delivers them; true after a chunk that is followed by a pause.
struct Traffic {
  std::vector<std::pair<std::string, bool>> chunks;
  // Must equal the summed chunk sizes: the plain copy sizes its buffer by it and writes the chunks
  // without a bounds check.
  std::size_t bytes = 0;
};

std::string Pixels(int width, int height) {
  std::string p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<char>((x * 3 + y * 5) & 0xFF));
  return p;
}

std::string TaggedMessage(const std::string& body) {
  // The length covers the body alone, lowest byte first: the 46-byte body used below gives 2E 00
  // 00 00, and the whole frame is 2 + 4 + 1 + 46 = 53 bytes.
  const auto n = static_cast<uint32_t>(body.size());
  std::string f = "\x16\xFE";
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return f + "\r" + body;
}

const Traffic& MixedTraffic() {
  static const Traffic traffic = [] {
    const std::string pixels = Pixels(128, 96);
    TSTRING in(pixels.data(), static_cast<unsigned>(pixels.size()));
    BITSTRING raw(16, true);
    BuildImageTransferStream(&raw, &in, true, 128, 96, 8, 128, 0, 0, 127, 95, 1);
    std::vector<uint8_t> jpeg;
    imvara::compression::JpegCompressParams params;
    params.width = 128;
    params.height = 96;
    (void)imvara::compression::JpegCompress({reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size()}, params,
                                            jpeg);
    const std::string text = "]E00123456789012\r\n";
    const std::string frame = TaggedMessage("VRFRES" + std::string(40, 'v'));
    Traffic t;
    std::string burst;
    // The total is tested only between units, so the traffic ends at or somewhat past kTotal, with
    // its last unit whole. A burst without an image is 200 * 18 + 53 = 3653 bytes.
    for (std::size_t unit = 0; t.bytes < kTotal; ++unit) {
      burst.clear();
      for (int i = 0; i < 200; ++i) burst += text;
      burst += frame;
      if (unit % 8 == 0) burst += std::string(raw.buffer, raw.size);
      // Unit 1 of each eight gets no pause, so its JPEG chunk follows the text directly; unit 0
      // carries the raw image and does end in a pause.
      t.chunks.push_back({burst, unit % 8 != 1});
      t.bytes += burst.size();
      if (unit % 8 == 1) {
        // The device's closing reply ends the stream; what follows comes after a pause.
        t.chunks.push_back({std::string(jpeg.begin(), jpeg.end()) + "IMGSHP\x06.", true});
        // The 8 is the closing reply: six letters, the 0x06 byte and the full stop.
        t.bytes += jpeg.size() + 8;
      }
    }
    return t;
  }();
  return traffic;
}

void BM_PlainCopy(benchmark::State& state) {
  const Traffic& t = MixedTraffic();
  std::vector<char> out(t.bytes);
  for (auto _ : state) {
    std::size_t at = 0;
    for (const auto& [bytes, pause] : t.chunks) {
      std::memcpy(out.data() + at, bytes.data(), bytes.size());
      at += bytes.size();
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

void BM_ReceivedDataParser(benchmark::State& state) {
  const Traffic& t = MixedTraffic();
  std::size_t images = 0, texts = 0;
  for (auto _ : state) {
    // Draining uses up the queued input, so each iteration fills a new rig with the timer stopped.
    state.PauseTiming();
    rxtest::Rig rig;
    for (const auto& [bytes, pause] : t.chunks) {
      rig.port.Add(bytes);
      if (pause) rig.port.Silence();
    }
    state.ResumeTiming();
    rig.Drain(1 << 30);
    // Overwritten rather than summed, so the counters give the images and text blocks of one pass,
    // whatever the iteration count.
    images = rig.sink.images.size();
    texts = rig.sink.texts.size();
    benchmark::DoNotOptimize(rig.sink.texts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
  state.counters["images"] = static_cast<double>(images);
  state.counters["text_blocks"] = static_cast<double>(texts);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedDataParser)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
