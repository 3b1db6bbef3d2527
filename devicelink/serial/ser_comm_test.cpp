/*
 * Drives a serial port object against a pseudo-terminal: the test plays the device on the master
 * side while the port under test opens the slave path. A result is checked twice where possible,
 * through the port's own getters and through what arrives or can be read back at the master. What
 * a pseudo-terminal cannot show, such as modem lines, data bits and a stuck output queue, comes
 * from a fake operations object that has to be installed before the port is opened. Timing tests
 * start a second thread as device or reader, then compare elapsed time with limits far enough
 * apart to tolerate a slow machine. Enumeration and mode-string building need no terminal and run
 * on plain port objects.
 */
#include "devicelink/serial/ser_comm.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "devicelink/serial/fake_port_operations.h"
#include "devicelink/serial/pty_pair.h"
#include "devicelink/serial/termios2_linux.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 29.9 ms counts as 29. A check for at least 30 therefore passes only
// once 30 full milliseconds have gone by on a clock that does not follow changes of the system
// time.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// On Linux the master of a pseudo-terminal reports the settings of its slave, so this shows what
// the port really applied, independent of the port's getters. If the call fails, the test records
// it and goes on with an all-zero structure.
termios MasterSettings(const PtyPair& pty) {
  termios tio{};
  EXPECT_EQ(tcgetattr(pty.Master(), &tio), 0);
  return tio;
}

// Gives a test a fresh terminal pair and a closed port. Members are destroyed in reverse order, so
// the port goes before the pair it is connected to; keep m_pty declared first.
class SerCommTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so the tests need not check the
  // pair again.
  void SetUp() override { ASSERT_TRUE(m_pty.Valid()); }

  // Joins path and settings with a colon, for example "/dev/pts/5" and "9600,N,8,1" to
  // "/dev/pts/5:9600,N,8,1".
  std::string Mode(const char* settings) const { return m_pty.SlavePath() + ":" + settings; }

  PtyPair m_pty;
  CSerComm m_port;
};

TEST_F(SerCommTest, EveryListedBaudRateReachesTheLine) {
  int count = 0;
  int rates[9] = {};
  // The array has exactly the nine places the list needs; a smaller capacity is refused, as the
  // mode-string test at the end shows.
  ASSERT_TRUE(CSerComm::GetBaudRates(nullptr, &count, rates, 9));
  ASSERT_EQ(count, 9);
  for (int baud : rates) {
    const std::string mode = Mode((std::to_string(baud) + ",N,8,1").c_str());
    // The port is not closed between rounds, so from the second rate on this also covers opening a
    // path the same object already holds.
    ASSERT_EQ(m_port.Open(mode, true, false, false, false), SERCOMM_OK) << baud;
    EXPECT_EQ(GetArbitraryBaudRate(m_pty.Master()), baud) << "read back from the master";
    EXPECT_EQ(m_port.GetBaudRate(), baud);
  }
  // Changing the rate alone, also to and from a rate without a B constant.
  EXPECT_TRUE(m_port.SetBaudRate(28800));
  EXPECT_EQ(GetArbitraryBaudRate(m_pty.Master()), 28800);
  EXPECT_TRUE(m_port.SetBaudRate(115200));
  // cfgetospeed wants an address, and the address of a temporary cannot be taken directly. The
  // cast to a const reference makes it possible, and the temporary lives until the end of this
  // statement.
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(MasterSettings(m_pty))), B115200);
  // Zero is no usable rate; in termios, B0 means hanging up the line.
  EXPECT_FALSE(m_port.SetBaudRate(0));
}

