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

// Another open file description stands for another process holding the lock: the wait ends at its limit, says the
// file is locked, and the lock is taken as soon as the holder lets go.
TEST(FileLockTest, ALockHeldElsewhereIsWaitedForOnlyUntilTheLimit) {
  TempDir dir;
  const std::string file = (dir.path / "settings.ini").string();
  const std::string lockPath = platform::FileLock::LockPathFor(file);
  const int holder = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  {
    platform::FileLock lock(file, std::chrono::milliseconds(50));
    EXPECT_FALSE(lock.Locked());
    EXPECT_TRUE(lock.HeldByAnother());
    EXPECT_NE(lock.Error().find("locked by another program"), std::string::npos) << lock.Error();
  }
  ::close(holder);
  platform::FileLock lock(file, std::chrono::milliseconds(50));
  EXPECT_TRUE(lock.Locked()) << lock.Error();
  EXPECT_FALSE(lock.HeldByAnother());
}

}  // namespace
