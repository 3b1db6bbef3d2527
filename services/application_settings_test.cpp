#include "services/application_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ctime>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/ini_file.h"

namespace {

// Points both settings files (and the temporary and state folders) into a fresh folder for each test.
class ApplicationSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_system = m_dir.filePath("system/settings.ini");
    m_user = m_dir.filePath("user/Veltrix/Imvara/settings.ini");
    QDir().mkpath(m_dir.filePath("system"));
    QDir().mkpath(m_dir.filePath("tmp"));
    setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(m_system), 1);
    setenv("IMVARA_USER_SETTINGS", qPrintable(m_user), 1);
    setenv("TMPDIR", qPrintable(m_dir.filePath("tmp")), 1);
    setenv("XDG_STATE_HOME", qPrintable(m_dir.filePath("state")), 1);
    // Problems other tests met without a reporter are not this test's.
    CApplicationSettings::SetProblemReporter([](const QString&) {});
    CApplicationSettings::SetProblemReporter({});
  }
  void TearDown() override {
    CApplicationSettings::SetProblemReporter({});
    CApplicationSettings::SetFileLockWait(std::chrono::seconds(3));
    for (const char* name : {"IMVARA_SYSTEM_SETTINGS", "IMVARA_USER_SETTINGS", "TMPDIR", "XDG_STATE_HOME"}) {
      unsetenv(name);
    }
  }

  void WriteSystem(const QByteArray& content) {
    QFile f(m_system);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  static QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The raw text of a value in the per-user file.
  std::optional<std::string> UserRaw(const char* section, const char* key) const {
    platform::IniFile file;
    file.Load(m_user.toStdString());
    return file.Value(section, key);
  }

  QTemporaryDir m_dir;
  QString m_system;
  QString m_user;
};

TEST_F(ApplicationSettingsTest, ReadsUserValueFirstAndCopiesTheDefault) {
  WriteSystem("[Preferences]\nCommPort=\"/dev/ttyS0\"\n");
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort"), QString("/dev/ttyS0"));
  // The copy of the default is held until the program writes: a read never replaces the file.
  EXPECT_FALSE(QFileInfo::exists(m_user));
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Preferences\\NewWindow", 1));
  EXPECT_EQ(UserRaw("Preferences", "CommPort"), "\"/dev/ttyS0\"");

  ASSERT_TRUE(CApplicationSettings::WriteSetting("Preferences\\CommPort", "/dev/ttyUSB0"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort"), QString("/dev/ttyUSB0"));

  // The machine-wide default alone, and the per-user file left as it was.
  const QByteArray before = ReadFile(m_user);
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", true), QString("/dev/ttyS0"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", false), QString("/dev/ttyUSB0"));
  EXPECT_EQ(ReadFile(m_user), before);

  // Missing in both: none, the caller's default, and nothing written.
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\Missing"), std::nullopt);
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\Missing", "fallback"), QString("fallback"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("NoSuchKey\\Missing", true), std::nullopt);
  EXPECT_EQ(ReadFile(m_user), before);
}