// A pseudo-terminal keeps 8 data bits and no parity enable whatever is asked, so those two come from the settings
// the port asked for (recorded by the fake); odd/mark/space, stop bits and raw mode are read back from the master.
TEST_F(SerCommTest, FramingReachesTheLineInRawMode) {
  FakePortState fake;
  // Installed before the first open so that the settings of all the opens below pass through the
  // fake and are recorded.
  m_port.SetPortOperations(std::make_unique<FakePortOperations>(&fake));
  // One mode string with what it must turn into. Mark parity is PARENB with PARODD and CMSPAR,
  // space parity the same without PARODD. The parity letter is the one the getter returns, so "s"
  // in the settings must come back as 'S'.
  struct Row {
    const char* settings;
    tcflag_t parityFlags;
    tcflag_t size;
    bool twoStop;
    char parity;
    int dataBits;
  };
  const Row rows[] = {
      {"9600,N,8,1", 0, CS8, false, 'N', 8},
      {"9600,O,7,1", PARENB | PARODD, CS7, false, 'O', 7},
      {"9600,E,6,2", PARENB, CS6, true, 'E', 6},
      {"9600,M,5,1", PARENB | PARODD | CMSPAR, CS5, false, 'M', 5},
      {"9600,s,8,2", PARENB | CMSPAR, CS8, true, 'S', 8},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_EQ(m_port.Open(Mode(rows[i].settings), true, false, false, false), SERCOMM_OK) << "row " << i;
    const termios line = MasterSettings(m_pty);
    // PARENB is masked out on both sides because the terminal drops it; for the row with O this
    // compares PARODD with PARODD.
    EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), rows[i].parityFlags & (PARODD | CMSPAR)) << "row " << i;
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, rows[i].twoStop) << "row " << i;
    // With these flags clear, input is not collected into lines, echoed, or turned into signals;
    // the next two checks cover output processing, software flow control and CR translation.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u) << "row " << i;
    EXPECT_EQ(line.c_oflag & OPOST, 0u) << "row " << i;
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u) << "row " << i;
    // A reference to the fake's record, so it shows the attributes of the open just made in this
    // round.
    const termios& asked = fake.attributes;
    EXPECT_EQ(asked.c_cflag & (PARENB | PARODD | CMSPAR), rows[i].parityFlags) << "row " << i;
    EXPECT_EQ(asked.c_cflag & CSIZE, rows[i].size) << "row " << i;
    EXPECT_EQ(m_port.GetParity(), rows[i].parity) << "row " << i;
    EXPECT_EQ(m_port.GetDataBits(), rows[i].dataBits) << "row " << i;
    EXPECT_EQ(m_port.GetStopBits(), rows[i].twoStop ? 2 : 1) << "row " << i;
  }

  // Single settings on the open port.
  EXPECT_TRUE(m_port.SetParity('m'));
  // The braces give the expected value the same unsigned type as the masked flags, so both sides
  // compare without a sign mismatch.
  EXPECT_EQ(MasterSettings(m_pty).c_cflag & (PARODD | CMSPAR), tcflag_t{PARODD | CMSPAR});
  EXPECT_EQ(m_port.GetParity(), 'M');
  // A refused letter must leave the earlier setting in force, which is why the getter is asked
  // again afterwards.
  EXPECT_FALSE(m_port.SetParity('x'));
  EXPECT_EQ(m_port.GetParity(), 'M');
  EXPECT_TRUE(m_port.SetDataBits(7));
  EXPECT_EQ(m_port.GetDataBits(), 7);
  // The accepted range is 5 to 8, as used in the table above; 0 and 9 lie outside it.
  EXPECT_FALSE(m_port.SetDataBits(0));
  EXPECT_FALSE(m_port.SetDataBits(9));
  EXPECT_TRUE(m_port.SetStopBits(1));
  EXPECT_EQ(MasterSettings(m_pty).c_cflag & CSTOPB, 0u);
  // The flag was clear after the call with 1 and is set after 2, so the change comes from this
  // call and not from a row of the table.
  EXPECT_TRUE(m_port.SetStopBits(2));
  EXPECT_EQ(MasterSettings(m_pty).c_cflag & CSTOPB, tcflag_t{CSTOPB});
  EXPECT_FALSE(m_port.SetStopBits(3));
}

TEST_F(SerCommTest, OpenResultsAndClosedPort) {
  // There is a blank where the colon should stand between path and settings. The expected result
  // is that of a port that cannot be opened, not that of a bad mode.
  EXPECT_EQ(m_port.Open("/dev/ttyS0 9600,N,8,1", true, false, false, false), SERCOMM_CANNOT_OPEN);
  // A zero rate has a result of its own, distinct from the unknown parity letter on the next line.
  EXPECT_EQ(m_port.Open(Mode("0,N,8,1"), true, false, false, false), SERCOMM_ZERO_BAUD);
  EXPECT_EQ(m_port.Open(Mode("9600,Q,8,1"), true, false, false, false), SERCOMM_BAD_MODE);
  EXPECT_EQ(m_port.Open("/nonexistent/tty:9600,N,8,1", true, false, false, false), SERCOMM_CANNOT_OPEN);
  // A plain file is not a port.
  EXPECT_EQ(m_port.Open("/proc/self/status:9600,N,8,1", true, false, false, false), SERCOMM_STATE_UNREADABLE);
  // Checked after all five failures, so a failed open must not leave the port half open.
  EXPECT_FALSE(m_port.IsOpen());
  EXPECT_STREQ(CSerComm::ResultText(SERCOMM_IN_USE),
               "Comm port unavailable, please ensure no other devices (i.e. printers) are using it");

  std::string mode;
  // From here on the port is closed: transfers report 0 bytes, actions fail, and the numeric
  // getters return -1.
  EXPECT_FALSE(m_port.GetModeString(&mode));
  char buffer[4];
  EXPECT_EQ(m_port.Read(buffer, 4, 5), 0u);
  EXPECT_EQ(m_port.Write("x", 1), 0u);
  EXPECT_EQ(m_port.WaitAndPurgeInput(0), 0);
  EXPECT_EQ(m_port.Flush(), 0);
  EXPECT_EQ(m_port.GetBaudRate(), -1);
  // The getter returns a char, so its error value is the byte 0xFF, the char form of the -1 the
  // other getters use.
  EXPECT_EQ(m_port.GetParity(), static_cast<char>(0xFF));
  EXPECT_FALSE(m_port.SetParity('N'));
  EXPECT_EQ(m_port.GetHandle(), -1);

  // A malformed mode string leaves an open port alone.
  ASSERT_EQ(m_port.Open(Mode("19200,N,8,1"), true, false, false, false), SERCOMM_OK);
  // The stop-bits field is missing. The object holds an open port at this point, and the checks
  // below prove that its path and rate are unchanged.
  EXPECT_EQ(m_port.Open(Mode("19200,N,8"), true, false, false, false), SERCOMM_BAD_MODE);
  ASSERT_TRUE(m_port.GetModeString(&mode));
  EXPECT_EQ(mode, Mode("19200,N,8,1"));
  EXPECT_EQ(m_port.GetBaudRate(), 19200);
}

