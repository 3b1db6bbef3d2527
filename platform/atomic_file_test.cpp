/*
 * Checks the whole-file writer and reader against a real file system, each test in its own
 * temporary folder that is deleted at the end. Writes are judged by the bytes on disk, the mode
 * bits and the number of entries left in the folder, so a forgotten temporary file shows up. Reads
 * are judged by the returned bytes, the missing flag, the errno value and the error text.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <sys/stat.h>
#include <cerrno>

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "atomic_file_test.XXXXXX").string();
    // mkdtemp() overwrites the six X characters in place, so it needs a writable buffer, which the
    // local string provides.
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::size_t EntryCount() const {
    // Counts direct children only, names with a leading dot included: a hidden temporary file
    // would count, the contents of a subfolder do not.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
  }
};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AtomicFileTest, ReplacesTheFileAndKeepsItsMode) {
  TempDir dir;
  const std::string path = (dir.path / "settings.ini").string();
  ASSERT_TRUE(platform::WriteFileAtomically(path, "first"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A mode other than the 0644 of a new file, so that 0600 after the next write can only come from
  // the replaced file.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // The explicit length 7 keeps the zero byte and the three letters after it; built from the bare
  // literal, the string would end at "sec".
  ASSERT_TRUE(platform::WriteFileAtomically(path, std::string("sec\0ond", 7)));
  EXPECT_EQ(ReadAll(path), std::string("sec\0ond", 7));
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.EntryCount(), 1u);  // no temporary file left beside it
}

TEST(AtomicFileTest, FailureLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically((dir.path / "no" / "such" / "dir.ini").string(), "x", &error));
  EXPECT_FALSE(error.empty());

  // The target is a non-empty folder: the rename fails after the data were written.
  const auto target = dir.path / "busy";
  std::filesystem::create_directory(target);
  std::ofstream(target / "inside") << "keep";
  EXPECT_FALSE(platform::WriteFileAtomically(target.string(), "new content", &error));
  EXPECT_EQ(ReadAll(target / "inside"), "keep");
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(AtomicFileTest, ReadsWholeFilesWithinALimit) {
  TempDir dir;
  const std::string path = (dir.path / "data.ini").string();
  ASSERT_TRUE(platform::WriteFileAtomically(path, "0123456789"));
  std::string bytes;
  bool missing = true;
  EXPECT_TRUE(platform::ReadWholeFile(path, 10, bytes, nullptr, &missing));
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_FALSE(missing);
  EXPECT_FALSE(platform::ReadWholeFile(path, 9, bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(platform::ReadWholeFile((dir.path / "none").string(), 10, bytes, nullptr, &missing));
  EXPECT_TRUE(missing);
}

// What stands in a file's place and cannot be read says why, and nothing is waited on.
TEST(AtomicFileTest, RefusalsSayWhy) {
  TempDir dir;
  const std::string large = (dir.path / "large").string();
  ASSERT_TRUE(platform::WriteFileAtomically(large, "0123456789"));
  const std::string folder = (dir.path / "folder").string();
  std::filesystem::create_directory(folder);
  // A FIFO without a writer: a plain open would block here for good.
  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const std::string& path;
    int errorNumber;
    bool missing;
  } cases[] = {{large, EFBIG, false},
               {folder, EISDIR, false},
               {fifo, EINVAL, false},
               {(dir.path / "none").string(), ENOENT, true}};
  for (const auto& c : cases) {
    std::string bytes = "old";
    std::string error;
    // Starts as the opposite of the expected value, so the check fails if the call leaves the flag
    // alone.
    bool missing = !c.missing;
    int number = 0;
    EXPECT_FALSE(platform::ReadWholeFile(c.path, 9, bytes, &error, &missing, &number)) << c.path;
    EXPECT_EQ(number, c.errorNumber) << c.path;
    EXPECT_EQ(missing, c.missing) << c.path;
    EXPECT_TRUE(bytes.empty()) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
}

}  // namespace
