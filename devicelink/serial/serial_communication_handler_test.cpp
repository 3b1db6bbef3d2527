/*
 * Drives the handler against one end of a pseudo terminal while the test plays the device at the
 * other end. Where the pty cannot show a state, such as a stuck output queue or a modem line, fake
 * port operations go into the handler's port before it is opened. The abort flag and the pump hook
 * live outside the handler, so the fixture resets them around each test. Time checks take the wait
 * itself as lower bound and a figure far below the long limit as upper bound, which keeps a slow
 * machine from failing them.
 */
#include "devicelink/serial/serial_communication_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "devicelink/serial/fake_port_operations.h"
#include "devicelink/serial/pty_pair.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"

namespace {

using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds, so 9.9 ms counts as 9 and a lower bound of 10 needs the full 10
// ms.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Goes by size and not by the terminator, so a zero byte inside the data would show up in a
// comparison.
std::string Text(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pty.Valid());
    ClearAbortFlag();
  }
  // A hook may refer to locals of the test body, and a failed ASSERT can leave the body before it
  // removes the hook itself.
  void TearDown() override {
    SetPumpHook({});
    ClearAbortFlag();
  }

  void OpenPort(const char* settings = "115200,N,8,1") {
    TSTRING mode((m_pty.SlavePath() + ":" + settings).c_str());
    ASSERT_EQ(m_handler.Open(&mode, true, false, false, false), 1);
  }

  // Declared before the handler, so the handler is destroyed first, while the pty still exists.
  PtyPair m_pty;
  CSerialCommunicationHandler m_handler;
};