TEST_F(SerCommTest, TimedReads) {
  ASSERT_EQ(m_port.Open(Mode("115200,N,8,1"), true, false, false, false), SERCOMM_OK);
  char buffer[16] = {};

  // Silent port: nothing, after the time limit.
  auto start = Clock::now();
  // Asks for 10 bytes with a limit of 30 ms. Without data the result is 0, and the call must not
  // come back early.
  EXPECT_EQ(m_port.Read(buffer, 10, 30), 0u);
  EXPECT_GE(MsSince(start), 30);

  // Partial data: what came, after the time limit.
  ASSERT_TRUE(m_pty.WriteAll("abc"));
  // Waits until the three bytes have reached the slave side, so the 30 ms measured below are spent
  // on the seven missing bytes and not on the delivery of the first three.
  ASSERT_TRUE(PtyPair::WaitUntilQueued(m_port.GetHandle(), 3));
  start = Clock::now();
  EXPECT_EQ(m_port.Read(buffer, 10, 30), 3u);
  EXPECT_GE(MsSince(start), 30);
  EXPECT_EQ(std::string(buffer, 3), "abc");

  // Full count arriving in pieces: returns as soon as it is complete, long before the limit.
  std::thread device([&] {
    m_pty.WriteAll("12345");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_pty.WriteAll("67890");
  });
  start = Clock::now();
  EXPECT_EQ(m_port.Read(buffer, 10, 10000), 10u);
  // Half the limit leaves room for a slow machine and still proves that the read did not run to
  // its 10000 ms.
  EXPECT_LT(MsSince(start), 5000);
  device.join();
  EXPECT_EQ(std::string(buffer, 10), "1234567890");

  // ReadAvailable takes only what fits.
  ASSERT_TRUE(m_pty.WriteAll("ABCDEFGH"));
  ASSERT_TRUE(PtyPair::WaitUntilQueued(m_port.GetHandle(), 8));
  // Five of the eight queued bytes fit. The other three must stay queued for the next call, and
  // the call after that finds nothing and returns 0 without a time limit to wait for.
  EXPECT_EQ(m_port.ReadAvailable(buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), "ABCDE");
  EXPECT_EQ(m_port.ReadAvailable(buffer, sizeof buffer), 3u);
  EXPECT_EQ(m_port.ReadAvailable(buffer, sizeof buffer), 0u);
}

TEST_F(SerCommTest, WriteReachesTheDeviceAndPurgeDiscardsInput) {
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  // The length is given because the third byte is zero; built from the pointer alone, the string
  // would end after two bytes. CR, LF and the other control bytes are the ones a terminal not in
  // raw mode could alter.
  const std::string binary("\x16\xfe\0\r\n\x1b", 6);
  EXPECT_EQ(m_port.WriteText(binary), 6u);
  EXPECT_EQ(m_port.WriteByte('!'), 1u);
  // Six bytes of the string and the single '!' make seven.
  EXPECT_EQ(m_pty.ReadCount(7), binary + "!") << "raw mode: no CR/LF translation";

  ASSERT_TRUE(m_pty.WriteAll("stale reply"));
  // Makes sure all 11 bytes are queued before the purge; bytes still on their way could arrive
  // after it and fail the read below.
  ASSERT_TRUE(PtyPair::WaitUntilQueued(m_port.GetHandle(), 11));
  EXPECT_EQ(m_port.WaitAndPurgeInput(10), 1);
  char buffer[16];
  // Ten milliseconds without a byte show that the purge emptied the queue.
  EXPECT_EQ(m_port.Read(buffer, sizeof buffer, 10), 0u);
}

