#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "file_lock_test.XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Whether another open file description could take the lock now (as another process would).
bool FreeForOthers(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(FileLockTest, HoldsALockFileBesideTheFileWhileItLives) {
  TempDir dir;
  const std::string file = (dir.path / "settings.ini").string();
  const std::string lockPath = (dir.path / ".settings.ini.lock").string();
  EXPECT_EQ(platform::FileLock::LockPathFor(file), lockPath);
  {
    platform::FileLock lock(file);
    ASSERT_TRUE(lock.Locked()) << lock.Error();
    EXPECT_FALSE(FreeForOthers(lockPath));
  }
  EXPECT_TRUE(FreeForOthers(lockPath));
  EXPECT_FALSE(std::filesystem::exists(file));  // the file itself is not touched
}

TEST(FileLockTest, AFolderThatCannotHoldTheLockFileSaysWhy) {
  TempDir dir;
  platform::FileLock lock((dir.path / "missing" / "settings.ini").string());
  EXPECT_FALSE(lock.Locked());
  EXPECT_NE(lock.Error().find(".settings.ini.lock"), std::string::npos) << lock.Error();
}

}  // namespace