TEST_F(ApplicationSettingsTest, CopiesDefaultsByTheirKind) {
  WriteSystem(
      "[Defaults]\nNumber=42\nNumberText=\"42\"\nHexText=\"0D\"\nBig=40000\nBigText=\"40000\"\n"
      "Negative=-32768\nSpaced=\" 7 \"\nPlain=Scan Data\nEmpty=\"\"\n");
  const struct {
    const char* name;
    const char* read;
    std::optional<std::string> copied;  // raw value in the per-user file; none: not copied
    const char* reread;                 // what the next read returns
  } cases[] = {
      {"Number", "42", "42", "42"},
      {"NumberText", "42", "42", "42"},  // text that is a 16-bit number becomes a number
      {"HexText", "0D", "\"0D\"", "0D"},
      {"Big", "40000", std::nullopt, "40000"},  // beyond 16 bits: returned but not copied, found again
      {"BigText", "40000", std::nullopt, "40000"},
      {"Negative", "-32768", "-32768", "-32768"},
      {"Spaced", " 7 ", "7", "7"},  // the copy is the number
      {"Plain", "Scan Data", "\"Scan Data\"", "Scan Data"},
      {"Empty", "", "\"\"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CApplicationSettings::ReadSetting(QString("Defaults\\") + c.name), QString(c.read)) << c.name;
  }
  // The copies reach the file with the program's next write.
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Other\\Value", 1));
  for (const auto& c : cases) {
    EXPECT_EQ(UserRaw("Defaults", c.name), c.copied) << c.name;
    EXPECT_EQ(CApplicationSettings::ReadSetting(QString("Defaults\\") + c.name), QString(c.reread))
        << c.name << " (second read)";
  }
}

TEST_F(ApplicationSettingsTest, KeyPathsFoldCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Preferences\\CommPort", "/dev/ttyS1"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\Commport"), QString("/dev/ttyS1"));
  ASSERT_TRUE(CApplicationSettings::WriteSetting("PREFERENCES\\Commport", "/dev/ttyS2"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort"), QString("/dev/ttyS2"));
  EXPECT_EQ(ReadFile(m_user), "[Preferences]\r\nCommPort=\"/dev/ttyS2\"\r\n");
}

TEST_F(ApplicationSettingsTest, ValuesKeepTheirKind) {
  const QString tricky[] = {"100",
                            " padded ",
                            "C:\\Program Files\\Veltrix\\",
                            "say \"hi\"",
                            "\"",
                            "two\r\nlines\tand tab",
                            "caf\u00e9 \u20ac",
                            ""};
  int i = 0;
  for (const QString& text : tricky) {
    const QString path = QString("Kinds\\Text%1").arg(i++);
    ASSERT_TRUE(CApplicationSettings::WriteSetting(path, text));
    EXPECT_EQ(CApplicationSettings::ReadSetting(path), text) << qPrintable(path);
  }
  for (int number : {0, -1, 100, INT_MAX, INT_MIN}) {
    const QString path = QString("Kinds\\Number%1").arg(number);
    ASSERT_TRUE(CApplicationSettings::WriteSetting(path, number));
    EXPECT_EQ(CApplicationSettings::ReadSetting(path), QString::number(number));
  }
  EXPECT_EQ(UserRaw("Kinds", "Text0"), "\"100\"");
  EXPECT_EQ(UserRaw("Kinds", "Number100"), "100");
  // A path without a backslash is a value of the root key.
  ASSERT_TRUE(CApplicationSettings::WriteSetting("TopLevel", 5));
  EXPECT_EQ(UserRaw("", "TopLevel"), "5");
  EXPECT_EQ(CApplicationSettings::ReadSetting("toplevel"), QString("5"));
}

TEST_F(ApplicationSettingsTest, ApplicationHomeIsMachineWideOnly) {
  EXPECT_EQ(CApplicationSettings::ReadSetting("ApplicationHome"), std::nullopt);
  WriteSystem("ApplicationHome=\"/opt/imvara\"\n[Preferences]\nNewWindow=0\n");
  QDir().mkpath(QFileInfo(m_user).absolutePath());
  QFile user(m_user);
  ASSERT_TRUE(user.open(QIODevice::WriteOnly));
  user.write("ApplicationHome=\"/home/elsewhere\"\n");
  user.close();
  EXPECT_EQ(CApplicationSettings::ReadSetting("ApplicationHome"), QString("/opt/imvara"));

  ASSERT_TRUE(CApplicationSettings::WriteSetting("ApplicationHome", "/usr/share/imvara"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("ApplicationHome"), QString("/usr/share/imvara"));
  EXPECT_EQ(ReadFile(m_user), "ApplicationHome=\"/home/elsewhere\"\n");
  EXPECT_TRUE(ReadFile(m_system).contains("[Preferences]\nNewWindow=0\n"));  // the rest of the file is kept

  // A relative folder is taken relative to the machine-wide file, so one file serves any installation place.
  ASSERT_TRUE(CApplicationSettings::WriteSetting("ApplicationHome", "."));
  EXPECT_EQ(CApplicationSettings::ReadSetting("ApplicationHome"), QFileInfo(m_system).absolutePath());
}

TEST_F(ApplicationSettingsTest, WritesLeaveNoPartialOrTemporaryFiles) {
  ASSERT_TRUE(CApplicationSettings::WriteSetting("LayoutSettings\\Common\\TreeWidth", 120));
  ASSERT_TRUE(CApplicationSettings::WriteSetting("LayoutSettings\\Common\\SelectedNode", "Imaging"));
  // Beside the file only the lock file that writers take turns on.
  EXPECT_EQ(QDir(QFileInfo(m_user).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{".settings.ini.lock", "settings.ini"}));
  EXPECT_EQ(ReadFile(m_user), "[LayoutSettings\\Common]\r\nTreeWidth=120\r\nSelectedNode=\"Imaging\"\r\n");

  // A per-user file that cannot be read is not replaced by one that lost its content.
  ASSERT_TRUE(QFile::remove(m_user));
  ASSERT_TRUE(QDir().mkpath(m_user));
  EXPECT_FALSE(CApplicationSettings::WriteSetting("Preferences\\NewWindow", 1));
  EXPECT_TRUE(QFileInfo(m_user).isDir());
}

QString g_logged;
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  g_logged += text + u'\n';
}

TEST_F(ApplicationSettingsTest, FailuresAreLoggedWithoutTheValue) {
  ASSERT_TRUE(QDir().mkpath(m_user));  // a folder where the file should be: every write fails
  g_logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
  const bool written = CApplicationSettings::WriteSetting("Access\\Code", "s3cret-value");
  const bool writtenBadPath = CApplicationSettings::WriteSetting("Access\\", "s3cret-value");
  qInstallMessageHandler(previous);
  EXPECT_FALSE(written);
  EXPECT_FALSE(writtenBadPath);
  EXPECT_FALSE(g_logged.isEmpty());
  EXPECT_FALSE(g_logged.contains("s3cret")) << qPrintable(g_logged);
}

TEST_F(ApplicationSettingsTest, ConcurrentWritesLoseNothing) {
  auto writer = [](const char* key) {
    for (int i = 1; i <= 40; ++i) CApplicationSettings::WriteSetting(QString("Threads\\") + key, i);
  };
  std::thread a(writer, "First");
  std::thread b(writer, "Second");
  a.join();
  b.join();
  EXPECT_EQ(CApplicationSettings::ReadSetting("Threads\\First"), QString("40"));
  EXPECT_EQ(CApplicationSettings::ReadSetting("Threads\\Second"), QString("40"));
}

// Sets a file's modification time (seconds, nanoseconds).
void SetModified(const QString& path, timespec when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

timespec Modified(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  return st.st_mtim;
}

TEST_F(ApplicationSettingsTest, AnUnchangedFileIsParsedOnce) {
  QByteArray content = "[Window\\Layout]\r\n";
  for (int i = 0; i < 50; ++i) content += "Value" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
  QDir().mkpath(QFileInfo(m_user).absolutePath());
  {
    QFile f(m_user);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Written an hour ago: nothing about it is recent.
  SetModified(m_user, {::time(nullptr) - 3600, 123456789});
  const auto readAll = [] {
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(CApplicationSettings::ReadSetting("Window\\Layout\\Value" + QString::number(i), ""),
                QString::number(i));
    }
  };
  const int before = CApplicationSettings::SettingsFileParses();
  readAll();
  EXPECT_EQ(CApplicationSettings::SettingsFileParses() - before, 1);
  // The program's own write is kept as written: reading it back parses nothing again.
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Window\\Layout\\Value7", 7));
  readAll();
  EXPECT_EQ(CApplicationSettings::SettingsFileParses() - before, 1);
}

// Another instance writes the file between two reads of this one. The changes keep the size and, as two writes
// within one timestamp tick do, the modification time; only the inode or the bytes tell.
TEST_F(ApplicationSettingsTest, AnotherInstancesWritesAreSeen) {
  const struct {
    const char* name;
    bool inPlace;  // rewritten in place (same inode) instead of replaced through a rename
  } cases[] = {{"replaced", false}, {"rewritten in place", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CApplicationSettings::WriteSetting("Other\\Port", "ttyS1"));
    ASSERT_EQ(CApplicationSettings::ReadSetting("Other\\Port", ""), "ttyS1");
    const timespec before = Modified(m_user);
    QByteArray changed = ReadFile(m_user);
    changed.replace("ttyS1", "ttyS2");
    if (c.inPlace) {
      QFile f(m_user);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_EQ(f.write(changed), changed.size());
    } else {
      ASSERT_TRUE(platform::WriteFileAtomically(m_user.toStdString(), changed.toStdString()));
    }
    SetModified(m_user, before);
    EXPECT_EQ(CApplicationSettings::ReadSetting("Other\\Port", ""), "ttyS2");
  }
}

// Two running programs write at once: each write reads, changes and replaces the whole file, so without a lock
// between them one program's replacement drops the values the other has just written.
TEST_F(ApplicationSettingsTest, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kValues = 300;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      ::close(go[1]);
      char c;
      while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
      }
      bool ok = true;
      for (int i = 0; i < kValues; ++i) {
        ok = CApplicationSettings::WriteSetting(QString("Race\\Writer%1\\Value%2").arg(w).arg(i), i) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  // Both start together when the pipe closes.
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  platform::IniFile file;
  ASSERT_EQ(file.Load(m_user.toStdString()), platform::IniFile::LoadResult::Loaded);
  int found = 0;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kValues; ++i) {
      const auto value = file.Value(QString("Race\\Writer%1").arg(w).toStdString(), "Value" + std::to_string(i));
      if (value == std::to_string(i)) ++found;
    }
  }
  EXPECT_EQ(found, 2 * kValues);
}