// The worker reads while the user-interface thread writes, purges and finally closes the port.
TEST_F(SerCommTest, WritesAndCloseDoNotWaitForAPendingRead) {
  // The opened port is shared by two threads below: the worker sits in a long read while this
  // thread uses the same object.
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  std::atomic<bool> readDone{false};
  std::thread worker([&] {
    char buffer[8];
    // Nothing is sent to the port in this test, so the read can end only by its 20000 ms limit or
    // by the close.
    m_port.Read(buffer, sizeof buffer, 20000);
    readDone = true;
  });
  // Gives the worker time to enter the read before the other calls start.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto start = Clock::now();
  EXPECT_EQ(m_port.WriteText("cmd"), 3u);
  EXPECT_EQ(m_port.WaitAndPurgeInput(0), 1);
  EXPECT_EQ(m_port.GetBaudRate(), 9600);
  // The bound is half the read's limit. Had one of the calls waited for the read to finish, about
  // 20000 ms would have passed.
  EXPECT_LT(MsSince(start), 10000);
  EXPECT_FALSE(readDone) << "the read is still waiting";
  EXPECT_EQ(m_pty.ReadCount(3), "cmd");

  start = Clock::now();
  // Called while the worker is still inside the read, so closing has to wake it.
  m_port.Close();
  EXPECT_LT(MsSince(start), 10000) << "closing ends the pending read";
  // The worker sets its flag before it ends, so after the join the next check does not depend on
  // timing.
  worker.join();
  EXPECT_TRUE(readDone);
  EXPECT_FALSE(m_port.IsOpen());
}

TEST_F(SerCommTest, HangUpIsSeenAsRemoval) {
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  // Closing the master hangs up the slave, which is how an unplugged device looks to the port.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_pty.CloseMaster();
  });
  char buffer[8];
  const auto start = Clock::now();
  EXPECT_EQ(m_port.Read(buffer, sizeof buffer, 10000), 0u);
  EXPECT_LT(MsSince(start), 5000) << "the hang-up ends the wait";
  device.join();
  EXPECT_TRUE(m_port.IsRemoved());
  // The stopped state is what callers with their own wait loops ask for, so a removal has to show
  // up there too.
  EXPECT_TRUE(m_port.IsStopped());

  // A write that sends nothing closes the port; the device is gone, so the one reopen fails.
  EXPECT_EQ(m_port.Write("x", 1), 0u);
  EXPECT_FALSE(m_port.IsOpen());
}

// WaitEvent waits in poll() for received bytes (and, where the driver reports modem lines, a change of CTS); a
// failure returns 0 and leaves its text for the application.
TEST_F(SerCommTest, WaitEventReportsReceivedBytesAndCtsChangesAndExplainsFailures) {
  // Before the first failure there is no text; the wait on the closed port then has to leave one.
  EXPECT_EQ(m_port.ShowLastError(), "");
  EXPECT_EQ(m_port.WaitEvent(SERCOMM_EVENT_RECEIVED, 10), 0u) << "closed";
  EXPECT_NE(m_port.ShowLastError(), "");

  FakePortState fake;
  // The fake supplies the modem lines for the CTS step, which a pseudo-terminal does not have.
  m_port.SetPortOperations(std::make_unique<FakePortOperations>(&fake));
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  auto start = Clock::now();
  // Running out of time also returns 0, like a failure, so the elapsed time is checked to tell
  // that the wait really took place.
  EXPECT_EQ(m_port.WaitEvent(SERCOMM_EVENT_RECEIVED, 30), 0u) << "nothing within the limit";
  EXPECT_GE(MsSince(start), 30);

  // Bytes end a wait without limit and stay there to be read.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_pty.WriteAll("x");
  });
  // An event set of 0 keeps the set already chosen, which after an open is received bytes. Leaving
  // out the second argument means no time limit.
  EXPECT_EQ(m_port.WaitEvent(0), SERCOMM_EVENT_RECEIVED) << "received bytes are watched from the open on";
  device.join();
  char byte = 0;
  // Shows that the wait did not consume the byte, and clears the queue for the steps that follow.
  EXPECT_EQ(m_port.Read(&byte, 1, 100), 1u);

  // A change of CTS, once asked for.
  device = std::thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fake.lines = TIOCM_CTS;
  });
  EXPECT_EQ(m_port.WaitEvent(SERCOMM_EVENT_CTS_CHANGED, 10000), SERCOMM_EVENT_CTS_CHANGED);
  device.join();

  // Closing the port ends a wait without limit; so does a hang-up.
  device = std::thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_port.Close();
  });
  // No limit is given, so if closing did not wake the wait, the test would hang here instead of
  // failing.
  EXPECT_EQ(m_port.WaitEvent(SERCOMM_EVENT_RECEIVED), 0u);
  device.join();
  EXPECT_NE(m_port.ShowLastError(), "");
  // The object can be used again after a close; the hang-up step needs an open port.
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  device = std::thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_pty.CloseMaster();
  });
  start = Clock::now();
  EXPECT_EQ(m_port.WaitEvent(SERCOMM_EVENT_RECEIVED), 0u);
  EXPECT_LT(MsSince(start), 5000);
  device.join();
  EXPECT_TRUE(m_port.IsRemoved());
  // The text left behind is the system's own for EIO, the error that belongs to a terminal that
  // was hung up.
  EXPECT_EQ(m_port.ShowLastError(), std::system_category().message(EIO));
}

