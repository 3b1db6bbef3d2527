// Test support: a scratch folder and running outside tools (python3, cjpeg, djpeg) with fixed argument lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imvara::compression::testing {

class CScratchDir {
 public:
  CScratchDir();
  ~CScratchDir();
  CScratchDir(const CScratchDir&) = delete;
  CScratchDir& operator=(const CScratchDir&) = delete;

  [[nodiscard]] std::filesystem::path File(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Runs program (an absolute path) with argv and no shell; true when it exits with status 0.
bool RunTool(const std::string& program, const std::vector<std::string>& args);
bool ToolExists(const std::string& program);
// True when /usr/bin/python3 can import every named module.
bool PythonHasModules(const std::vector<std::string>& modules);

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Test data: deterministic and varied.
std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed);
// A 640 x 480 grey scene: gradients, a few shapes, mild noise; rows of `width` bytes.
std::vector<std::uint8_t> GreyImage(int width, int height);
// Code-like bytes with repeated instruction patterns, tables and strings, like a firmware image.
std::vector<std::uint8_t> FirmwareLike(std::size_t count);

// Grey PGM (P5) files for cjpeg/djpeg.
void WritePgm(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels, int width, int height);
bool ReadPgm(const std::filesystem::path& path, std::vector<std::uint8_t>& pixels, int& width, int& height);

}  // namespace imvara::compression::testing