// touch -r, cp -p and rsync -t set a file's modification time back after changing it; a same-size edit then looks
// like the file read before unless its change time, which nobody can set back, is looked at too.
TEST_F(ApplicationSettingsTest, AnEditWhoseModificationTimeWasSetBackIsSeen) {
  QDir().mkpath(QFileInfo(m_user).absolutePath());
  {
    QFile f(m_user);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Preferences]\r\nCommPort=\"/dev/ttyS1\"\r\n");
  }
  const timespec anHourAgo{::time(nullptr) - 3600, 0};
  SetModified(m_user, anHourAgo);
  ASSERT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyS1");
  {
    QFile f(m_user);  // rewritten in place, as cp -p does
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("[Preferences]\r\nCommPort=\"/dev/ttyS2\"\r\n");
  }
  SetModified(m_user, anHourAgo);
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyS2");
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyS2");
}

// A per-user file that is there but cannot be used is said once, naming the file and the reason; the run goes on
// with its own values in memory, the file is left as it is and not read again while it stays the same.
TEST_F(ApplicationSettingsTest, AnUnusableFileIsSaidOnceAndThisRunsValuesAreKept) {
  WriteSystem("[Preferences]\nCommPort=\"/dev/ttyS0\"\n");
  const struct {
    const char* what;
    const char* reason;
    std::function<void(const QString&)> make;
  } cases[] = {
      {"a folder", "a folder stands in its place", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
      {"a FIFO", "it is not a regular file",
       [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
      {"too large", "it is larger than 16 MiB",
       [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("[Preferences]\nCommPort=\"mine\"\n");
         ASSERT_TRUE(f.resize(platform::IniFile::kMaxFileSize + 1));
       }},
      {"unreadable", "Permission denied",
       [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("[Preferences]\nCommPort=\"mine\"\n");
         f.close();
         ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (QByteArray(c.what) == "unreadable" && ::geteuid() == 0) continue;  // root reads it all the same
    const QString path = m_dir.filePath(QString("user-%1/settings.ini").arg(c.what));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    c.make(path);
    setenv("IMVARA_USER_SETTINGS", qPrintable(path), 1);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QStringList said;
    CApplicationSettings::SetProblemReporter([&said](const QString& text) { said.append(text); });

    EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyS0");
    const int reads = CApplicationSettings::SettingsFileReads();
    EXPECT_FALSE(CApplicationSettings::WriteSetting("Preferences\\CommPort", "/dev/ttyUSB1"));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyUSB1");
    }
    EXPECT_FALSE(CApplicationSettings::WriteSetting("Preferences\\NewWindow", 1));
    EXPECT_EQ(CApplicationSettings::SettingsFileReads(), reads);

    ASSERT_EQ(said.size(), 1) << qPrintable(said.join('\n'));
    EXPECT_TRUE(said[0].startsWith("The settings file " + path + " cannot be used: " + c.reason + "."))
        << qPrintable(said[0]);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    CApplicationSettings::SetProblemReporter({});
  }
}

// Once the file can be used again, the values the run kept reach it with the next write.
TEST_F(ApplicationSettingsTest, AFileThatBecomesUsableAgainGetsTheValuesOfTheRun) {
  ASSERT_TRUE(QDir().mkpath(m_user));
  EXPECT_FALSE(CApplicationSettings::WriteSetting("Preferences\\CommPort", "/dev/ttyUSB1"));
  // Said to a reporter installed later, once.
  QStringList said;
  CApplicationSettings::SetProblemReporter([&said](const QString& text) { said.append(text); });
  EXPECT_EQ(said.size(), 1);

  ASSERT_TRUE(QDir().rmdir(m_user));
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Preferences\\NewWindow", 1));
  EXPECT_EQ(UserRaw("Preferences", "CommPort"), "\"/dev/ttyUSB1\"");
  EXPECT_EQ(UserRaw("Preferences", "NewWindow"), "1");
  EXPECT_EQ(said.size(), 1);
}

// Another program that keeps the file's lock (stopped in a debugger, on a hung network file system) holds up a write
// only for the set wait: the file is said to be locked, the value is kept and written once the lock is free.
TEST_F(ApplicationSettingsTest, AFileLockedByAnotherProgramIsWaitedForOnlyBriefly) {
  CApplicationSettings::SetFileLockWait(std::chrono::milliseconds(50));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(m_user).absolutePath()));
  const std::string lockPath = platform::FileLock::LockPathFor(m_user.toStdString());
  const int holder = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  QStringList said;
  CApplicationSettings::SetProblemReporter([&said](const QString& text) { said.append(text); });

  EXPECT_FALSE(CApplicationSettings::WriteSetting("Preferences\\CommPort", "/dev/ttyUSB1"));
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains(QLatin1String("locked by another program"))) << said[0].toStdString();
  EXPECT_EQ(UserRaw("Preferences", "CommPort"), std::nullopt);
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort"), QStringLiteral("/dev/ttyUSB1"));

  ::close(holder);
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Preferences\\NewWindow", 1));
  EXPECT_EQ(UserRaw("Preferences", "CommPort"), "\"/dev/ttyUSB1\"");
  EXPECT_EQ(UserRaw("Preferences", "NewWindow"), "1");
}

// One replacement of the file per action: copied defaults wait for the program's next write, and a batch of writes
// is written once when it ends.
TEST_F(ApplicationSettingsTest, OneActionReplacesTheFileOnce) {
  WriteSystem("[Layout]\nTreeWidth=100\nTreeVisible=1\nSelectedNode=\"Scan Data\"\n");
  const int start = CApplicationSettings::SettingsFileWrites();
  for (const char* name : {"TreeWidth", "TreeVisible", "SelectedNode"}) {
    EXPECT_TRUE(CApplicationSettings::ReadSetting(QString("Layout\\") + name).has_value());
  }
  EXPECT_EQ(CApplicationSettings::SettingsFileWrites(), start);
  {
    CApplicationSettings::WriteBatch batch;
    EXPECT_TRUE(CApplicationSettings::WriteSetting("Layout\\TreeWidth", 120));
    {
      CApplicationSettings::WriteBatch inner;  // a batch inside another ends with the outer one
      EXPECT_TRUE(CApplicationSettings::WriteSetting("Layout\\TreeVisible", 0));
    }
    EXPECT_TRUE(CApplicationSettings::WriteSetting("Layout\\Docked", "left"));
    EXPECT_EQ(CApplicationSettings::ReadSetting("Layout\\TreeWidth"), QString("120"));  // seen at once
    EXPECT_EQ(CApplicationSettings::SettingsFileWrites(), start);
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_EQ(CApplicationSettings::SettingsFileWrites(), start + 1);
  EXPECT_EQ(ReadFile(m_user),
            "[Layout]\r\nTreeWidth=120\r\nTreeVisible=0\r\nSelectedNode=\"Scan Data\"\r\nDocked=\"left\"\r\n");
  // Writing a value as it stands changes nothing and replaces nothing.
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Layout\\TreeWidth", 120));
  EXPECT_EQ(CApplicationSettings::SettingsFileWrites(), start + 1);
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Layout\\TreeWidth", 130));
  EXPECT_EQ(CApplicationSettings::SettingsFileWrites(), start + 2);
}

// A copied default never overwrites a value another program has written meanwhile.
TEST_F(ApplicationSettingsTest, ACopiedDefaultGivesWayToAnotherProgramsValue) {
  WriteSystem("[Preferences]\nCommPort=\"/dev/ttyS0\"\n");
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyS0");
  QDir().mkpath(QFileInfo(m_user).absolutePath());
  ASSERT_TRUE(platform::WriteFileAtomically(m_user.toStdString(), "[Preferences]\r\nCommPort=\"/dev/ttyACM0\"\r\n"));
  ASSERT_TRUE(CApplicationSettings::WriteSetting("Preferences\\NewWindow", 1));
  EXPECT_EQ(UserRaw("Preferences", "CommPort"), "\"/dev/ttyACM0\"");
  EXPECT_EQ(CApplicationSettings::ReadSetting("Preferences\\CommPort", ""), "/dev/ttyACM0");
}

TEST_F(ApplicationSettingsTest, TemporaryFilesHaveUniqueNames) {
  const QString first = CApplicationSettings::GetTemporaryFileName();
  const QString second = CApplicationSettings::GetTemporaryFileName();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_NE(first, second);
  for (const QString& name : {first, second}) {
    const QFileInfo info(name);
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.absolutePath(), QFileInfo(m_dir.filePath("tmp")).absoluteFilePath());
  }
}

// Files written at run time never go into the installation, writable or not: it may be shared by several users or
// be removed and put elsewhere.
TEST_F(ApplicationSettingsTest, RunTimeFilesGoToTheStateFolderNeverIntoTheInstallation) {
  QFile blocker(m_dir.filePath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_TRUE(QDir().mkpath(m_dir.filePath("home")));
  for (const char* home : {"home", "blocked"}) {
    WriteSystem(QByteArray("ApplicationHome=\"") + m_dir.filePath(home).toUtf8() + "\"\n");
    for (const char* name : {"logs", "temp", "config"}) {
      EXPECT_EQ(CApplicationSettings::GetWritableFolder(name), m_dir.filePath("state/imvara/") + name) << home;
      EXPECT_TRUE(QFileInfo(m_dir.filePath("state/imvara/") + name).isDir()) << name;
    }
  }
  EXPECT_TRUE(QDir(m_dir.filePath("home")).isEmpty());
}

TEST_F(ApplicationSettingsTest, ASourceTreeIsNoInstallationAndStaysClean) {
  // A clone: its data folder beside ".git", writable, yet nothing is written into it.
  ASSERT_TRUE(QDir().mkpath(m_dir.filePath("clone/.git")));
  ASSERT_TRUE(QDir().mkpath(m_dir.filePath("clone/data")));
  WriteSystem(QByteArray("ApplicationHome=\"") + m_dir.filePath("clone/data").toUtf8() + "\"\n");
  for (const char* name : {"config", "temp", "logs"}) {
    EXPECT_EQ(CApplicationSettings::GetWritableFolder(name), m_dir.filePath("state/imvara/") + name);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("clone/data/") + name)) << name;
  }
  // This build's own source tree, whether a clone or not.
  const QString source = qEnvironmentVariable("IMVARA_SOURCE_DIR");
  if (source.isEmpty()) GTEST_SKIP() << "run through ctest";
  WriteSystem(QByteArray("ApplicationHome=\"") + QFile::encodeName(source + "/data") + "\"\n");
  EXPECT_EQ(CApplicationSettings::GetWritableFolder("temp"), m_dir.filePath("state/imvara/temp"));
}