TEST_F(SerCommTest, WriteThatSendsNothingReopensThePort) {
  const std::string mode = Mode("9600,N,8,1");
  ASSERT_EQ(m_port.Open(mode, true, false, false, false), SERCOMM_OK);
  // Keeps a blocked write down to a short wait, so filling the buffer does not slow the test.
  m_port.SetWriteTimeouts(0, 20);
  // Nobody reads the master: its buffer fills until a write sends nothing.
  const std::string block(4096, 'x');
  // Bounds the loop: the thousandth successful block fails the test, after about 4 MB accepted
  // with nobody reading, instead of looping on.
  int writes = 0;
  while (m_port.WriteText(block) > 0) ASSERT_LT(++writes, 1000);
  std::string reopened;
  // A closed port gives no mode string, so success here proves the reopen, and the comparison
  // below that it used the same path and settings.
  ASSERT_TRUE(m_port.GetModeString(&reopened)) << "reopened after the failed write";
  EXPECT_EQ(reopened, mode);

  // Once the device reads again, writes go through.
  while (!m_pty.ReadSome(200).empty()) {
  }
  // The loop above emptied the master of the old x bytes, so the two bytes read next can only be
  // the new ones.
  EXPECT_EQ(m_port.WriteText("ok"), 2u);
  EXPECT_EQ(m_pty.ReadCount(2), "ok");
}

// Output held off (the line's flow stopped) makes every write send nothing: the first such write reopens the
// port, a second one in a row leaves it closed, and a write that went out in between allows a reopen again.
TEST_F(SerCommTest, SecondWriteInARowThatSendsNothingLeavesThePortClosed) {
  const std::string mode = Mode("9600,N,8,1");
  ASSERT_EQ(m_port.Open(mode, true, false, false, false), SERCOMM_OK);
  m_port.SetWriteTimeouts(0, 20);
  // Stops or restarts output on the slave. The handle is asked for at each call because a reopen
  // may have changed it. The assertion inside returns from the lambda, not from the test.
  auto holdOutput = [&](bool hold) { ASSERT_EQ(tcflow(m_port.GetHandle(), hold ? TCOOFF : TCOON), 0); };

  holdOutput(true);
  // First write without effect: it reports 0 bytes and the port is reopened once.
  EXPECT_EQ(m_port.WriteByte('a'), 0u);
  ASSERT_TRUE(m_port.IsOpen()) << "reopened once";
  std::string reopened;
  ASSERT_TRUE(m_port.GetModeString(&reopened));
  EXPECT_EQ(reopened, mode);

  // A write that goes out clears the retry.
  holdOutput(false);
  // This write gets through, so the next failure counts again as the first in a row.
  EXPECT_EQ(m_port.WriteByte('b'), 1u);
  EXPECT_EQ(m_pty.ReadCount(1), "b");
  holdOutput(true);
  EXPECT_EQ(m_port.WriteByte('c'), 0u);
  ASSERT_TRUE(m_port.IsOpen()) << "reopened again after a write that went out";

  // Follows the failure of 'c' with no successful write between them, so this is the second in a
  // row and the port stays closed.
  EXPECT_EQ(m_port.WriteByte('d'), 0u) << "the reopened port's output is still held";
  EXPECT_FALSE(m_port.IsOpen()) << "no second reopen in a row";
  // On a closed port the write returns 0 and does not try another open.
  EXPECT_EQ(m_port.WriteByte('e'), 0u);
  // The master has only ever received 'b', which was read above; 'a', 'c' and 'd' must not turn up
  // late.
  EXPECT_EQ(m_pty.ReadSome(50), "") << "nothing of the held writes went out";
}

TEST_F(SerCommTest, ExclusiveUseAndProbingLeaveAnOpenPortAlone) {
  const std::u16string path16 = m_pty.SlavePath16();
  // Nothing holds the path yet, so the probe must say yes; this is the baseline for the refusals
  // below.
  EXPECT_TRUE(m_port.IsPortAvailable(path16.c_str()));
  EXPECT_FALSE(m_port.IsOpen()) << "probing opens nothing for good";

  ASSERT_EQ(m_port.Open(Mode("38400,E,7,1"), true, false, false, false), SERCOMM_OK);
  // The rival lives in the same process, so the lock has to work between two objects and not just
  // between two programs.
  CSerComm other;
  EXPECT_EQ(other.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_IN_USE);
  EXPECT_FALSE(other.IsPortAvailable(path16.c_str()));
  EXPECT_FALSE(m_port.IsPortAvailable(path16.c_str())) << "our own open port is in use";

  // Still open, still configured, still working.
  ASSERT_TRUE(m_port.IsOpen());
  // A rate other than the rival's 9600 shows that the refused open and the probes did not
  // reconfigure the line.
  EXPECT_EQ(m_port.GetBaudRate(), 38400);
  EXPECT_EQ(m_port.WriteText("ping"), 4u);
  EXPECT_EQ(m_pty.ReadCount(4), "ping");

  m_port.Close();
  EXPECT_TRUE(other.IsPortAvailable(path16.c_str()));
  // The euro sign is no part of a possible port name, so the probe must refuse the text.
  const std::u16string wide = u"/dev/tty\u20ac";
  EXPECT_FALSE(other.IsPortAvailable(wide.c_str()));
}

