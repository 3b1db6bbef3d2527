// TSTRING beside std::string doing the same work: many small appends, single-byte appends, a search through a long
// text and the comparison of two long, nearly equal strings.
#include <benchmark/benchmark.h>

#include <string>

#include "devicelink/strings/tstring.h"

namespace {

constexpr int kPieces = 1000;     // a long reply; far larger strings measure the allocator, not the string
const char kPiece[] = "ab\r\n:";  // a received-data sized fragment
// Leaves out the terminating zero: the array has 6 bytes, the piece 5, so one iteration of the
// small-append benchmarks moves 5000 bytes.
constexpr unsigned kPieceLength = sizeof(kPiece) - 1;

void BM_AppendSmall_TSTRING(benchmark::State& state) {
  for (auto _ : state) {
    // A new, empty string per iteration makes growing and freeing the buffer part of the measured
    // time, as in the std::string version.
    TSTRING s;
    for (int i = 0; i < kPieces; ++i) s.Append(kPiece, kPieceLength);
    benchmark::DoNotOptimize(s.buffer);
  }
  state.SetBytesProcessed(state.iterations() * kPieces * kPieceLength);
}

void BM_AppendSmall_StdString(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < kPieces; ++i) s.append(kPiece, kPieceLength);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * kPieces * kPieceLength);
}

void BM_AppendChar_TSTRING(benchmark::State& state) {
  for (auto _ : state) {
    TSTRING s;
    // The mask cycles through the 16 letters 'a' to 'p'; the std::string loop appends the same
    // sequence.
    for (int i = 0; i < kPieces; ++i) s.AppendChar('a' + (i & 15));
    benchmark::DoNotOptimize(s.buffer);
  }
  state.SetBytesProcessed(state.iterations() * kPieces);
}

void BM_AppendChar_StdString(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < kPieces; ++i) s.push_back(static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * kPieces);
}

// A 64 KiB text of short words with the needle only at its end, so both searches scan the whole text.
std::string Haystack() {
  std::string text;
  // A fixed seed gives both searches the same text on every run.
  unsigned seed = 12345;
  while (text.size() < 65536) {
    seed = seed * 1103515245 + 12345;
    // The remainder is 0 to 19, so the letters run from 'a' to 't'. The needle's '<' cannot occur
    // among them, which rules out an early match.
    text.push_back(static_cast<char>('a' + (seed >> 16) % 20));
  }
  return text + "<ETX>OK";
}
const char kNeedle[] = "<ETX>OK";

void BM_Find_TSTRING(benchmark::State& state) {
  const std::string text = Haystack();
  // Built outside the timed loop, so only the search is measured.
  const TSTRING s(text.data(), static_cast<unsigned>(text.size()), true, false);
  for (auto _ : state) {
    int pos = 0;
    benchmark::DoNotOptimize(s.Find(kNeedle, sizeof(kNeedle) - 1, true, 1, &pos));
    benchmark::DoNotOptimize(pos);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Find_StdString(benchmark::State& state) {
  const std::string text = Haystack();
  // The last argument is the needle's length without its terminating zero, 7; the match is at
  // 65536.
  for (auto _ : state) benchmark::DoNotOptimize(text.find(kNeedle, 0, sizeof(kNeedle) - 1));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Two blocks differ only in their final byte, so a comparison from the front has to pass 4096
// equal bytes before it can decide.
std::string Block(char last) {
  return std::string(4096, 'x') + last;
}

void BM_Compare_TSTRING(benchmark::State& state) {
  const std::string a = Block('a');
  const std::string b = Block('b');
  const TSTRING s(a.data(), static_cast<unsigned>(a.size()), true, false);
  const TSTRING t(b.data(), static_cast<unsigned>(b.size()), true, false);
  for (auto _ : state) benchmark::DoNotOptimize(s.Compare(&t, true));
  // Counts the length of one operand, 4097 bytes per comparison, although two strings are read;
  // the std::string version counts the same way, so the rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}

void BM_Compare_StdString(benchmark::State& state) {
  const std::string a = Block('a');
  const std::string b = Block('b');
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}

}  // namespace

// Registered in pairs, so each TSTRING figure is printed next to its std::string counterpart.
BENCHMARK(BM_AppendSmall_TSTRING);
BENCHMARK(BM_AppendSmall_StdString);
BENCHMARK(BM_AppendChar_TSTRING);
BENCHMARK(BM_AppendChar_StdString);
BENCHMARK(BM_Find_TSTRING);
BENCHMARK(BM_Find_StdString);
BENCHMARK(BM_Compare_TSTRING);
BENCHMARK(BM_Compare_StdString);

BENCHMARK_MAIN();
