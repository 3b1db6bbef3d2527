// Loading a profile (INI) file of the largest size the readers accept, with the 130 look-ups of the string sets (ten
// sections of thirteen keys), beside reading the same file into memory. Files of blank lines and of "k=v" lines are
// the worst cases of a reader that does work per line; files of short section headers and of short distinct keys in
// the section looked up are the worst cases of its index. The counter "peak" is the most memory held at once during
// one iteration, divided by the file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini_file.h"

// --- every allocation of the program counted, for the peak ----------------------------------------------------------

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void* Allocate(std::size_t size) {
  void* p = std::malloc(size + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  const std::size_t now = g_current += size;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - 16;
  g_current -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

namespace {

// Blank lines; "k=v" lines before any section; "k=v" lines inside the first section looked up, whose keys are
// then all indexed; about 1.8 million distinct section headers; about 1.6 million distinct keys in the section looked
// up.
enum Kind { kBlankLines, kKeyLines, kKeyLinesInSection, kSectionHeaders, kDistinctKeysInSection, kKinds };

// Line number n of a file of the kind.
std::string LineOf(Kind kind, unsigned n) {
  char text[32];
  switch (kind) {
    case kBlankLines:
      return "\r\n";
    case kSectionHeaders:
      std::snprintf(text, sizeof text, "[%x]\n", n);
      return text;
    case kDistinctKeysInSection:
      std::snprintf(text, sizeof text, "%x=v\r\n", n);
      return text;
    default:
      return "k=v\r\n";
  }
}

const std::string& FileOf(Kind kind) {
  static std::string paths[kKinds];
  std::string& path = paths[kind];
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() /
          (std::string("imvara_ini_bench_") + std::to_string(::getpid()) + "_" + std::to_string(kind)))
             .string();
  std::string content = kind == kKeyLinesInSection || kind == kDistinctKeysInSection ? "[String Set 1]\r\n" : "";
  content.reserve(platform::IniFile::kMaxFileSize);
  for (unsigned n = 0;; ++n) {
    const std::string line = LineOf(kind, n);
    if (content.size() + line.size() > platform::IniFile::kMaxFileSize) break;
    content += line;
  }
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  std::atexit([] {
    for (const auto& p : paths)
      if (!p.empty()) std::filesystem::remove(p);
  });
  return path;
}

std::size_t SizeOf(const std::string& path) {
  return static_cast<std::size_t>(std::filesystem::file_size(path));
}

void Report(benchmark::State& state, std::size_t bytes, std::size_t peak) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["peak"] = static_cast<double>(peak) / static_cast<double>(bytes);
}

// The reference: the file read into a string of its size.
void BM_ReadIntoMemory(benchmark::State& state) {
  const std::string& path = FileOf(static_cast<Kind>(state.range(0)));
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak = g_current.load();
    const std::size_t base = g_current;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
    peak = std::max(peak, g_peak - base);
  }
  Report(state, SizeOf(path), peak);
}

void BM_IniLoadWith130Lookups(benchmark::State& state) {
  const std::string& path = FileOf(static_cast<Kind>(state.range(0)));
  static const char* const kKeys[] = {"Name",     "Comments Allowed", "String 1", "String 2", "String 3",
                                      "String 4", "String 5",         "String 6", "String 7", "String 8",
                                      "String 9", "String 10",        "String 11"};
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak = g_current.load();
    const std::size_t base = g_current;
    platform::IniFile file;
    if (file.Load(path) != platform::IniFile::LoadResult::Loaded) state.SkipWithError("cannot load");
    int found = 0;
    for (int set = 1; set <= 10; ++set) {
      const std::string section = "String Set " + std::to_string(set);
      for (const char* key : kKeys) found += file.Value(section, key).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    peak = std::max(peak, g_peak - base);
  }
  Report(state, SizeOf(path), peak);
}

BENCHMARK(BM_ReadIntoMemory)
    ->ArgName("kv")
    ->Arg(kBlankLines)
    ->Arg(kKeyLines)
    ->Arg(kKeyLinesInSection)
    ->Arg(kSectionHeaders)
    ->Arg(kDistinctKeysInSection)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniLoadWith130Lookups)
    ->ArgName("kv")
    ->Arg(kBlankLines)
    ->Arg(kKeyLines)
    ->Arg(kKeyLinesInSection)
    ->Arg(kSectionHeaders)
    ->Arg(kDistinctKeysInSection)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