// What every operation answers while the port is closed.
TEST_F(HandlerTest, ClosedPortResults) {
  // Calls go through the base class, the way the rest of the program reaches a handler.
  CCommunicationHandler& h = m_handler;
  TSTRING text("abc");
  unsigned char bytes[8];
  char16_t name[32];
  int count = 0;
  int rates[9];
  struct Row {
    int slot;
    std::function<int()> call;
    int expected;
  };
  // The lambdas run in the loop below, in table order, and capture by reference: the name stored
  // by slot 15 and the rates filled by slot 34 are checked after it. Failed getters give -1; the
  // parity getter returns a char, so the cast makes its -1 read 0xFF whether char is signed or
  // not.
  const Row rows[] = {
      {2,
       [&] {
         TSTRING bad("no colon here");
         return h.Open(&bad, true, false, false, false);
       },
       0},
      {2, [&] { return h.Open(nullptr, true, false, false, false); }, 0},
      {3, [&] { return h.IsOpen(); }, 0},
      {4, [&] { return h.Close(); }, 1},
      {5, [&] { return static_cast<int>(h.Read(bytes, 8, 5)); }, 0},
      {6, [&] { return h.ReadString(&text, 8, 5); }, 0},
      {7, [&] { return static_cast<int>(h.ReadAvailable(bytes, 8)); }, 0},
      {8, [&] { return h.Write(&text, 0, 3, true); }, 0},
      {9, [&] { return h.WriteString(&text); }, 0},
      {10, [&] { return h.GetOutputQueueCount(); }, 0},
      {11, [&] { return h.WaitAndPurgeInput(0); }, 0},
      {12, [&] { return h.Flush(); }, 0},
      {14, [&] { return h.IsPortAvailable(u"/nonexistent/ttyX"); }, 0},
      {15, [&] { return h.SetPortName(u"/nonexistent/ttyX"); }, 0},
      {17, [&] { return h.SetBaudRate(9600); }, 0},
      {18, [&] { return h.GetBaudRate(); }, -1},
      {19, [&] { return h.SetDataBits(8); }, 0},
      {20, [&] { return h.GetDataBits(); }, -1},
      {21, [&] { return h.SetParity('N'); }, 0},
      {22, [&] { return static_cast<unsigned char>(h.GetParity()); }, 0xFF},
      {23, [&] { return h.SetStopBits(1); }, 0},
      {24, [&] { return h.GetStopBits(); }, -1},
      {25, [&] { return h.GetHandle(); }, -1},
      {30, [&] { return h.GetEnumeratedPortName(name, 32, 9999); }, 0},
      {31, [&] { return h.GetEnumeratedDeviceName(name, 32, -1); }, 0},
      {32, [&] { return h.GetMaximumBaudRate(u"/dev/ttyS0"); }, 115200},
      {33, [&] { return h.GetBaudRateCount(u"/dev/ttyS0"); }, 9},
      {34, [&] { return h.GetBaudRates(u"/dev/ttyS0", &count, rates, 9); }, 1},
      {35, [&] { return h.SaveFramingAndSet8N1(); }, 0},
      {36, [&] { return h.RestoreFraming(); }, 0},
      {37, [&] { return h.SetRTS(3); }, -1},
      {38, [&] { return h.GetCTSFlowControl(); }, -1},
      {39, [&] { return h.OnPortArrival("/dev/ttyUSB0"); }, 0},
      {40, [&] { return h.OnPortRemoval("/dev/ttyUSB0"); }, 0},
      {41, [&] { return h.OnDeviceNodesChanged(); }, 0},
      {42, [&] { return h.OnPortRemovePending("/dev/ttyUSB0"); }, 0},
      {43, [&] { return h.TimeoutExpired(); }, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(row.call(), row.expected) << "slot " << row.slot;
  EXPECT_EQ(h.GetLastOpenResult(), SERCOMM_CANNOT_OPEN) << "a mode string without a colon";

  const int expectedRates[] = {921600, 460800, 230400, 115200, 57600, 38400, 28800, 19200, 9600};
  EXPECT_EQ(count, 9);
  EXPECT_TRUE(std::equal(std::begin(rates), std::end(rates), std::begin(expectedRates)));

  // Slots that work without a port: mode strings, the stored name, timers, port lists.
  std::unique_ptr<TSTRING> mode(h.BuildModeString(28800, 'E', 7, 2, u"/dev/ttyUSB1"));
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->buffer, "/dev/ttyUSB1:28800,E,7,2");
  std::unique_ptr<TSTRING> port(h.GetPortName());
  ASSERT_NE(port, nullptr);
  EXPECT_STREQ(port->buffer, "/nonexistent/ttyX") << "SetPortName stores the name even when it is unavailable";
  // A null port falls back to the stored name, here the one left behind by the refused
  // SetPortName.
  mode.reset(h.BuildModeString(9600, 'N', 8, 1, nullptr));
  EXPECT_STREQ(mode->buffer, "/nonexistent/ttyX:9600,N,8,1");
  h.StartTimer();
  // Whole seconds may tick over between the two calls, so 1 is as good as 0.
  EXPECT_LE(h.GetElapsedSeconds(), 1);
  h.Sleep(1);
}

TEST_F(HandlerTest, ReadStringReturnsWhenCompleteOrAfterTheTimeLimit) {
  OpenPort();
  TSTRING out(4u, true);

  // Silent port: 1 with nothing, after about the time limit.
  auto start = Clock::now();
  EXPECT_EQ(m_handler.ReadString(&out, 80, 10), 1);
  EXPECT_GE(MsSince(start), 10);
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(out.GetCapacity(), 80u) << "grown to exactly the count";
  const char fixed[] = "const";
  // The view holds 5 characters and only 3 are asked for, so the refusal cannot come from a lack
  // of room.
  TSTRING readOnly(TSTRING::ReadOnlyView{}, fixed, 5);
  EXPECT_EQ(m_handler.ReadString(&readOnly, 3, 10), 0) << "a read-only string cannot take data";

  // Fewer bytes than asked: they come back after the time limit.
  ASSERT_TRUE(m_pty.WriteAll("12345"));
  // With all 5 bytes queued before the read starts, the time measured is the wait for the 75 that
  // never come.
  ASSERT_TRUE(PtyPair::WaitUntilQueued(m_handler.GetHandle(), 5));
  start = Clock::now();
  EXPECT_EQ(m_handler.ReadString(&out, 80, 30), 1);
  EXPECT_GE(MsSince(start), 30);
  EXPECT_EQ(Text(out), "12345");
  EXPECT_EQ(out.buffer[out.size], 0);

  // The full count returns at once, long before a long limit.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    m_pty.WriteAll(std::string(80, 'z'));
  });
  start = Clock::now();
  EXPECT_EQ(m_handler.ReadString(&out, 80, 20000), 1);
  EXPECT_LT(MsSince(start), 10000);
  device.join();
  EXPECT_EQ(Text(out), std::string(80, 'z'));
}

