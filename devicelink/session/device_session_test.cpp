// The command channels end to end against the simulated device: framing, reply loops, end rules, faults, queries,
// probe, reconnect, the sliding loop and opening from a framing text.
#include <gtest/gtest.h>

#include <vector>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/session/device_session_test_support.h"
#include "tests/devsim/rule.h"

using namespace device_session_test;
using devsim::Fault;

namespace {

std::shared_ptr<devsim::MenuDevice> Newer() {
  return std::make_shared<devsim::NewerImager>();
}

TEST(DeviceSessionMenu, RepliesEndAtTheirTerminatorWithTheStatusSorted) {
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  struct Row {
    const char* command;
    std::string reply;
  };
  const Row rows[] = {
      {"C39ENA0.", "C39ENA0" + ACK + "."},
      {"XYZXYZ1.", "XYZXYZ1" + ENQ + "."},      // no such command: a complete exchange
      {"232RXT999.", "232RXT999" + NAK + "."},  // out of range: a complete exchange
      {"MNUBEP0;C39ENA?;NOSUCH1!", "MNUBEP0" + ACK + ";C39ENA0" + ACK + ";NOSUCH1" + ENQ + "!"},
      {"TRGMOD$!", "TRGMOD0!"},  // the command form has no status byte
      {"\x16M\rC39ENA?.", "C39ENA0" + ACK + "."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    TSTRING reply;
    EXPECT_TRUE(b.session.SendMenuCommandWithResponse(row.command, &reply, false));
    EXPECT_EQ(Printable(Text(reply)), Printable(row.reply));
  }
  // A command that brings its own SYN "M" CR is framed with one only.
  EXPECT_EQ(Printable(b.Received(kMenu + "C39ENA?.")),
            Printable(kMenu + "C39ENA0." + kMenu + "XYZXYZ1." + kMenu + "232RXT999." + kMenu +
                      "MNUBEP0;C39ENA?;NOSUCH1!" + kMenu + "TRGMOD$!" + kMenu + "C39ENA?."));
}

// A base station that selects a table without confirming it gives the command back alone. That answer is whole
// once its terminator is in: the limits here are long, and an exchange that waited for a status byte would end only
// with them, and fail.
TEST(DeviceSessionMenu, ACommandGivenBackWithoutStatusEndsAtItsTerminator) {
  auto base = std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1"});
  base->SetTableSelectionAcknowledged(false);
  Bench b(base);
  ASSERT_TRUE(b.opened);
  b.session.SetResponseTimeout(30000);
  b.session.SetSlidingWindow(30000, 50);
  for (const bool sliding : {false, true}) {
    SCOPED_TRACE(sliding ? "sliding" : "reply loop");
    const char* command = sliding ? "CURTBL3." : "\x16M\rCURTBL2.";
    TSTRING reply;
    EXPECT_TRUE(sliding ? b.session.SendMenuCommandSliding(command, &reply)
                        : b.session.SendMenuCommandWithResponse(command, &reply, false));
    EXPECT_EQ(Printable(Text(reply)), sliding ? "CURTBL3." : "CURTBL2.");
  }
  // The device did select it, and the line holds nothing more.
  TSTRING table;
  EXPECT_TRUE(b.session.QueryMenu("CURTBL.", &table, false, true));
  EXPECT_EQ(Text(table), "3");
}

TEST(DeviceSessionMenu, LineFaultsEndTheExchangeRightly) {
  struct Row {
    const char* name;
    Fault fault;
    bool result;
    std::string reply;
    int timeoutMs;  // long enough for the bytes the device does send to be in before it ends
  };
  const Row rows[] = {
      {"reply split over many writes", Fault::Trickle(3ms), true, "C39ENA1" + ACK + ".", kAnswerTimeoutMs},
      {"wrong status", Fault::WrongStatus(0x15), true, "C39ENA1" + NAK + ".", kAnswerTimeoutMs},
      {"device silent mid-reply", Fault::CutAfter(5), false, "C39EN", 1500},
      {"status byte lost", Fault::DropByte(7), false, "C39ENA1.", 1500},
      {"no answer", Fault::Silence(), false, "", 400},
  };
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    b.session.SetResponseTimeout(row.timeoutMs);
    b.sim.Faults().Arm(row.fault);
    TSTRING reply;
    const auto start = Clock::now();
    EXPECT_EQ(b.session.SendMenuCommandWithResponse("C39ENA?.", &reply, false), row.result);
    const long long ms = MsSince(start);
    EXPECT_EQ(Printable(Text(reply)), Printable(row.reply));
    if (!row.result) {
      // The limit is counted in milliseconds: not at once, and not rounded up to whole seconds.
      EXPECT_GE(ms, row.timeoutMs);
      EXPECT_LT(ms, row.timeoutMs + 2600);
    }
  }
  // With stopAtFirstData the first byte ends the exchange.
  b.session.SetResponseTimeout(kAnswerTimeoutMs);
  b.sim.Faults().Arm(Fault::Trickle(300ms));
  TSTRING reply;
  EXPECT_TRUE(b.session.SendMenuCommandWithResponse("C39ENA?.", &reply, true));
  EXPECT_EQ(Text(reply), "C");
}

TEST(DeviceSessionMenu, ClosedPortAndCancelSendNothing) {
  // A status sink whose progress report cancels the running loop.
  struct Cancelling : TTRANSFER_STATUS {
    bool ReportProgress(int, int, bool) override { return false; }
    void CommandStarted() override { ++started; }
    void CommandFinished() override { ++finished; }
    int started = 0, finished = 0;
  } status;
  DeviceSessionLinks links;
  links.transferStatus = &status;
  Bench b(Newer(), links);
  ASSERT_TRUE(b.opened);
  b.session.SetResponseTimeout(5000);
  b.sim.Faults().Arm(Fault::Silence());
  const auto start = Clock::now();
  EXPECT_FALSE(b.session.SendMenuCommandWithResponse("C39ENA?.", nullptr, false));
  EXPECT_LT(MsSince(start), 2500);
  EXPECT_EQ(status.started, 1);
  EXPECT_EQ(status.finished, 1);
  EXPECT_EQ(status.GetNesting(), 0);

  // An Escape ends the wait as well, in both loops.
  Bench plain(Newer());
  ASSERT_TRUE(plain.opened);
  plain.session.SetResponseTimeout(5000);
  plain.session.SetSlidingWindow(5000, 50);
  plain.sim.Faults().Arm(Fault::Silence().ForAnswers(2));
  SetAbortFlag();
  const auto escaped = Clock::now();
  EXPECT_FALSE(plain.session.SendMenuCommandWithResponse("C39ENA?.", nullptr, false));
  EXPECT_FALSE(plain.session.SendMenuCommandSliding("C39ENA?.", nullptr));
  EXPECT_LT(MsSince(escaped), 4000);
  ClearAbortFlag();

  b.session.ClosePort();
  b.ClearLog();
  TSTRING reply("kept");
  EXPECT_FALSE(b.session.SendMenuCommandWithResponse("C39ENA?.", &reply, false));
  EXPECT_FALSE(b.session.SendNonMenuCommand("DEVICETYPE", ""));
  EXPECT_FALSE(b.session.SendRawCommand("abc", nullptr));
  EXPECT_FALSE(b.session.ProbeDevice());
  EXPECT_EQ(Text(reply), "kept");
  EXPECT_TRUE(b.sim.Log().Received().empty());
}

TEST(DeviceSessionMenu, AStrayByteBeforeTheReplyDoesNotShiftTheQueriedValue) {
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  b.sim.Rules().Add(devsim::Rule::Exact(kMenu + "C39ENA?.")
                        .Answer(std::string("\xff").append("C39ENA1").append(ACK).append("."))
                        .Times(1));
  TSTRING reply;
  EXPECT_TRUE(b.session.QueryMenu("C39ENA", &reply, false, true));
  EXPECT_EQ(Text(reply), "1");
}

TEST(DeviceSessionQuery, TagFormsAndStripping) {
  Bench b(std::make_shared<devsim::OlderImager>());
  ASSERT_TRUE(b.opened);
  struct Row {
    const char* tag;
    bool keepStatus;
    bool addQuestionMark;
    const char* sent;  // null: refused, nothing sent
    std::string value;
  };
  const Row rows[] = {
      {"C39ENA", false, true, "C39ENA?.", "1"},
      {"C39ENA.", true, true, "C39ENA?.", "1" + ACK},
      {"BEPVOL!", false, true, "BEPVOL?!", "3"},
      {"IMGMXX.", false, false, "IMGMXX.", "640"},  // the sensor size comes only to the bare tag
      {"NOSUCH.", true, true, "NOSUCH?.", ENQ},
      {"C39EN", false, true, nullptr, ""},
      {"C39ENA?", false, true, nullptr, ""},
      {"C39ENA..", false, true, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    b.ClearLog();
    TSTRING reply;
    EXPECT_EQ(b.session.QueryMenu(row.tag, &reply, row.keepStatus, row.addQuestionMark), row.sent != nullptr);
    if (row.sent != nullptr) {
      EXPECT_EQ(Printable(Text(reply)), Printable(row.value));
      EXPECT_EQ(Printable(b.Received(row.sent)), Printable(kMenu + row.sent));
    } else {
      EXPECT_TRUE(b.sim.Log().Received().empty());
    }
  }
  EXPECT_FALSE(b.session.QueryMenu(nullptr, nullptr, false, true));
}

TEST(DeviceSessionChannels, NonMenuAndThirdChannel) {
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  TSTRING reply;
  EXPECT_TRUE(b.session.SendNonMenuCommandWithResponse("DEVICETYPE", "", &reply));
  EXPECT_EQ(Printable(Text(reply)), Printable("APP,5\r"));
  EXPECT_EQ(Printable(b.Received("DEVICETYPE\r")), Printable("\x16N,DEVICETYPE\r"));

  b.ClearLog();
  EXPECT_TRUE(b.session.SendThirdChannelCommandWithResponse("SCRIPT?.", &reply));
  EXPECT_EQ(Printable(Text(reply)), Printable("SCRIPT1" + ACK + "."));
  EXPECT_TRUE(b.session.QueryThirdChannel("IQEPRO.", &reply, false));
  EXPECT_EQ(Text(reply), "1");
  EXPECT_FALSE(b.session.QueryThirdChannel("IQEPRO&", &reply, false));  // "&" ends no third-channel command
  EXPECT_EQ(Printable(b.Received("IQEPRO?.")), Printable(kThird + "SCRIPT?." + kThird + "IQEPRO?."));

  // Without a reply: framed and written, nothing read.
  b.ClearLog();
  EXPECT_TRUE(b.session.SendThirdChannelCommand("SCRIPT?."));
  EXPECT_TRUE(b.session.SendNonMenuCommand("RESET", "X"));
  EXPECT_EQ(Printable(b.Received("RESET\r")), Printable(kThird + "SCRIPT?." + "\x16NX,RESET\r"));

  // The older platform has no third channel: the exchange times out.
  Bench older(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(older.opened);
  older.session.SetResponseTimeout(300);
  EXPECT_FALSE(older.session.SendThirdChannelCommandWithResponse("IQEPRO?.", &reply));
}

TEST(DeviceSessionRaw, EscapesBecomeBytesAndABadEscapeSendsNothing) {
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  EXPECT_FALSE(b.session.SendRawCommand("\\x16M\\rC39ENA0.\\q1", nullptr));
  EXPECT_FALSE(b.session.SendRawCommand("ABC\\4", nullptr));
  EXPECT_TRUE(b.session.SendRawCommand("\\x16M\\0DC39\\\\ENA\\3F.", nullptr));
  // Only the good command reached the device, its escapes turned into bytes.
  EXPECT_EQ(Printable(b.Received("ENA?.")), Printable(kMenu + "C39\\ENA?."));
}

TEST(DeviceSessionProbe, AnswerMustBeAckNakAndTwoBytes) {
  for (auto make : std::vector<std::shared_ptr<devsim::MenuDevice> (*)()>{
           [] { return std::shared_ptr<devsim::MenuDevice>(std::make_shared<devsim::LinearScanner>()); },
           [] { return std::shared_ptr<devsim::MenuDevice>(std::make_shared<devsim::OlderImager>()); },
           [] { return std::shared_ptr<devsim::MenuDevice>(std::make_shared<devsim::NewerImager>()); },
           [] {
             return std::shared_ptr<devsim::MenuDevice>(
                 std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1"}));
           }}) {
    Bench b(make());
    SCOPED_TRACE(b.personality->Name());
    ASSERT_TRUE(b.opened);
    EXPECT_TRUE(b.session.ProbeDevice());
  }
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  struct Row {
    const char* name;
    Fault fault;
    int byteTimeoutMs;  // what the device sends is in before the wait for the next byte ends
  };
  const Row rows[] = {
      {"NAK first", Fault::WrongStatus(0x15), kProbeByteTimeoutMs},
      {"three bytes", Fault::CutAfter(3), 1000},
      {"silence", Fault::Silence(), 200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    b.session.SetByteTimeout(row.byteTimeoutMs);
    b.sim.Faults().Arm(row.fault);
    EXPECT_FALSE(b.session.ProbeDevice());
  }
  b.session.SetByteTimeout(kProbeByteTimeoutMs);
  EXPECT_TRUE(b.session.ProbeDevice());
  EXPECT_EQ(Printable(b.Received("\x16"
                                 "C\r"))
                .find(':'),
            std::string::npos);
}

TEST(DeviceSessionProbe, ReconnectTriesUntilTheDeviceAnswersAndStopsOnCancel) {
  struct Counting : TTRANSFER_STATUS {
    bool ReportProgress(int, int, bool) override { return ++reports < stopAt; }
    int reports = 0, stopAt = 1000;
  } status;
  DeviceSessionLinks links;
  links.transferStatus = &status;
  Bench b(Newer(), links);
  ASSERT_TRUE(b.opened);
  // Each silent probe costs the byte timeout, which still leaves the answered one time to come in.
  b.session.SetByteTimeout(1000);
  b.sim.Faults().Arm(Fault::Silence().ForAnswers(2));
  EXPECT_TRUE(b.session.Reconnect());
  EXPECT_EQ(status.reports, 3);

  b.session.SetByteTimeout(50);  // nothing answers from here on
  b.session.SetReconnectTries(2);
  b.sim.Faults().Arm(Fault::Silence().Always());
  status.reports = 0;
  EXPECT_FALSE(b.session.Reconnect());
  EXPECT_EQ(status.reports, 2);

  status.reports = 0;
  status.stopAt = 1;
  b.sim.Faults().Clear();
  EXPECT_FALSE(b.session.Reconnect());  // cancelled before the first probe
  EXPECT_EQ(status.GetNesting(), 0);
}

TEST(DeviceSessionSliding, LargeReplyHangUpAndClosedPort) {
  Bench b(Newer());
  ASSERT_TRUE(b.opened);
  b.session.SetSlidingWindow(20000, 50);
  TSTRING whole;
  ASSERT_TRUE(b.session.SendMenuCommandSliding("?.", &whole));
  EXPECT_GT(whole.size, 2000u);
  EXPECT_EQ(Printable(Text(whole).substr(whole.size - 2)), Printable(ACK + "."));

  // Silence: the window's length, counted from the write.
  b.session.SetSlidingWindow(300, 50);
  b.sim.Faults().Arm(Fault::Silence());
  auto start = Clock::now();
  EXPECT_FALSE(b.session.SendMenuCommandSliding("C39ENA?.", &whole));
  EXPECT_GE(MsSince(start), 300);

  // "@" is no terminator of this loop.
  b.sim.Rules().Add(devsim::Rule::Exact(kMenu + "C39ENA0@").Answer("C39ENA0" + ACK + "@").Times(1));
  EXPECT_FALSE(b.session.SendMenuCommandSliding("C39ENA0@", &whole));
  EXPECT_EQ(Printable(Text(whole)), Printable("C39ENA0" + ACK + "@"));

  // A hang-up in the middle of the answer ends the loop at once, far inside a long window.
  b.session.SetSlidingWindow(30000, 50);
  b.sim.Faults().Arm(Fault::HangUpAfter(500));
  start = Clock::now();
  EXPECT_FALSE(b.session.SendMenuCommandSliding("?.", &whole));
  EXPECT_LT(MsSince(start), 10000);
  EXPECT_LE(whole.size, 500u);
  EXPECT_FALSE(b.session.IsPortOpen());

  b.session.ClosePort();
  start = Clock::now();
  EXPECT_FALSE(b.session.SendMenuCommandSliding("?.", &whole));
  EXPECT_LT(MsSince(start), 10000);
}

// A group or whole-table question in command form is answered with every setting as a command; a value may hold
// the terminator ("4.01.016"). The answer is read whole by both reply loops, with or without status bytes, and
// nothing of it is left on the line for the received-data parser.
TEST(DeviceSessionCommandForm, GroupAnswersWithTerminatorsInsideValuesAreReadWhole) {
  for (const bool acknowledged : {false, true}) {
    for (const bool sliding : {false, true}) {
      SCOPED_TRACE(std::string(acknowledged ? "with ACK" : "without status") + (sliding ? ", sliding" : ""));
      auto device = std::make_shared<devsim::NewerImager>();
      devsim::SettingsStore& store = device->Unit().Store();
      ASSERT_TRUE(store.Write(*store.Find("PWRMSG"), "4.01.016"));
      device->SetCommandFormAcknowledged(acknowledged);
      Bench b(device);
      ASSERT_TRUE(b.opened);
      b.session.SetCommandFormQuiet(300);
      b.session.SetSlidingWindow(5000, 50);
      // Byte by byte, so the reader sees the answer end at each "." inside the value.
      b.sim.Faults().Arm(Fault::Trickle(std::chrono::milliseconds(3)));
      TSTRING reply;
      EXPECT_TRUE(sliding ? b.session.SendMenuCommandSliding("PWR$.", &reply)
                          : b.session.SendMenuCommandWithResponse("PWR$.", &reply, false));
      const std::string status = acknowledged ? ACK : "";
      EXPECT_EQ(Text(reply).substr(0, 6), "PWRSLP");
      const std::string tail = ";PWRMSG4.01.016" + status + ".";
      ASSERT_GE(reply.size, tail.size());
      EXPECT_EQ(Printable(Text(reply).substr(reply.size - tail.size())), Printable(tail));
      unsigned char left = 0;
      EXPECT_EQ(b.session.GetCommunicationHandler()->Read(&left, 1, 100), 0u) << left;
    }
  }
}

TEST(DeviceSessionOpen, FramingTextSetsTheLinePositionByPosition) {
  devsim::DeviceSimulator sim;
  CDeviceSession session;
  const std::u16string path = Wide(sim.SlavePath());
  struct Row {
    const char* framing;
    const char* line;
  };
  // An empty framing is 8N1 whatever the session before used.
  const Row rows[] = {
      {"", "9600,N,8,1"},  {"7E1", "9600,E,7,1"}, {"9X3", "9600,E,7,1"}, {"8o2", "9600,O,8,2"},
      {"8", "9600,O,8,2"}, {"", "9600,N,8,1"},    {"7O2", "9600,O,7,2"}, {nullptr, "9600,N,8,1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.framing != nullptr ? row.framing : "(null)");
    ASSERT_EQ(session.OpenPort(path.c_str(), 9600, row.framing), 2);
    std::string mode;
    ASSERT_TRUE(session.GetCommunicationHandler()->Port().GetModeString(&mode));
    EXPECT_EQ(mode, sim.SlavePath() + ":" + row.line);
    EXPECT_EQ(session.ClosePort(), 1);
  }
  EXPECT_EQ(session.OpenPort(u"/nonexistent/ttyX", 9600, "8N1"), 1);
}

}  // namespace