// Whether a program that takes no flock and has no privilege may open the path now (a child that drops root).
bool PlainProgramCanOpen(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    // Root may open a terminal in spite of exclusive mode, so the test would prove nothing without
    // giving up that privilege.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    // O_NOCTTY keeps the terminal from becoming the child's controlling one, and O_NONBLOCK keeps
    // the open from waiting for a carrier.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // _exit skips the exit handlers and stream buffers inherited from the test program, which
    // would otherwise run or print twice.
    _exit(fd >= 0 ? 0 : (errno == EBUSY ? 1 : 3));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit code has a meaning only if the child ended normally and not by a signal.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "the child could not open the path for another reason";
  return WEXITSTATUS(status) == 0;
}

TEST_F(SerCommTest, TerminalIsExclusiveWhileOpen) {
  // Lets the unprivileged child past the file permissions, so a refusal can come only from
  // exclusive use.
  ASSERT_EQ(chmod(m_pty.SlavePath().c_str(), 0666), 0);
  // Success before the open shows that the later refusal is the port's doing.
  EXPECT_TRUE(PlainProgramCanOpen(m_pty.SlavePath()));
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  EXPECT_FALSE(PlainProgramCanOpen(m_pty.SlavePath()));
  m_port.Close();
  EXPECT_TRUE(PlainProgramCanOpen(m_pty.SlavePath())) << "released on close";
}

TEST_F(SerCommTest, OpeningAnotherPortReleasesTheFirst) {
  PtyPair second;
  ASSERT_TRUE(second.Valid());
  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  // The same object moves to another path without a close in between.
  ASSERT_EQ(m_port.Open(second.SlavePath() + ":9600,N,8,1", true, false, false, false), SERCOMM_OK);
  std::string name;
  m_port.GetPortName(&name);
  EXPECT_EQ(name, second.SlavePath());
  CSerComm other;
  // A second object gets the first path while the moved port is still open, which works only if
  // the lock on it was given up.
  EXPECT_EQ(other.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK) << "first port released";
  EXPECT_EQ(m_port.WriteText("2nd"), 3u);
  EXPECT_EQ(second.ReadCount(3), "2nd");
}