TEST_F(ApplicationSettingsTest, InstalledDefaultsAreThoseTheProgramExpects) {
  unsetenv("IMVARA_SYSTEM_SETTINGS");
  const QString source = qEnvironmentVariable("IMVARA_SOURCE_DIR");
  if (source.isEmpty()) GTEST_SKIP() << "run through ctest";
  setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(source + "/data/settings.ini"), 1);
  const struct {
    const char* path;
    const char* value;
  } defaults[] = {
      {"Preferences\\CommPort", "/dev/ttyS0"},
      {"Preferences\\AutoDetectDevice", "1"},
      {"Preferences\\NewWindow", "0"},
      {"Preferences\\PromptBeforeImageUpdate", "0"},
      {"LayoutSettings\\Common\\SelectedNode", "Scan Data"},
      {"LayoutSettings\\Common\\TreeVisible", "1"},
      {"LayoutSettings\\Common\\TreeDockStyle", "2"},
      {"LayoutSettings\\Common\\TreeWidth", "100"},
      {"LayoutSettings\\Common\\PortSettingsVisible", "0"},
      {"LayoutSettings\\Common\\PortSettingsDockStyle", "2"},
      {"LayoutSettings\\Common\\PortSettingsWidth", "100"},
      {"LayoutSettings\\ScanData\\ScanDataWindowVisible", "1"},
      {"LayoutSettings\\ScanData\\CommandWindowVisible", "1"},
      {"ScanData\\ShipImage", "0"},
      {"ScanData\\ShipImageProperties", "0"},
      {"Configure\\EORCharacter", "0D"},
      {"Imaging\\ImageDelayActive", "0"},
      {"Imaging\\ImageDelaymsecs", "0"},
  };
  for (const auto& d : defaults) {
    EXPECT_EQ(CApplicationSettings::ReadSetting(d.path, true), QString(d.value)) << d.path;
  }
  EXPECT_EQ(CApplicationSettings::ReadSetting("ApplicationHome"), QDir::cleanPath(source + "/data"));
}

}  // namespace