TEST_F(HandlerTest, AbortFlagStopsReadsUntilCleared) {
  OpenPort();
  TSTRING out;

  // Set from another thread (the user-interface thread's Escape) while a long read waits.
  std::thread escape([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetAbortFlag();
  });
  auto start = Clock::now();
  // An abort is no failure: the result stays 1, as after a timeout, and the caller has to look at
  // the size.
  EXPECT_EQ(m_handler.ReadString(&out, 10, 20000), 1);
  EXPECT_LT(MsSince(start), 10000);
  escape.join();

  // While set, every read ends after its first slice; the pump hook is what sets it in the application.
  start = Clock::now();
  EXPECT_EQ(m_handler.ReadString(&out, 10, 20000), 1);
  EXPECT_LT(MsSince(start), 10000);

  ClearAbortFlag();
  int pumped = 0;
  SetPumpHook([&] {
    // The third call sets the flag; a count of exactly 3 shows that the read checks the flag after
    // pumping and before it pumps again.
    if (++pumped == 3) SetAbortFlag();
  });
  start = Clock::now();
  EXPECT_EQ(m_handler.ReadString(&out, 10, 20000), 1);
  EXPECT_EQ(pumped, 3) << "the pump runs between slices";
  EXPECT_LT(MsSince(start), 10000);

  // Cleared: data flows again.
  SetPumpHook({});
  ClearAbortFlag();
  ASSERT_TRUE(m_pty.WriteAll("after"));
  EXPECT_EQ(m_handler.ReadString(&out, 5, 5000), 1);
  EXPECT_EQ(Text(out), "after");
}

TEST_F(HandlerTest, HangUpEndsAReadAtOnce) {
  OpenPort();
  TSTRING out;
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_pty.CloseMaster();
  });
  const auto start = Clock::now();
  // A hang-up also gives 1 with an empty string, so the result alone does not tell it from a
  // silent device.
  EXPECT_EQ(m_handler.ReadString(&out, 10, 20000), 1);
  EXPECT_LT(MsSince(start), 10000);
  device.join();
  EXPECT_EQ(out.size, 0u);
}

TEST_F(HandlerTest, WriteChecksTheRangeAndReachesTheDevice) {
  OpenPort();
  TSTRING data("0123456789");
  EXPECT_EQ(m_handler.Write(&data, 2, 3, false), 1);
  EXPECT_EQ(m_pty.ReadCount(3), "234");
  EXPECT_EQ(m_handler.WriteString(&data), 1);
  EXPECT_EQ(m_pty.ReadCount(10), "0123456789");

  struct Row {
    int offset;
    int length;
  };
  // The data has 10 characters: 8 + 3 ends at 11, and offset 11 lies past the end even with length
  // 0. The sum of the last pair does not fit in an int, so the range check must not simply add the
  // two.
  const Row refused[] = {{-1, 2}, {0, -1}, {8, 3}, {11, 0}, {INT32_MAX, INT32_MAX}};
  for (const auto& row : refused) {
    EXPECT_EQ(m_handler.Write(&data, row.offset, row.length, false), 0) << row.offset << "+" << row.length;
  }
  EXPECT_EQ(m_handler.Write(nullptr, 0, 0, false), 0);
  EXPECT_EQ(m_pty.ReadSome(20), "") << "nothing of a refused range went out";

  // Raw reads note activity for the inactivity timeout.
  m_handler.SetInactivityTimeoutMs(20);
  // Sleeping 30 ms passes the 20 ms limit, so the first check finds it expired; the one-byte read
  // counts as activity and starts the time again for the second check.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(m_handler.TimeoutExpired(), 1);
  ASSERT_TRUE(m_pty.WriteAll("x"));
  unsigned char byte = 0;
  EXPECT_EQ(m_handler.Read(&byte, 1, 1000), 1u);
  EXPECT_EQ(m_handler.TimeoutExpired(), 0);
}

