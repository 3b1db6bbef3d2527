// Device address, custom defaults, command scripts and the calls into the application.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/session/device_session_test_support.h"
#include "tests/devsim/rule.h"

using namespace device_session_test;
using devsim::Fault;

namespace {

std::string Ask(CDeviceSession& session, const char* command) {
  TSTRING reply;
  EXPECT_TRUE(session.SendMenuCommandWithResponse(command, &reply, false)) << command;
  return Printable(Text(reply));
}

TEST(DeviceSessionAddress, CommandsGoToTheNamedScannerOnlyWhileTheBaseListsIt) {
  Bench b(std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1", "B2", "C3"}));
  ASSERT_TRUE(b.opened);
  TSTRING name("b2");
  EXPECT_FALSE(b.session.SetDeviceAddress(&name));  // no list read yet
  ASSERT_TRUE(b.session.ReadScannerNames());
  ASSERT_EQ(b.session.GetScannerCount(), 3);
  TSTRING listed;
  EXPECT_TRUE(b.session.GetScannerName(2, &listed));
  EXPECT_EQ(Text(listed), "C3");
  EXPECT_FALSE(b.session.GetScannerName(3, &listed));
  EXPECT_TRUE(b.session.IsDeviceAddressInUse());  // the list confirmed the address set before

  b.ClearLog();
  // Written to scanner b2 only; the base's own table keeps its value.
  EXPECT_EQ(Ask(b.session, "C39ENA0."), Printable("C39ENA0" + ACK + "."));
  EXPECT_EQ(Ask(b.session, ":A1:C39ENA?."), Printable("C39ENA1" + ACK + "."));  // carries its own address
  TSTRING reply;
  EXPECT_TRUE(b.session.SendNonMenuCommandWithResponse("DEVICETYPE", "", &reply));
  EXPECT_EQ(Printable(Text(reply)), Printable("APP,5\r"));                         // the scanner's type, not the base's
  EXPECT_TRUE(b.session.SendThirdChannelCommandWithResponse("IQEPRO?.", &reply));  // never addressed
  EXPECT_TRUE(b.session.ProbeDevice());                                            // never addressed
  EXPECT_TRUE(b.session.IsDeviceAddressInUse());
  EXPECT_EQ(Printable(b.Received("\x16"
                                 "C\r")),
            Printable(kMenu + ":b2:C39ENA0." + kMenu + ":A1:C39ENA?." + "\x16N,:b2:DEVICETYPE\r" + kThird + "IQEPRO?." +
                      "\x16"
                      "C\r"));

  // A name the base does not list is not used.
  TSTRING other("ZZ");
  EXPECT_FALSE(b.session.SetDeviceAddress(&other));
  EXPECT_EQ(Ask(b.session, "C39ENA?."), Printable("C39ENA1" + ACK + "."));  // the base itself
  TSTRING out;
  EXPECT_TRUE(b.session.GetDeviceAddress(&out));
  EXPECT_EQ(Text(out), "ZZ");

  // A scanner without a list answers ENQ: no names, no address.
  Bench single(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(single.opened);
  EXPECT_FALSE(single.session.ReadScannerNames());
  EXPECT_EQ(single.session.GetScannerCount(), 0);
}

// Both kinds of device: one that answers "DDCPRV$!" without a status byte and one that answers with ACK.
TEST(DeviceSessionCustomDefaults, WrittenUnderThePermissionWhichIsRestored) {
  for (const bool acknowledged : {false, true}) {
    SCOPED_TRACE(acknowledged ? "with ACK" : "without status");
    const std::string status = acknowledged ? ACK : "";
    Bench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.opened);
    b.personality->SetCommandFormAcknowledged(acknowledged);
    EXPECT_FALSE(b.session.WriteCustomDefault("C39ENA0"));  // only on the newer platform
    EXPECT_TRUE(b.sim.Log().Received().empty());

    ASSERT_TRUE(b.session.DetermineDeviceType());
    b.ClearLog();
    TSTRING reply;
    EXPECT_TRUE(b.session.WriteCustomDefaultWithResponse("C39ENA0", &reply));
    EXPECT_EQ(Printable(Text(reply)), Printable("C39ENA0" + ACK + "@"));
    EXPECT_TRUE(b.session.WriteCustomDefault("232RXT25@"));
    EXPECT_EQ(Ask(b.session, "C39ENA^;232RXT^;C39ENA?."),
              Printable("C39ENA0" + ACK + ";232RXT25" + ACK + ";C39ENA1" + ACK + "."));
    EXPECT_EQ(Ask(b.session, "DDCPRV$!"), Printable("DDCPRV0" + status + "!"));
    // The permission goes back as the command the device gave, without its status byte.
    EXPECT_EQ(Printable(b.Received("C39ENA?." + kMenu + "DDCPRV$!")),
              Printable(kMenu + "DDCPRV$!" + kMenu + "DDCPRV1!" + kMenu + "C39ENA0@" + kMenu + "DDCPRV0!" + kMenu +
                        "DDCPRV$!" + kMenu + "DDCPRV1!" + kMenu + "232RXT25@" + kMenu + "DDCPRV0!" + kMenu +
                        "C39ENA^;232RXT^;C39ENA?." + kMenu + "DDCPRV$!"));

    // A permission read that fails switches nothing.
    b.ClearLog();
    b.session.SetResponseTimeout(300);
    b.sim.Faults().Arm(Fault::Silence());
    EXPECT_FALSE(b.session.WriteCustomDefault("C39ENA1"));
    EXPECT_EQ(Printable(b.Received("DDCPRV$!")), Printable(kMenu + "DDCPRV$!"));
  }
}

// A device without the permission setting (ENQ) takes the custom default with nothing to put back; one that refuses
// to tell (NAK) is not written to.
TEST(DeviceSessionCustomDefaults, APermissionTheDeviceLacksOrRefusesIsNotSentBack) {
  struct Row {
    const char* name;
    std::string permission;  // the answer to "DDCPRV$!"
    bool written;
    std::string sent;
  };
  const Row rows[] = {
      {"no such setting", "DDCPRV" + ENQ + "!", true, kMenu + "DDCPRV$!" + kMenu + "DDCPRV1!" + kMenu + "C39ENA0@"},
      {"refused", "DDCPRV" + NAK + "!", false, kMenu + "DDCPRV$!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.opened);
    ASSERT_TRUE(b.session.DetermineDeviceType());
    b.sim.Rules().Add(devsim::Rule::Exact(kMenu + "DDCPRV$!").Answer(row.permission).Times(1));
    b.ClearLog();
    EXPECT_EQ(b.session.WriteCustomDefault("C39ENA0"), row.written);
    EXPECT_EQ(Ask(b.session, "C39ENA^."), Printable("C39ENA" + std::string(row.written ? "0" : "1") + ACK + "."));
    EXPECT_EQ(Printable(b.Received("C39ENA^.")), Printable(row.sent + kMenu + "C39ENA^."));
  }
}

TEST(DeviceSessionScript, LinesJoinedWrittenAsCustomDefaultsAndThePermissionRestoredOnEveryPath) {
  for (const bool acknowledged : {false, true}) {
    SCOPED_TRACE(acknowledged ? "with ACK" : "without status");
    const std::string status = acknowledged ? ACK : "";
    Bench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.opened);
    b.personality->SetCommandFormAcknowledged(acknowledged);
    ASSERT_TRUE(b.session.DetermineDeviceType());
    b.ClearLog();
    const std::string script = "MNUBEP0;\r// note\r\r  C39ENA0;\n\r";
    TSTRING reply;
    ASSERT_TRUE(b.session.SendScript(script.data(), static_cast<int>(script.size()), &reply, true));
    EXPECT_EQ(Text(reply).find('\x06'), std::string::npos);  // translated for display
    EXPECT_NE(Text(reply).find("C39ENA0"), std::string::npos);
    const std::string sent = b.Received(kMenu + "DDCPRV0!");
    EXPECT_NE(sent.find(kMenu + "DEFOVR." + "\x16N,RESET\r" +
                        "\x16"
                        "C\r"),
              std::string::npos)
        << Printable(sent);
    EXPECT_NE(sent.find(kMenu + "MNUBEP0;C39ENA0@"), std::string::npos) << Printable(sent);
    EXPECT_NE(sent.find(kMenu + "MNUBEP0;C39ENA0."), std::string::npos) << Printable(sent);  // applied at once
    EXPECT_EQ(Ask(b.session, "C39ENA^;C39ENA?;DDCPRV$!"),
              Printable("C39ENA0" + ACK + ";C39ENA0" + ACK + ";DDCPRV0" + status + "!"));

    // Nothing left after the comments: true, nothing sent.
    b.ClearLog();
    const std::string comments = "// only\r\r  \r";
    EXPECT_TRUE(b.session.SendScript(comments.data(), static_cast<int>(comments.size()), &reply, false));
    EXPECT_TRUE(b.session.SendThirdChannelScript(comments.data(), static_cast<int>(comments.size()), &reply));

    // The device stops answering after the permission was switched on: the script fails and the permission is
    // still put back.
    // The silent question costs the whole limit; the answered ones around it must still fit in it.
    b.session.SetResponseTimeout(1500);
    b.session.SetByteTimeout(20);
    b.sim.Faults().Arm(Fault::Silence().Skip(2));  // DDCPRV$! and DDCPRV1! are answered, DEFOVR. is not
    EXPECT_FALSE(b.session.SendScript(script.data(), static_cast<int>(script.size()), &reply, false));
    b.session.SetResponseTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(Ask(b.session, "DDCPRV$!"), Printable("DDCPRV0" + status + "!"));
    EXPECT_NE(Printable(b.Received("DDCPRV$!")).find("DEFOVR.<16>M<0D>DDCPRV0!"), std::string::npos);

    // The third-channel form: one text, "." appended.
    b.ClearLog();
    const std::string third = "IQEPRO0;\r//x\rSCRIPT?;";
    EXPECT_TRUE(b.session.SendThirdChannelScript(third.data(), static_cast<int>(third.size()), &reply));
    EXPECT_EQ(Printable(b.Received("SCRIPT?.")), Printable(kThird + "IQEPRO0;SCRIPT?."));
  }
}

// ---- calls into the application ------------------------------------------------------------------------

struct Recorder : TPUMP_EVENTS, TTRANSFER_STATUS, XEventHandler {
  void StartPump() override { events.push_back("start"); }
  void StopPump() override { events.push_back("stop"); }
  void LogMessage(TSTRING* text) override { logged.push_back(Text(*text)); }
  int UpdateProgress(int, int, int, int, int) override { return Call(7); }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override {
    return Call(8);
  }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return Call(9); }
  int ProcessReceivedData(int, void*, int) override { return Call(10); }
  int Call(int result) {
    events.push_back("call");
    if (fail) throw std::runtime_error("boom");
    return result;
  }
  std::vector<std::string> events;
  std::vector<std::string> logged;
  bool fail = false;
};

TEST(DeviceSessionNotify, EveryCallRunsBetweenThePumpEventsAndAFailureIsReportedNotDelivered) {
  Recorder app;
  DeviceSessionLinks links;
  links.transferStatus = &app;
  links.pumpEvents = &app;
  CDeviceSession session(links);
  char data[] = "x";

  // Nothing registered: the defaults, and no pump.
  EXPECT_EQ(session.NotifyProgress(0, 2, 0, 0, 0), 0);
  EXPECT_EQ(session.NotifyProgressWithParametersArray(0, 2, 0, 0, 0, nullptr, true, nullptr, 0), 1);
  EXPECT_EQ(session.NotifyProgressWithoutTransferType(0, 0), 0);
  EXPECT_EQ(session.NotifyReceivedData(0, data, 1), 0);
  EXPECT_EQ(session.CallProgressWithoutTypeCallback(0, 0), 0);
  EXPECT_EQ(session.CallProgressCallback(0, 2, 0, 0, 0), 0);
  EXPECT_EQ(session.CallProgressWithParametersCallback(0, 2, 0, 0, 0, nullptr, true, nullptr, 0), 1);
  EXPECT_EQ(session.CallReceivedDataCallback(0, data, 1), 0);
  EXPECT_TRUE(app.events.empty());

  session.SetProgressUpdateHandler(&app);
  session.SetProgressUpdateWithParametersArrayHandler(&app);
  session.SetProgressUpdateWithoutTransferTypeHandler(&app);
  session.SetReceivedDataHandler(&app);
  EXPECT_EQ(session.NotifyProgress(0, 2, 0, 0, 0), 7);
  EXPECT_EQ(session.NotifyProgressWithParametersArray(0, 2, 0, 0, 0, nullptr, true, nullptr, 0), 8);
  EXPECT_EQ(session.NotifyProgressWithoutTransferType(0, 0), 9);
  EXPECT_EQ(session.NotifyReceivedData(0, data, 1), 10);
  const std::vector<std::string> bracketed = {"start", "call", "stop"};
  std::vector<std::string> expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), bracketed.begin(), bracketed.end());
  EXPECT_EQ(app.events, expected);

  // A throwing handler: not delivered, reported through the log, and the pump is stopped all the same.
  app.events.clear();
  app.fail = true;
  EXPECT_EQ(session.NotifyReceivedData(0, data, 1), 0);
  EXPECT_EQ(session.NotifyProgressWithParametersArray(0, 2, 0, 0, 0, nullptr, true, nullptr, 0), 0);
  EXPECT_EQ(app.events, (std::vector<std::string>{"start", "call", "stop", "start", "call", "stop"}));
  ASSERT_EQ(app.logged.size(), 2u);
  EXPECT_NE(app.logged[0].find("ProcessReceivedData: boom"), std::string::npos);

  // The plain callbacks alike.
  app.events.clear();
  session.SetReceivedDataCallback([](int, void*, int size) { return size + 1; });
  session.SetProgressWithParametersCallback(
      [](int, int, int, int, int, char16_t*, bool, void**, int) -> int { throw std::runtime_error("plain"); });
  session.SetProgressCallback([](int type, int, int, int, int) { return type; });
  session.SetProgressWithoutTypeCallback([](unsigned a, unsigned b) { return static_cast<int>(a + b); });
  EXPECT_EQ(session.CallReceivedDataCallback(0, data, 1), 2);
  EXPECT_EQ(session.CallProgressWithParametersCallback(0, 2, 0, 0, 0, nullptr, true, nullptr, 0), 0);
  EXPECT_EQ(session.CallProgressCallback(5, 2, 0, 0, 0), 5);
  EXPECT_EQ(session.CallProgressWithoutTypeCallback(2, 3), 5);
  EXPECT_EQ(app.events, (std::vector<std::string>{"start", "stop", "start", "stop", "start", "stop", "start", "stop"}));
  ASSERT_EQ(app.logged.size(), 3u);
  EXPECT_NE(app.logged[2].find("plain"), std::string::npos);
}

}  // namespace
