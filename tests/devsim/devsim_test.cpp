/*
 * Runs the simulated device against a real slave port and checks both what the program reads and
 * what the device logs. Most tests share a fixture whose device runs at 9600,N,8,1 and answers
 * PING with PONG; they add rules, faults or policies, send a request and compare the reply.
 * Because the device works on its own thread, sending waits until the log shows the bytes before
 * the test goes on. Where silence is expected, the test listens for a short fixed window instead.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "tests/devsim/device_simulator.h"
#include "tests/devsim/test_slave_port.h"

using namespace std::chrono_literals;
using devsim::ByteLog;
using devsim::Bytes;
using devsim::DeviceSimulator;
using devsim::Fault;
using devsim::LineSettings;
using devsim::Match;
using devsim::Reply;
using devsim::Rule;
using devsim::ToBytes;
using ReadEnd = TestSlavePort::ReadEnd;

namespace {

constexpr auto kAnswerWait = 2000ms;  // upper bound only; answers come at once
// Spent in full wherever no answer is expected, so it adds directly to the run time.
constexpr auto kSilenceWindow = 100ms;

std::string Str(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class DevsimTest : public ::testing::Test {
 protected:
  DevsimTest() { sim.Rules().Add(Rule::Exact("PING").Answer("PONG")); }

  // Writes a request and waits until the device has taken it in, understood or as noise.
  void Send(TestSlavePort& port, std::string_view request) {
    // Counts both logs because the same bytes land in one or the other depending on the line
    // settings. After "QRYab" the count is 5, so sending "c." waits for 7. The log must not be
    // cleared during the wait, or the count falls back. Returning only once the bytes are taken in
    // lets a test change the settings next without affecting them. A failed ASSERT leaves only
    // this helper, not the test.
    auto heard = [&] { return sim.Log().Received().size() + sim.Log().Noise().size(); };
    const std::size_t before = heard();
    ASSERT_TRUE(port.Write(request));
    ASSERT_TRUE(sim.WaitUntil([&] { return heard() >= before + request.size(); }, kAnswerWait)) << sim.Log().Dump();
  }

  DeviceSimulator sim{LineSettings{9600, 'N', 8, 1}};
};

TEST_F(DevsimTest, AnswersOnlyWhenTheProgramUsesTheDeviceLineSettings) {
  struct Row {
    unsigned baud;
    int stopBits;
    bool answered;
  };
  // Covers a rate above, a rate below and a different stop bit count. The last row repeats the
  // first to show that the device understands the program again after noise.
  const Row rows[] = {
      {9600, 1, true}, {19200, 1, false}, {4800, 1, false}, {9600, 2, false}, {9600, 1, true},
  };
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(i));
    // Cleared before Send takes its starting count, so the comparisons below see this row's bytes
    // alone.
    sim.Log().Clear();
    ASSERT_TRUE(port.Configure(row.baud, 'N', 8, row.stopBits));
    Send(port, "PING");
    const std::string answer = port.Read(4, row.answered ? kAnswerWait : kSilenceWindow);
    EXPECT_EQ(answer, row.answered ? "PONG" : "");
    EXPECT_EQ(Str(sim.Log().Received()), row.answered ? "PING" : "");
    EXPECT_EQ(Str(sim.Log().Noise()), row.answered ? "" : "PING");
  }
}

// Linux termios has no speed constant for 28800, so the rate has to be set and read back as a
// number. Rounding to a neighbouring constant on either side would fail here.
TEST_F(DevsimTest, RateWithoutSpeedConstantIsSeenExactly) {
  sim.SetLine(LineSettings{28800, 'N', 8, 2});
  TestSlavePort port(sim.SlavePath(), 28800, 'N', 8, 2);
  ASSERT_TRUE(port.IsOpen());
  ASSERT_TRUE(sim.ProgramLine().has_value());
  EXPECT_EQ(sim.ProgramLine()->ToString(), "28800,N,8,2");
  Send(port, "PING");
  EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");

  // 38400 is the neighbouring standard rate; the device must not take it for 28800.
  ASSERT_TRUE(port.Configure(38400, 'N', 8, 2));
  Send(port, "PING");
  EXPECT_EQ(port.Read(4, kSilenceWindow), "");
}

TEST_F(DevsimTest, RulesFrameRequestsAndAnswerThem) {
  // The request reaches the handler with its terminator: "QRYabc." without its first three bytes
  // is "abc.", which gives "ANSabc.".
  sim.Rules().Add(Rule::PrefixUntil("QRY", '.').Handle([](const Bytes& request, DeviceSimulator&) {
    // Echo the request's argument back, as a query reply would.
    return std::vector<Reply>{{ToBytes("ANS" + std::string(request.begin() + 3, request.end()))}};
  }));
  sim.Rules().Add(Rule::Exact("ONCE").Answer("first").Times(1));
  sim.Rules().Add(Rule::Matching([](devsim::ByteView pending) {
                    return pending[0] == 0x05 ? Match::Request(1) : Match::None();
                  }).Answer(Bytes{0x06}));
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());

  Send(port, "QRYab");  // incomplete: the device waits for the terminator
  EXPECT_EQ(port.Read(1, kSilenceWindow), "");
  Send(port, "c.");
  EXPECT_EQ(port.Read(7, kAnswerWait), "ANSabc.");

  Send(port, "PINGPING\x05");  // back to back requests are framed one by one
  EXPECT_EQ(port.Read(9, kAnswerWait), "PONGPONG\x06");

  Send(port, "ONCE");
  EXPECT_EQ(port.Read(5, kAnswerWait), "first");
  Send(port, "ONCE");  // retired: now unmatched, dropped
  // Had the rule answered a second time, the read below would get "firs" instead of "PONG".
  Send(port, "PING");
  EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");
  // Bytes dropped as unmatched still count as received, so the second ONCE is in the log.
  EXPECT_EQ(Str(sim.Log().Received()), "QRYabc.PINGPING\x05ONCEONCEPING");
}

TEST_F(DevsimTest, UnmatchedInputFollowsThePolicy) {
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());

  // Dropping byte by byte resynchronises on the next request.
  Send(port, "xxPING");
  EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");

  sim.SetUnmatchedPolicy({devsim::UnmatchedPolicy::Kind::Answer, Bytes{0x15}});
  Send(port, "HUH?");
  EXPECT_EQ(port.Read(1, kAnswerWait), "\x15");

  // An unfinished request is dropped after the partial timeout, so the next one is understood.
  sim.SetPartialTimeout(30ms);
  Send(port, "PI");
  // The wait matters: if "PI" were still held, the device would see "PIPING", which no rule takes,
  // and the Answer policy set above would send 0x15 instead of PONG.
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.Log().HasNote("incomplete request dropped"); }, kAnswerWait));
  Send(port, "PING");
  EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");
}

TEST_F(DevsimTest, FaultsShapeTheNextAnswers) {
  // The 1 is the index of the status byte in the answer, here 0x06. The PING rule names none,
  // which is why WrongStatus leaves PONG as it is.
  sim.Rules().Add(Rule::Exact("STAT").Answer(ToBytes("S\x06."), 1));
  struct Row {
    const char* name;
    std::vector<Fault> faults;
    const char* request;
    std::string expected;
  };
  // Several faults armed together act on one answer in the order of arming: DropByte(0) makes
  // "ONG" of PONG and CutAfter(2) then leaves "ON"; the other way round it would be "O".
  // CorruptByte(0, 0x20) turns 'P' (0x50) into 'p' (0x70).
  const Row rows[] = {
      {"silence", {Fault::Silence()}, "PING", ""},
      {"drop", {Fault::DropByte(1)}, "PING", "PNG"},
      {"corrupt", {Fault::CorruptByte(0, 0x20)}, "PING", "pONG"},
      {"cut", {Fault::CutAfter(2)}, "PING", "PO"},
      {"wrong status", {Fault::WrongStatus(0x15)}, "STAT", "S\x15."},
      {"wrong status without one", {Fault::WrongStatus(0x15)}, "PING", "PONG"},
      {"drop, then cut what goes out", {Fault::DropByte(0), Fault::CutAfter(2)}, "PING", "ON"},
  };
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const Fault& fault : row.faults) sim.Faults().Arm(fault);
    Send(port, row.request);
    // Asks for at least one byte, since a read of zero bytes could not notice an answer that
    // should have been swallowed.
    EXPECT_EQ(
        port.Read(std::max<std::size_t>(row.expected.size(), 1), row.expected.empty() ? kSilenceWindow : kAnswerWait),
        row.expected);
    // A fault is used up even when the answer gave it nothing to change, as in the row without a
    // status byte.
    EXPECT_FALSE(sim.Faults().Armed());
    // The fault struck once; the next answer is whole again (and no stray byte came before it).
    Send(port, "PING");
    EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");
  }

  // Skipped answers pass; a lasting fault stays armed.
  sim.Faults().Arm(Fault::CutAfter(1).Skip(1).Always());
  Send(port, "PING");
  Send(port, "PING");
  Send(port, "PING");
  EXPECT_EQ(port.Read(6, kAnswerWait), "PONGPP");
  EXPECT_TRUE(sim.Faults().Armed());
}

TEST_F(DevsimTest, TrickleSpacesTheBytesOfAnAnswer) {
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  sim.Faults().Arm(Fault::Trickle(20ms));
  Send(port, "PING");
  EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");
  // The device logs a byte just after writing it, so the program may hold the last byte before the log does.
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.Log().Sent().size() == 4; }, kAnswerWait)) << sim.Log().Dump();

  std::vector<std::chrono::steady_clock::time_point> sent;
  for (const ByteLog::Entry& e : sim.Log().Entries()) {
    if (e.kind == ByteLog::Kind::Sent) {
      EXPECT_EQ(e.bytes.size(), 1u);
      sent.push_back(e.time);
    }
  }
  ASSERT_EQ(sent.size(), 4u);
  // Only a lower limit is checked, as a busy machine can stretch the gaps. Four bytes have three
  // gaps, so the answer takes at least 60 ms.
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 20ms);
}

TEST(DevsimHangUp, HangUpInTheMiddleOfAnAnswerIsSeenByTheProgram) {
  // The bytes sent before the hang-up still reach the program; then the line is gone.
  for (const std::size_t sentFirst : {2u, 0u}) {
    SCOPED_TRACE(sentFirst);
    // A new device for each round, because a hang-up cannot be undone. Its default line settings
    // have to match the 9600 of the port below, or PING would be noise.
    DeviceSimulator sim;
    sim.Rules().Add(Rule::Exact("PING").Answer("PONG"));
    TestSlavePort port(sim.SlavePath(), 9600);
    ASSERT_TRUE(port.IsOpen());
    sim.Faults().Arm(Fault::HangUpAfter(sentFirst));
    ASSERT_TRUE(port.Write("PING"));
    ReadEnd end;
    // Asks for all four bytes although fewer come, so the read can end only by hang-up or timeout,
    // and `end` tells which.
    EXPECT_EQ(port.Read(4, kAnswerWait, &end), std::string("PONG").substr(0, sentFirst));
    EXPECT_EQ(end, ReadEnd::HangUp);
    EXPECT_TRUE(sim.IsHungUp());
    EXPECT_FALSE(sim.ProgramLine().has_value());
    EXPECT_TRUE(sim.Log().HasNote("hang-up"));

    pollfd p{port.Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    // Cleared so that EIO can only come from this write, which the kernel refuses on a slave whose
    // master is closed.
    errno = 0;
    EXPECT_EQ(write(port.Fd(), "x", 1), -1);
    EXPECT_EQ(errno, EIO);
  }
}

TEST_F(DevsimTest, HangUpOnRequest) {
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  sim.HangUp();
  // HangUp() only leaves a request; the device thread closes the master later.
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.IsHungUp(); }, kAnswerWait));
  ReadEnd end;
  EXPECT_EQ(port.Read(1, kAnswerWait, &end), "");
  EXPECT_EQ(end, ReadEnd::HangUp);
}

TEST_F(DevsimTest, UnsolicitedBytesArriveAndAreGarbledAtOtherSettings) {
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  sim.Push(ToBytes("0123456789012\r\n"));
  EXPECT_EQ(port.Read(15, kAnswerWait), "0123456789012\r\n");

  ASSERT_TRUE(port.Configure(115200));
  sim.Push(ToBytes("ABC"));
  const std::string garbled = port.Read(3, kAnswerWait);
  EXPECT_EQ(garbled.size(), 3u);
  // Wrong settings change the bytes but not their number, so each position must differ from what
  // was pushed.
  for (std::size_t i = 0; i < garbled.size(); ++i) EXPECT_NE(garbled[i], "ABC"[i]);
}

TEST_F(DevsimTest, ANoiseAnswerGoesBackGarbledOnlyForNoise) {
  sim.SetNoiseAnswer({0x15});
  TestSlavePort port(sim.SlavePath(), 19200);
  ASSERT_TRUE(port.IsOpen());
  Send(port, "PING");
  const std::string answer = port.Read(1, kAnswerWait);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_NE(answer[0], '\x15');
  // The four bytes of PING count as one noise, so nothing may follow the first answer.
  EXPECT_EQ(port.Read(1, kSilenceWindow), "");  // one answer per noise heard

  ASSERT_TRUE(port.Configure(9600));
  Send(port, "PING");
  EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");
}

TEST_F(DevsimTest, LogKeepsTheDialogueInOrder) {
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  Send(port, "PING");
  ASSERT_EQ(port.Read(4, kAnswerWait), "PONG");
  ASSERT_TRUE(port.Configure(19200));
  Send(port, "PING");

  const auto entries = sim.Log().Entries();
  // Relies on each transfer being logged as one entry: PING taken in, PONG sent, and the second
  // PING as noise, which gets no answer.
  ASSERT_EQ(entries.size(), 3u) << sim.Log().Dump();
  EXPECT_EQ(entries[0].kind, ByteLog::Kind::Received);
  EXPECT_EQ(entries[1].kind, ByteLog::Kind::Sent);
  EXPECT_EQ(entries[2].kind, ByteLog::Kind::Noise);
  EXPECT_EQ(entries[2].text, "program at 19200,N,8,1, device at 9600,N,8,1");
  EXPECT_LE(entries[0].time, entries[1].time);
  EXPECT_LE(entries[1].time, entries[2].time);
  // Looks at the whole log, so the first PING satisfies it at once although the last one was
  // noise.
  EXPECT_TRUE(sim.WaitForReceived(ToBytes("PING"), kAnswerWait));
}

// A program that closes the port and opens it again finds the device still there.
TEST_F(DevsimTest, SurvivesTheProgramClosingAndReopeningThePort) {
  {
    // The block closes this port before the next one opens. On Linux, reading the master fails
    // with EIO while nothing holds the slave open, and the device must not take that for the end
    // of the line.
    TestSlavePort port(sim.SlavePath(), 9600);
    ASSERT_TRUE(port.IsOpen());
    Send(port, "PING");
    EXPECT_EQ(port.Read(4, kAnswerWait), "PONG");
  }
  TestSlavePort again(sim.SlavePath(), 9600);
  ASSERT_TRUE(again.IsOpen());
  Send(again, "PING");
  EXPECT_EQ(again.Read(4, kAnswerWait), "PONG");
}

// A personality answers what no rule takes; rules override it.
class LineEcho : public devsim::Personality {
 public:
  std::string Name() const override { return "line echo"; }
  // Takes one line per call, up to and including the first '\r', and leaves the rest to be looked
  // at again. For "hello\r" the '\r' is at index 5, so 6 bytes are taken and echoed.
  Match OnBytes(devsim::ByteView pending, std::vector<Reply>& replies, DeviceSimulator&) override {
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (pending[i] == '\r') {
        replies.push_back({Bytes(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i) + 1)});
        return Match::Request(i + 1);
      }
    }
    // No line end yet: the bytes stay held until more arrive.
    return Match::Wait();
  }
};

TEST_F(DevsimTest, PersonalityTakesWhatNoRuleTakes) {
  sim.SetPersonality(std::make_shared<LineEcho>());
  TestSlavePort port(sim.SlavePath(), 9600);
  ASSERT_TRUE(port.IsOpen());
  // The echo takes 6 bytes, then the rule gets PING before the personality does. Left to the echo,
  // PING would wait for a '\r' that never comes and the read would stop after 6 of its 10 bytes.
  Send(port, "hello\rPING");
  EXPECT_EQ(port.Read(10, kAnswerWait), "hello\rPONG");
}

}  // namespace