TEST_F(HandlerTest, WaitUntilSentIsBoundedAndHonoursAbort) {
  // Only the queue length and the modem lines are made up here; written bytes still reach the pty,
  // where the last check reads them.
  FakePortState fake;
  m_handler.Port().SetPortOperations(std::make_unique<FakePortOperations>(&fake));
  OpenPort();
  m_handler.SetDrainLimit(0, 60000, 5);  // a draining queue never meets the limit, however slow the machine
  TSTRING data("abc");

  // 4 bytes leave per query, so 9 cannot be gone at the first poll and the write has to keep
  // asking.
  fake.outputQueue = 9;
  fake.drainPerQuery = 4;
  EXPECT_EQ(m_handler.Write(&data, 0, 3, true), 1) << "waits until the queue is empty";
  EXPECT_EQ(fake.outputQueue, 0);

  // Stuck, as with flow control held off: the limit is per byte written plus a constant, 3 x 15 + 10 ms.
  m_handler.SetDrainLimit(15, 10, 5);
  fake.drainPerQuery = 0;
  fake.outputQueue = 5;
  auto start = Clock::now();
  // The bytes were accepted, yet the result is 0 because the queue did not empty in time.
  EXPECT_EQ(m_handler.Write(&data, 0, 3, true), 0);
  EXPECT_GE(MsSince(start), 55);

  m_handler.SetDrainLimit(0, 60000, 5);
  std::thread escape([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetAbortFlag();
  });
  start = Clock::now();
  // The queue is still stuck and the limit is now 60 s, so a return within 30 s can only come from
  // the abort flag.
  EXPECT_EQ(m_handler.Write(&data, 0, 3, true), 0);
  EXPECT_LT(MsSince(start), 30000);
  escape.join();
  // All three writes reached the device, including the two that answered 0. With waitUntilSent a 0
  // does not mean that nothing went out, so sending again could double the data.
  EXPECT_EQ(m_pty.ReadCount(9), "abcabcabc");
}

TEST_F(HandlerTest, FramingSaveAndRestoreAndModemLines) {
  FakePortState fake;
  m_handler.Port().SetPortOperations(std::make_unique<FakePortOperations>(&fake));
  // 7E2 differs from 8N1 in every field, so each getter shows both the switch and the restore.
  OpenPort("9600,E,7,2");
  EXPECT_EQ(m_handler.SaveFramingAndSet8N1(), 1);
  EXPECT_EQ(m_handler.GetDataBits(), 8);
  EXPECT_EQ(m_handler.GetParity(), 'N');
  EXPECT_EQ(m_handler.GetStopBits(), 1);
  EXPECT_EQ(m_handler.RestoreFraming(), 1);
  EXPECT_EQ(m_handler.GetDataBits(), 7);
  EXPECT_EQ(m_handler.GetParity(), 'E');
  EXPECT_EQ(m_handler.GetStopBits(), 2);

  // Success echoes the function number; an unsupported one gives -1, as a closed port does.
  EXPECT_EQ(m_handler.SetRTS(4), 4);
  EXPECT_FALSE(fake.rts);
  EXPECT_EQ(m_handler.SetRTS(5), -1);
  fake.cts = 1;
  EXPECT_EQ(m_handler.GetCTSFlowControl(), 2);
  fake.outputQueue = 3;
  EXPECT_EQ(m_handler.GetOutputQueueCount(), 3);
  EXPECT_EQ(m_handler.OnPortRemovePending(m_pty.SlavePath().c_str()), 1);
  EXPECT_EQ(m_handler.GetOutputQueueCount(), 0) << "aborted";
  // Removal closes the port and the arrival of the same name opens it again, so the order matters:
  // in the closed-port table, where no port had been open, an arrival answers 0.
  EXPECT_EQ(m_handler.OnPortRemoval(m_pty.SlavePath().c_str()), 1);
  EXPECT_EQ(m_handler.IsOpen(), 0);
  EXPECT_EQ(m_handler.OnPortArrival(m_pty.SlavePath().c_str()), 1);
  EXPECT_EQ(m_handler.IsOpen(), 1);
}

}  // namespace
