/*
 * Gives tests a temporary folder that removes itself, a way to run outside programs and judge them
 * by exit status, sample data from fixed seeds, and file helpers for raw bytes and grey images. A
 * typical path is to generate data, write it into the scratch folder, run a tool on it and read
 * the result back.
 */
#include "devicelink/compression/peer_tools_test_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace imvara::compression::testing {

CScratchDir::CScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "imvara-compression-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it gets the string's own buffer and pattern holds the
  // real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

CScratchDir::~CScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_path, ignored);
}

bool RunTool(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program);
  for (const auto& a : args) storage.push_back(a);
  // Pointers are taken only once storage is complete, since growing it could move the strings and
  // leave argv dangling.
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A tool killed by a signal has no exit status of its own and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ToolExists(const std::string& program) {
  return access(program.c_str(), X_OK) == 0;
}

// A failing import ends the interpreter with a nonzero status, so one missing module makes the
// whole answer false. An empty list only asks whether the interpreter runs.
bool PythonHasModules(const std::vector<std::string>& modules) {
  if (!ToolExists("/usr/bin/python3")) return false;
  std::string script;
  for (const auto& m : modules) script += "import " + m + "\n";
  return RunTool("/usr/bin/python3", {"-c", script});
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, just like an empty file.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

std::vector<std::uint8_t> GreyImage(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::mt19937 rng(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double v = 60 + 100.0 * x / width + 40.0 * std::sin(y / 23.0);
      const int dx = x - width / 2;
      const int dy = y - height / 2;
      if (dx * dx + dy * dy < 90 * 90) v = 230;                      // a bright disc
      if ((x / 16 + y / 16) % 2 == 0 && x < 160 && y < 160) v = 20;  // a checkerboard patch
      // Noise from -3 to +3. The cast comes before the subtraction because the generator's result
      // is unsigned, and 0 - 3 would wrap.
      v += static_cast<int>(rng() % 7) - 3;
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return pixels;
}

std::vector<std::uint8_t> FirmwareLike(std::size_t count) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count);
  static const char* kStrings[] = {"Scanner firmware ", "ERROR: ", "Code 128", "QR Code", "Aztec", "DataMatrix"};
  while (bytes.size() < count) {
    switch (rng() % 4) {
      case 0:  // instruction-like words with a few common opcodes
        for (int i = 0; i < 32; ++i) {
          const std::uint32_t word = 0xE0000000u | (rng() % 16) << 16 | (rng() % 64);
          for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
        }
        break;
      case 1: {  // text
        const char* s = kStrings[rng() % 6];
        while (*s != '\0') bytes.push_back(static_cast<std::uint8_t>(*s++));
        break;
      }
      case 2:  // padding
        bytes.insert(bytes.end(), rng() % 64, 0xFF);
        break;
      default:  // a table of small values
        for (int i = 0; i < 48; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 3 + rng() % 3));
        break;
    }
  }
  // The last block can overshoot count by up to 127 bytes, as a word block adds 128 at once; the
  // excess is cut here.
  bytes.resize(count);
  return bytes;
}

void WritePgm(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
}

// Accepts just the plain header that WritePgm produces; a comment line in it makes the number
// extraction fail. On false the output arguments may already have changed.
bool ReadPgm(const std::filesystem::path& path, std::vector<std::uint8_t>& pixels, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> width >> height >> maxValue) || magic != "P5" || maxValue != 255) return false;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would swallow
  // leading pixels whose value happens to be a space or newline.
  in.get();
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return static_cast<std::size_t>(in.gcount()) == pixels.size();
}

}  // namespace imvara::compression::testing