TEST_F(SerCommTest, HotPlugRemovesAndReopensTheNamedPort) {
  const std::string mode = Mode("57600,O,8,1");
  ASSERT_EQ(m_port.Open(mode, true, false, false, false), SERCOMM_OK);
  // Hot-plug messages may carry a display name with the path in brackets, so the match has to find
  // the path inside the text.
  const std::string friendly = "USB Serial Port (" + m_pty.SlavePath() + ")";

  // Messages about another device must return false and leave the port open.
  EXPECT_FALSE(m_port.OnPortRemovePending("USB Serial Port (/dev/ttyUSB9)"));
  EXPECT_FALSE(m_port.OnPortRemoval("/dev/ttyUSB9"));
  EXPECT_TRUE(m_port.IsOpen());

  // The pending removal ends a read already waiting, and every later transfer returns at once.
  std::thread worker([&] {
    char waiting[8];
    const auto start = Clock::now();
    EXPECT_EQ(m_port.Read(waiting, sizeof waiting, 20000), 0u);
    EXPECT_LT(MsSince(start), 10000);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(m_port.OnPortRemovePending(friendly.c_str()));
  worker.join();
  // These bytes are available, so the empty read that follows is due to the pending removal and
  // not to a silent line.
  ASSERT_TRUE(m_pty.WriteAll("late"));
  char buffer[8];
  EXPECT_EQ(m_port.Read(buffer, 4, 1000), 0u) << "a pending removal stops transfers";
  EXPECT_EQ(m_port.WriteText("x"), 0u);
  // An ordinary write that sends nothing leads to a reopen or a close; one stopped by a pending
  // removal must do neither.
  EXPECT_TRUE(m_port.IsOpen()) << "an aborted write does not close";

  EXPECT_TRUE(m_port.OnPortRemoval(friendly.c_str()));
  EXPECT_FALSE(m_port.IsOpen());
  EXPECT_FALSE(m_port.OnPortArrival("/dev/ttyUSB9"));

  // The port is held elsewhere when it comes back: the reopen waits for the next device-node change.
  auto holder = std::make_unique<CSerComm>();
  // Takes the path first, so the arrival below names the right port but the open fails.
  ASSERT_EQ(holder->Open(mode, true, false, false, false), SERCOMM_OK);
  EXPECT_FALSE(m_port.OnPortArrival(m_pty.SlavePath().c_str()));
  EXPECT_FALSE(m_port.IsOpen());
  // Destroying the holder frees the path; only then can the pending reopen succeed.
  holder.reset();
  EXPECT_TRUE(m_port.OnDeviceNodesChanged());
  std::string reopened;
  ASSERT_TRUE(m_port.GetModeString(&reopened));
  EXPECT_EQ(reopened, mode);
  EXPECT_EQ(m_port.GetBaudRate(), 57600);
  // The successful reopen used up the pending request, so a further change message does nothing.
  EXPECT_FALSE(m_port.OnDeviceNodesChanged()) << "nothing pending any more";
  EXPECT_EQ(m_port.WriteText("back"), 4u);

  // A rate found after the open (baud-rate detection) is the rate the port comes back at.
  ASSERT_TRUE(m_port.SetBaudRate(9600));
  ASSERT_TRUE(m_port.SetStopBits(2));
  EXPECT_TRUE(m_port.OnPortRemoval(m_pty.SlavePath().c_str()));
  EXPECT_TRUE(m_port.OnPortArrival(m_pty.SlavePath().c_str()));
  ASSERT_TRUE(m_port.GetModeString(&reopened));
  // The string is built from the settings in force at the removal: opened as 57600,O,8,1, then
  // changed to 9600 and two stop bits, it comes back as 9600,O,8,2.
  EXPECT_EQ(reopened, Mode("9600,O,8,2"));
  EXPECT_EQ(m_port.GetBaudRate(), 9600);
  EXPECT_EQ(m_port.GetStopBits(), 2);
}

// Hardware flow control chosen at the open survives a removal and the reopen that follows it.
TEST_F(SerCommTest, ReopenKeepsTheFlowControlOfTheOpen) {
  const std::string mode = Mode("9600,N,8,1");
  ASSERT_EQ(m_port.Open(mode, true, true, false, false), SERCOMM_OK);
  // Confirms that the flag was set by the open itself, so finding it after the return really tests
  // the reopen.
  ASSERT_NE(MasterSettings(m_pty).c_cflag & CRTSCTS, 0u);
  EXPECT_TRUE(m_port.OnPortRemoval(m_pty.SlavePath().c_str()));
  ASSERT_TRUE(m_port.OnPortArrival(m_pty.SlavePath().c_str()));
  EXPECT_NE(MasterSettings(m_pty).c_cflag & CRTSCTS, 0u);
  // In this getter's numbering 2 means that flow control is on and 1 that it is off.
  EXPECT_EQ(m_port.GetCTSFlowControl(), 2);

  // A later open without it turns it off, also for the next reopen.
  ASSERT_EQ(m_port.Open(mode, true, false, false, false), SERCOMM_OK);
  EXPECT_TRUE(m_port.OnPortRemoval(m_pty.SlavePath().c_str()));
  ASSERT_TRUE(m_port.OnPortArrival(m_pty.SlavePath().c_str()));
  EXPECT_EQ(MasterSettings(m_pty).c_cflag & CRTSCTS, 0u);
}

TEST_F(SerCommTest, ModemLinesOutputQueueAndFlowControlThroughTheFakePort) {
  FakePortState fake;
  m_port.SetPortOperations(std::make_unique<FakePortOperations>(&fake));
  // Function 3 raises RTS and 4 lowers it, as the checks below show; on a closed port both this
  // call and the CTS getter return -1.
  EXPECT_EQ(m_port.SetRTS(3), -1) << "closed";
  EXPECT_EQ(m_port.GetCTSFlowControl(), -1);

  ASSERT_EQ(m_port.Open(Mode("9600,N,8,1"), true, false, false, false), SERCOMM_OK);
  EXPECT_TRUE(fake.rts) << "RTS raised for the handshake";
  EXPECT_FALSE(fake.dtr) << "DTR stays low";

  // A snapshot of how often the lines were touched, to prove that the unknown function is refused
  // before the hardware is reached.
  const int calls = fake.lineCalls;
  EXPECT_EQ(m_port.SetRTS(5), -1);
  EXPECT_EQ(fake.lineCalls, calls) << "an unknown function touches nothing";
  EXPECT_EQ(m_port.SetRTS(4), 4);
  EXPECT_FALSE(fake.rts);
  EXPECT_EQ(m_port.SetRTS(3), 3);
  EXPECT_TRUE(fake.rts);
  // From now on the fake refuses line changes, so even a valid function has to report -1.
  fake.failLines = true;
  EXPECT_EQ(m_port.SetRTS(4), -1);

  // The three states of the fake map as 1 to 2, 0 to 1 and unknown to -1.
  fake.cts = 1;
  EXPECT_EQ(m_port.GetCTSFlowControl(), 2);
  fake.cts = 0;
  EXPECT_EQ(m_port.GetCTSFlowControl(), 1);
  fake.cts = -1;
  EXPECT_EQ(m_port.GetCTSFlowControl(), -1);

  fake.outputQueue = 7;
  EXPECT_EQ(m_port.GetOutputQueueCount(), 7);

  // Flush waits for the queue to empty, but not for ever.
  fake.drainPerQuery = 3;
  EXPECT_EQ(m_port.Flush(), 1);
  EXPECT_EQ(fake.outputQueue, 0);
  fake.drainPerQuery = 0;
  fake.outputQueue = 100;
  // The queue of 100 no longer shrinks, so the flush has to end by this limit: not before 30 ms,
  // and with 0.
  m_port.SetWriteTimeouts(0, 30);
  const auto start = Clock::now();
  EXPECT_EQ(m_port.Flush(), 0) << "a stuck output queue";
  EXPECT_GE(MsSince(start), 30);
}

TEST(SerCommEnumeration, SysfsPortsWithHardwareThenExtraPorts) {
  namespace fs = std::filesystem;
  // The process number keeps test programs running side by side out of each other's directories.
  const fs::path root = fs::temp_directory_path() / ("imvara_tty_" + std::to_string(getpid()));
  fs::remove_all(root);
  // Builds one entry like those under /sys/class/tty: a "device" directory when hardware stands
  // behind the port, and a "type" file for ports that report a UART type.
  auto makeTty = [&](const char* name, bool device, const char* uartType) {
    fs::create_directories(root / name);
    if (device) fs::create_directories(root / name / "device");
    if (uartType != nullptr) std::ofstream(root / name / "type") << uartType << "\n";
  };
  makeTty("ttyS10", true, "4");
  makeTty("ttyS2", true, "4");
  makeTty("ttyS3", true, "0");  // no UART behind it
  makeTty("ttyUSB0", true, nullptr);
  makeTty("ttyACM1", true, nullptr);
  makeTty("ttyAMA0", false, nullptr);  // no device: virtual
  makeTty("tty1", false, nullptr);
  // Has a device but is still missing from the expected list, so a device alone does not make an
  // entry a serial port.
  makeTty("ttyprintk", true, nullptr);

  // The list is split at colons. The empty entry between the double colon is skipped, and ttyUSB0,
  // already found in the directory, must not appear twice.
  setenv("IMVARA_EXTRA_PORTS", "/dev/pts/7::/dev/ttyUSB0:/dev/serial/by-id/usb-Scanner", 1);
  CSerComm port;
  port.SetSysClassTty(root.string());
  port.EnumeratePorts();
  // Variable and directory are removed before the first assertion, so a failure below leaves
  // nothing behind for other tests.
  unsetenv("IMVARA_EXTRA_PORTS");
  fs::remove_all(root);

  // ttyS2 stands before ttyS10 because the numbers are compared as numbers; as text, "ttyS10"
  // would come first. The extra ports follow in the order they were given.
  const std::u16string expected[] = {u"/dev/ttyS2",   u"/dev/ttyS10", u"/dev/ttyACM1",
                                     u"/dev/ttyUSB0", u"/dev/pts/7",  u"/dev/serial/by-id/usb-Scanner"};
  ASSERT_EQ(port.GetPortCount(), static_cast<int>(std::size(expected)));
  char16_t name[64];
  for (int i = 0; i < port.GetPortCount(); ++i) {
    ASSERT_TRUE(port.GetEnumeratedPortName(name, std::size(name), i)) << i;
    EXPECT_EQ(std::u16string(name), expected[i]) << i;
    ASSERT_TRUE(port.GetEnumeratedDeviceName(name, std::size(name), i)) << i;
    EXPECT_EQ(std::u16string(name), expected[i]) << i;
  }
  // Valid indexes run from 0 to the count less one, so the count itself and -1 are refused.
  EXPECT_FALSE(port.GetEnumeratedPortName(name, std::size(name), port.GetPortCount()));
  EXPECT_FALSE(port.GetEnumeratedPortName(name, std::size(name), -1));
  EXPECT_FALSE(port.GetEnumeratedPortName(name, 10, 0)) << "\"/dev/ttyS2\" and its zero need 11 units";
  EXPECT_TRUE(port.GetEnumeratedPortName(name, 11, 0));
}

TEST(SerCommModeString, BuildsFromPathOrStoredName) {
  CSerComm port;
  EXPECT_EQ(port.BuildModeString(9600, 'N', 8, 1, u"/dev/ttyUSB12"), "/dev/ttyUSB12:9600,N,8,1");
  // The name is stored although the port does not exist: the call reports false, and the next line
  // still builds its string from that name.
  EXPECT_FALSE(port.SetPortName(u"/nonexistent/ttyX"));
  EXPECT_EQ(port.BuildModeString(28800, 'E', 7, 2, nullptr), "/nonexistent/ttyX:28800,E,7,2");
  // A path that cannot be a port name never turns into the stored one.
  const std::string unusable = port.BuildModeString(9600, 'N', 8, 1, u"/dev/tty\u20ac");
  // The path part stays empty, so the failure shows at the open and does not silently reach the
  // port stored earlier.
  EXPECT_EQ(unusable, ":9600,N,8,1");
  EXPECT_EQ(port.Open(unusable, true, false, false, false), SERCOMM_BAD_MODE);
  int count = 0;
  int small[4];
  EXPECT_FALSE(CSerComm::GetBaudRates(nullptr, &count, small, 4)) << "too small for the list";
  // The count is filled in even when the array is too small, so a caller can ask for the size
  // first.
  EXPECT_EQ(count, 9);
}

}  // namespace
