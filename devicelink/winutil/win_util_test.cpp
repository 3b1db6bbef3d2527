/*
 * Checks the abort flag with its event descriptor and pump hook, the temporary files, the error
 * text and the build description. The flag, the hook, errno and TMPDIR belong to the whole process
 * or thread, so each test sets its starting state itself, and those that install a hook or change
 * TMPDIR undo it at the end.
 */
#include "devicelink/winutil/win_util.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

TEST(AbortFlag, PumpHookSetsItAndClearResetsIt) {
  ClearAbortFlag();
  PumpMessagesCheckEscape();  // no hook installed: nothing happens
  EXPECT_FALSE(IsAbortFlagSet());

  int calls = 0;
  SetPumpHook([&] {
    ++calls;
    SetAbortFlag();  // what the application's hook does when it sees Escape
  });
  PumpMessagesCheckEscape();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(IsAbortFlagSet());
  PumpMessagesCheckEscape();
  EXPECT_TRUE(IsAbortFlagSet()) << "the pump never clears the flag";

  // The hook serves its own thread's events only.
  std::thread other([&] {
    EXPECT_FALSE(IsPumpThread());
    PumpMessagesCheckEscape();
  });
  other.join();
  // The two calls come from this thread's two pumps; the other thread added none. Reading the
  // counter after join avoids a race.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(IsPumpThread());

  // The hook refers to a local variable, so it has to be removed before the test returns.
  SetPumpHook({});
  EXPECT_FALSE(IsPumpThread());
  ClearAbortFlag();
  EXPECT_FALSE(IsAbortFlagSet());
}

TEST(AbortFlag, EventDescriptorFollowsTheFlag) {
  auto readable = [] {
    // A timeout of 0 samples the descriptor without waiting.
    pollfd p{GetAbortEventFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  };
  ASSERT_GE(GetAbortEventFd(), 0);
  ClearAbortFlag();
  EXPECT_FALSE(readable());
  SetAbortFlag();
  // The second set finds the flag already true and writes nothing to the descriptor.
  SetAbortFlag();
  EXPECT_TRUE(readable());
  ClearAbortFlag();
  EXPECT_FALSE(readable()) << "one clear undoes any number of sets";
  ClearAbortFlag();
  EXPECT_FALSE(readable());
}

TEST(MakeTempFileName, CreatesDistinctFilesWithTheExtension) {
  const fs::path dir = fs::temp_directory_path() / ("imvara_winutil_" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("TMPDIR", dir.c_str(), 1);

  std::string first;
  std::string second;
  ASSERT_TRUE(MakeTempFileName(first, "bmp"));
  ASSERT_TRUE(MakeTempFileName(second, "bmp"));
  EXPECT_NE(first, second);
  for (const auto& p : {first, second}) {
    EXPECT_EQ(fs::path(p).parent_path(), dir);
    EXPECT_EQ(fs::path(p).extension(), ".bmp");
    EXPECT_EQ(fs::path(p).filename().string().rfind("tmp", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(p)) << "the file is created, not just named";
    EXPECT_EQ(fs::file_size(p), 0u);
  }

  std::string bad = "left over";
  // The slash is rejected before a file is created, and the old path is already emptied by then.
  EXPECT_FALSE(MakeTempFileName(bad, "x/../../etc"));
  EXPECT_TRUE(bad.empty());

  setenv("TMPDIR", (dir / "missing").c_str(), 1);
  EXPECT_FALSE(MakeTempFileName(bad, "bmp"));

  unsetenv("TMPDIR");
  fs::remove_all(dir);
}

TEST(GetLastErrorText, SystemTextOrUnknown) {
  std::string text;
  errno = 0;
  GetLastErrorText(&text);
  EXPECT_EQ(text, "Unknown Error.");
  // The C library answers such a code with "Unknown error 987654", which is mapped to the fixed
  // text.
  errno = 987654;
  GetLastErrorText(&text);
  EXPECT_EQ(text, "Unknown Error.");
  errno = ENOENT;
  GetLastErrorText(&text);
  EXPECT_EQ(text, "No such file or directory");
}

TEST(GetBuildDescription, VersionDigits) {
  struct Row {
    const char* version;
    const char* expected;
  };
  const Row rows[] = {
      {"", "Linux Release Build"},
      {"4215", "Linux Release Build"},
      {"4.215.0", "Linux Release Build 4215"},
      {"3.1.2.0", "Linux Release Build 312"},
      {"7.0", "Linux Release Build 7"},
      {".12", "Linux Release Build"},
  };
  for (const auto& row : rows) {
    std::string out;
    GetBuildDescription(&out, row.version);
    EXPECT_EQ(out, row.expected) << "version '" << row.version << "'";
  }
}
