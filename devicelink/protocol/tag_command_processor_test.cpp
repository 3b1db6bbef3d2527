// Receive direction of the tag command processor: dispatch to the consumer slots, replies, the access-code
// handshakes and damaged messages.
#include "devicelink/protocol/tag_command_processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/reader_device_event_processor.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/tag_command_processor_test_support.h"
#include "devicelink/protocol/ttag_test_port.h"

namespace {

using tagtest::Consumers;
using tagtest::RecordingStatus;

// One whole message: command, "2P", parameters, GS, payload.
std::string Message(const std::string& command, const std::string& parameters = "",
                    const std::string& payload = "data") {
  // Frame adds SYN FE, four length bytes and CR in front. Message("FILSTO", "4TYPE") therefore has
  // the body FILSTO2P4TYPE, GS, data, and its command starts at offset 7 of the frame.
  return Frame(command + "2P" + parameters + kGs + payload);
}

// A processor with its surroundings. Port, status and consumers are declared before the processor
// because members are built in declaration order and destroyed in reverse, so the addresses it is
// given stay valid for its whole life.
struct Fixture {
  CTagTestPort port;
  RecordingStatus status;
  Consumers consumers;
  TTAG_COMMAND_PROCESSOR processor{&port,      &status,    nullptr,    &consumers, &consumers,
                                   &consumers, &consumers, &consumers, &consumers, &consumers};
  char text[TTAG_RESULT_TEXT_SIZE] = {};

  Fixture() {
    // Cut messages make the processor wait for bytes that never come; the short timeouts keep
    // those cases quick.
    port.m_headerReadTimeoutMs = 1;
    port.m_dataReadTimeoutMs = 1;
  }
  // The parser hands over SYN FE; the rest waits on the port.
  int Receive(const std::string& frame) {
    // Feeds everything after the first two bytes and passes those two as already read. The frame
    // must have at least two bytes, since substr throws beyond the end; with exactly two, nothing
    // is fed.
    port.Feed(frame.substr(2));
    return processor.ProcessReceivedCommand(text, frame.data(), 2);
  }
  // The whole message was already read by the parser.
  int ReceiveAll(const std::string& frame) {
    // Nothing is fed to the port, so the message has to be taken completely from the buffer.
    return processor.ProcessReceivedCommand(text, frame.data(), static_cast<int>(frame.size()));
  }
};

// The transfer type is the receiving one, which differs from the sending one for several messages:
// GETSYS is 21 when sent and 22 when received.
struct DispatchRow {
  const char* command;
  const char* slot;
  const char* parameters;
  int transferType;
};

// Each command reaches its slot with the tag class of its command, the payload intact and its transfer type set.
TEST(TagCommandProcessorDispatch, EveryCommandReachesItsSlotWithItsTagClass) {
  // The size fits the rectangle 0L9R0T9B of the image rows: with inclusive edges it is 10 columns
  // by 10 rows, one byte each, so 100 bytes.
  const std::string image(100, '\x7F');
  // The lower-case imgshp row shows that dispatch ignores letter case while the tag keeps the
  // command as it was received. APPSTO is a second name for APPCOD, with the same slot and type.
  const DispatchRow rows[] = {
      {"TPLSMS", "script0", "\"a.txt\"FILE", 7},
      {"TPLRMS", "script1", "", 8},
      {"TPLLMS", "script2", "", 9},
      {"TPLSES", "script3", "", 7},
      {"TPLRES", "script4", "", 8},
      {"TPLLES", "script5", "", 9},
      {"TPLSHC", "hostcommand", "", 10},
      {"TPLSHD", "hostdata", "", 11},
      {"IMGSHP", "image0", "0L9R0T9B", 5},
      {"imgshp", "image0", "0L9R0T9B", 5},
      {"DECRES", "image2", "\"Q\"CID", 18},
      {"DECACK", "image3", "", 20},
      {"FILSTO", "file0", "4TYPE", 12},
      {"FILRET", "file1", "", 13},
      {"APPCOD", "code0", "", 1},
      {"APPSTO", "code0", "", 1},
      {"APPRET", "code1", "", 2},
      {"GETSYS", "image4", "", 22},
      {"SYSINF", "image5", "", 24},
      {"MNUCMD", "image6", "", 26},
      {"MNURSP", "image7", "", 28},
      {"NMNCMD", "image8", "", 30},
      {"NMNRSP", "image9", "", 32},
      {"ACTSTA", "image10", "1ACTIVITY5PROCESSED", 34},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const DispatchRow& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.command);
    // Decided by the slot and not by the command, so the lower-case row gets the image payload as
    // well.
    const bool isImage = std::string(row.slot) == "image0";
    const std::string payload = isImage ? image : "data";
    // Both ways in have to give the same outcome: the complete message in the buffer, or two bytes
    // there and the rest on the port.
    for (const bool viaPort : {false, true}) {
      // Built anew for each way, because the checks below expect exactly one call and one type.
      Fixture f;
      const std::string frame = Message(row.command, row.parameters, payload);
      const int result = viaPort ? f.Receive(frame) : f.ReceiveAll(frame);
      // Only delivery matters in this test; the exact results of answered requests are checked
      // with the replies further down.
      EXPECT_TRUE(TTAG_COMMAND_PROCESSOR::WasDelivered(result)) << result << " " << f.text;
      ASSERT_EQ(f.consumers.calls.size(), 1u);
      const tagtest::Call& call = f.consumers.calls[0];
      EXPECT_EQ(call.slot, row.slot);
      EXPECT_EQ(call.command, row.command);
      EXPECT_TRUE(call.classOk);
      EXPECT_EQ(call.payload, payload);
      // Exactly one type is recorded per message, and the two checks after it require type and
      // nesting to be back at zero, so that the next message starts from an idle status.
      EXPECT_EQ(f.status.types, std::vector<int>{row.transferType});
      EXPECT_EQ(f.status.GetTransferType(), 0);
      EXPECT_EQ(f.status.GetNesting(), 0);
      // A byte left on the port would be taken for the start of the next message.
      EXPECT_EQ(f.port.Unread(), 0u);
    }
  }
}

TEST(TagCommandProcessorDispatch, ParametersOfTheMessageReachTheConsumer) {
  Fixture f;
  // Makes the consumer hold on to the tag, so that its fields can still be read after the
  // processor has returned.
  f.consumers.keep = true;
  ASSERT_TRUE(TTAG_COMMAND_PROCESSOR::WasDelivered(f.Receive(Message("FILSTO", "\"cfg.dcf\"FILE4TYPE3WG"))));
  // The cast gives null for a tag of another class, so the check after it both proves the class
  // and protects the accesses below.
  auto* tag = dynamic_cast<TTAG_FILE*>(f.consumers.kept.get());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(Str(*tag->m_pFile), "cfg.dcf");
  EXPECT_EQ(tag->m_nType, 4);
  EXPECT_EQ(tag->m_nWg, 3);
}

TEST(TagCommandProcessorDispatch, TriggerEventCarriesItsValueAndIsDeliveredEvenWhenCut) {
  Fixture f;
  // 2T is the value 2 followed by the parameter name T, and the value reaches the consumer
  // unchanged.
  EXPECT_EQ(f.Receive(Message("TRGEVT", "2T", "")), TTAG_OK);
  EXPECT_EQ(f.consumers.triggers, std::vector<int>{2});
  EXPECT_TRUE(f.status.types.empty());  // a trigger event is not a transfer

  Fixture cut;
  std::string frame = Message("TRGEVT", "0T", "");
  // The header still announces the full length, so the processor waits for three bytes that never
  // arrive.
  frame.resize(frame.size() - 3);
  EXPECT_EQ(cut.Receive(frame), TTAG_TRANSFER_FAILED);
  // The message was built with 0T, yet 1 is delivered: that is the initial value of m_nTrigger in
  // TTAG_TRIGGER_EVENT. The event is passed on although the result reports a failed transfer.
  EXPECT_EQ(cut.consumers.triggers, std::vector<int>{1});
}

TEST(TagCommandProcessorDispatch, MessageGetIsReadFromItsFixedOffsetsOnlyWhenLongEnough) {
  Fixture f;
  // No 2P and no parameter names here, only positions: the command at 0 to 5, four digits at 6 to
  // 9, the CID "Q" at 10, the AID "]Q" at 11 and 12, GS at 13, and the payload from 14 on.
  const std::string body = std::string("MSGGET") + "0000Q]Q" + kGs + "decoded";
  EXPECT_EQ(f.Receive(Frame(body)), TTAG_OK);
  ASSERT_EQ(f.consumers.calls.size(), 1u);
  // The same slot as a DECRES message, so a consumer handles both kinds of decode result in one
  // place.
  EXPECT_EQ(f.consumers.calls[0].slot, "image2");
  EXPECT_EQ(f.consumers.calls[0].payload, "decoded");
  EXPECT_EQ(f.consumers.calls[0].cid, "Q");
  EXPECT_EQ(f.consumers.calls[0].aid, "]Q");

  // Too short for the fixed offsets, no GS where it belongs, or cut on the line: nothing is delivered.
  for (const std::string& damaged :
       {Frame("MSGGET0Q"), Frame("MSGGET0000Q]QXdecoded"), Frame(body).substr(0, Frame(body).size() - 4)}) {
    // In the second damaged frame an X stands at offset 13, where GS belongs; the first ends after
    // 8 bytes, well before that offset.
    Fixture g;
    EXPECT_EQ(g.Receive(damaged), TTAG_TRANSFER_FAILED);
    EXPECT_TRUE(g.consumers.calls.empty());
  }
}

TEST(TagCommandProcessorDispatch, VerificationResultsArriveAsRawText) {
  for (const char* command : {"VRFRES", "VRFRFM", "VRFUNC"}) {
    Fixture f;
    // The lone quote and the GS would upset parameter parsing, so the text can arrive unchanged
    // only if it is not parsed at all.
    const std::string raw = std::string("anything \"at all") + kGs + "\x01";
    EXPECT_EQ(f.Receive(Frame(command + raw)), TTAG_OK);
    ASSERT_EQ(f.consumers.calls.size(), 1u);
    EXPECT_EQ(f.consumers.calls[0].slot, "image1");
    // The command name is part of the delivered text, which lets a consumer of this shared slot
    // tell the three commands apart.
    EXPECT_EQ(f.consumers.calls[0].payload, command + raw);
    EXPECT_TRUE(f.status.types.empty());  // nor is a verification result
  }
}

TEST(TagCommandProcessorDispatch, UnknownCommandIsConsumedAndNamed) {
  Fixture f;
  // The message, then bytes that belong to whatever follows it.
  const std::string frame = Message("XYZZY1", "", "payload");
  // The four bytes of "next" stand for a following message. They must still be unread at the end,
  // which shows that an unknown message is skipped by its announced length and not by emptying the
  // port.
  f.port.Feed(frame.substr(2) + "next");
  EXPECT_EQ(f.processor.ProcessReceivedCommand(f.text, frame.data(), 2), TTAG_PROCESSOR_UNRECOGNIZED);
  EXPECT_STREQ(f.text, "Unrecognized <SYN>FE command");
  EXPECT_EQ(f.consumers.unrecognized, std::vector<std::string>{"XYZZY1"});
  EXPECT_TRUE(f.consumers.calls.empty());
  EXPECT_EQ(f.port.Unread(), 4u);
}

// A consumer that refuses, or throws, has not taken the message: the result says so, the text and the log say why,
// and a request is not answered.
TEST(TagCommandProcessorDispatch, RefusingConsumerIsReportedNotDelivered) {
  // The first pass refuses by the return value, the second by an exception; both have to end in
  // the same results.
  for (const bool throws : {false, true}) {
    Fixture f;
    f.consumers.refuse = !throws;
    f.consumers.fail = throws;
    // A stored file and a request give different codes on refusal, so a caller can tell an
    // undelivered message from a request that could not be served.
    EXPECT_EQ(f.Receive(Message("FILSTO")), TTAG_PROCESSOR_REFUSED);
    EXPECT_NE(std::string(f.text).find("not taken"), std::string::npos) << f.text;
    ASSERT_EQ(f.status.logs.size(), 1u);

    Fixture request;
    request.consumers.refuse = !throws;
    request.consumers.fail = throws;
    EXPECT_EQ(request.Receive(Message("FILRET")), TTAG_PROCESSOR_REQUEST_FAILED);
    // An answer now would carry a tag that no consumer has filled, so nothing may be written.
    EXPECT_TRUE(request.port.Written().empty());
  }
}

TEST(TagCommandProcessorDispatch, NullConsumersStillConsumeTheMessage) {
  CTagTestPort port;
  RecordingStatus status;
  // One processor and one port serve the complete list, so bytes left over from one command would
  // spoil the next; hence the check after each message.
  TTAG_COMMAND_PROCESSOR processor(&port, &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
  char text[TTAG_RESULT_TEXT_SIZE];
  for (const char* command : {"TPLSMS", "DECRES", "FILSTO", "APPCOD", "VRFRES", "TRGEVT", "QQQQQQ"}) {
    const std::string frame = Message(command);
    port.Feed(frame.substr(2));
    processor.ProcessReceivedCommand(text, frame.data(), 2);
    EXPECT_EQ(port.Unread(), 0u) << command;
  }
}

struct ReplyRow {
  const char* command;
  const char* parameters;
  const char* reply;  // nullptr: no answer
};

// Requests are answered with the tag their consumer filled, under the reply's name.
TEST(TagCommandProcessorReplies, RequestsAreAnsweredUnderTheirReplyNames) {
  // FILRET and APPRET are answered as FILSTO and APPCOD, the names under which a receiver stores
  // such data. Menu and non-menu commands are answered only with 1CMDRSPREQ: a missing parameter
  // and 0 both mean no answer.
  const ReplyRow rows[] = {
      {"TPLRMS", "", "TPLRMS"},           {"TPLRES", "", "TPLRES"}, {"FILRET", "", "FILSTO"},
      {"APPRET", "", "APPCOD"},           {"GETSYS", "", "SYSINF"}, {"MNUCMD", "1CMDRSPREQ", "MNURSP"},
      {"NMNCMD", "1CMDRSPREQ", "NMNRSP"}, {"MNUCMD", "", nullptr},  {"NMNCMD", "0CMDRSPREQ", nullptr},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ReplyRow& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.command);
    Fixture f;
    // The consumer puts this text into the tag it is handed, and the same text must come back as
    // the payload of the reply.
    f.consumers.fillWith = "answer";
    const int result = f.Receive(Message(row.command, row.parameters, ""));
    // A command that asks for no answer is a success too, so the result alone does not tell
    // whether something was sent.
    EXPECT_EQ(result, TTAG_OK) << f.text;
    if (row.reply == nullptr) {
      EXPECT_TRUE(f.port.Written().empty());
      continue;
    }
    const std::vector<tagtest::SentFrame> frames = tagtest::SplitFrames(f.port.Written());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, row.reply);
    EXPECT_EQ(frames[0].payload, "answer");
  }
}

TEST(TagCommandProcessorReplies, FailedReplyIsAFailure) {
  Fixture f;
  // Already the first write of the reply fails. The request itself arrived intact, but the result
  // must show that the other side got no answer.
  f.port.FailWritesFrom(1);
  EXPECT_EQ(f.Receive(Message("GETSYS")), TTAG_TRANSFER_FAILED);
}

// --- access codes --------------------------------------------------------------------------------------------------

struct Step {
  const char* command;
  const char* password;  // PASSWORD of BOTMOD/FLSMOD; nullptr for other messages
};

// The PASSWORD parameter as it stands on the line, value in quotes and then the name; nothing is
// escaped.
std::string Password(const char* code) {
  return std::string("\"") + code + "\"PASSWORD";
}

// The steps run in order on one processor, because the modes are state carried from message to
// message. Only the result of the last step is compared.
struct ModeRow {
  const char* name;
  std::vector<Step> steps;
  int lastResult;
  const char* slot;  // the consumer slot the last message reaches, nullptr for none
};

// Processors built in these tests use the default codes unless a test replaces them. The rows keep
// c_str() pointers into this object, so it must stay unchanged while they are in use.
const TTAG_ACCESS_CODES kCodes;

TEST(TagCommandProcessorAccessCodes, ModesOpenOnlyForTheRightCodesInOrder) {
  const char* bootEnter = kCodes.bootEnter.c_str();
  const char* bootStore = kCodes.bootStore.c_str();
  const char* bootRetrieve = kCodes.bootRetrieve.c_str();
  const char* flashEnter = kCodes.flashEnter.c_str();
  const char* flashStore = kCodes.flashStore.c_str();
  // Shifts only the first character to lower case, which works only if the code begins with a
  // capital letter. The string is a named local because a row keeps its c_str().
  const std::string lowerEnter = [&] {
    std::string s = kCodes.bootEnter;
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
  }();
  // Two rules differ between the modes. Boot mode is lost as soon as another message comes
  // between, while flash mode survives an ACTSTA. FLSSTO outside its mode also has a result of its
  // own, NOT_STORING, where the other code messages give OUTSIDE_MODE.
  const ModeRow rows[] = {
      {"boot store", {{"BOTMOD", bootEnter}, {"BOTMOD", bootStore}, {"BOTSTO", nullptr}}, TTAG_OK, "code2"},
      {"boot code", {{"BOTMOD", bootEnter}, {"BOTMOD", bootStore}, {"BOTCOD", nullptr}}, TTAG_OK, "code2"},
      {"boot without mode", {{"BOTSTO", nullptr}}, TTAG_PROCESSOR_OUTSIDE_MODE, nullptr},
      {"store code first", {{"BOTMOD", bootStore}, {"BOTSTO", nullptr}}, TTAG_PROCESSOR_OUTSIDE_MODE, nullptr},
      {"boot interrupted",
       {{"BOTMOD", bootEnter}, {"ACTSTA", nullptr}, {"BOTMOD", bootStore}, {"BOTSTO", nullptr}},
       TTAG_PROCESSOR_OUTSIDE_MODE,
       nullptr},
      {"letter case",
       {{"BOTMOD", lowerEnter.c_str()}, {"BOTMOD", bootStore}, {"BOTSTO", nullptr}},
       TTAG_PROCESSOR_OUTSIDE_MODE,
       nullptr},
      {"flash code for boot",
       {{"BOTMOD", flashEnter}, {"BOTMOD", flashStore}, {"BOTSTO", nullptr}},
       TTAG_PROCESSOR_OUTSIDE_MODE,
       nullptr},
      {"retrieve for store",
       {{"BOTMOD", bootEnter}, {"BOTMOD", bootRetrieve}, {"BOTSTO", nullptr}},
       TTAG_PROCESSOR_OUTSIDE_MODE,
       nullptr},
      {"boot used once",
       {{"BOTMOD", bootEnter}, {"BOTMOD", bootStore}, {"BOTSTO", nullptr}, {"BOTSTO", nullptr}},
       TTAG_PROCESSOR_OUTSIDE_MODE,
       nullptr},
      {"flash store survives other messages",
       {{"FLSMOD", flashEnter}, {"ACTSTA", nullptr}, {"FLSMOD", flashStore}, {"ACTSTA", nullptr}, {"FLSSTO", nullptr}},
       TTAG_OK,
       "code4"},
      {"flash without mode", {{"FLSSTO", nullptr}}, TTAG_PROCESSOR_NOT_STORING, nullptr},
      {"flash retrieve without mode", {{"FLSRET", nullptr}}, TTAG_PROCESSOR_OUTSIDE_MODE, nullptr},
      {"flash store for retrieve",
       {{"FLSMOD", flashEnter}, {"FLSMOD", flashStore}, {"FLSRET", nullptr}},
       TTAG_PROCESSOR_OUTSIDE_MODE,
       nullptr},
      {"flash used once",
       {{"FLSMOD", flashEnter}, {"FLSMOD", flashStore}, {"FLSSTO", nullptr}, {"FLSSTO", nullptr}},
       TTAG_PROCESSOR_NOT_STORING,
       nullptr},
      {"boot code for flash",
       {{"FLSMOD", bootEnter}, {"FLSMOD", bootStore}, {"FLSSTO", nullptr}},
       TTAG_PROCESSOR_NOT_STORING,
       nullptr},
      {"third mode message resets",
       {{"FLSMOD", flashEnter}, {"FLSMOD", flashStore}, {"FLSMOD", flashEnter}, {"FLSSTO", nullptr}},
       TTAG_PROCESSOR_NOT_STORING,
       nullptr},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ModeRow& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.name);
    // New for each row but shared by its steps, so a mode can build up within a row and cannot
    // leak into the next one.
    Fixture f;
    int result = 0;
    for (const Step& step : row.steps) {
      // Leaves only the calls of the last step for the checks below; otherwise an ACTSTA delivered
      // on the way would be counted as well.
      f.consumers.calls.clear();
      const std::string parameters = step.password != nullptr ? Password(step.password) : "";
      // Mode messages go out without payload, the others carry "code", which is compared again
      // when the row expects a delivery.
      result = f.Receive(Message(step.command, parameters, step.password != nullptr ? "" : "code"));
      // No access code ever shows up in a text or a log.
      for (const std::string* code : {&kCodes.bootEnter, &kCodes.bootStore, &kCodes.flashEnter, &kCodes.flashStore})
        EXPECT_EQ(std::string(f.text).find(*code), std::string::npos);
      // A refused message must be read to its end as well, or the next step would start in the
      // middle of it.
      EXPECT_EQ(f.port.Unread(), 0u);
    }
    EXPECT_EQ(result, row.lastResult) << f.text;
    if (row.slot == nullptr) {
      EXPECT_TRUE(f.consumers.calls.empty());
    } else {
      ASSERT_EQ(f.consumers.calls.size(), 1u);
      EXPECT_EQ(f.consumers.calls[0].slot, row.slot);
      EXPECT_EQ(f.consumers.calls[0].payload, "code");
    }
    // Both modes must be closed after the last step, whether it was delivered or refused: one pair
    // of codes is good for one code message at most.
    EXPECT_EQ(f.processor.GetBootMode(), 0);
    EXPECT_EQ(f.processor.GetFlashMode(), 0);
    EXPECT_TRUE(f.status.logs.empty());
  }
}

// A retrieve request inside its mode is answered: the device is put into store mode and gets the code.
TEST(TagCommandProcessorAccessCodes, RetrieveIsAnsweredAfterEnteringStoreModeOnTheDevice) {
  // The enter and retrieve codes come in from the device, while enter and storeCode go out to it:
  // what is a retrieval for the sender of the request is a store on the side that gets the answer.
  struct Row {
    const char* mode;
    const char* enter;
    const char* retrieve;
    const char* request;
    const char* storeCode;
    const char* reply;
    const char* slot;
  };
  const Row rows[] = {
      {"BOTMOD", kCodes.bootEnter.c_str(), kCodes.bootRetrieve.c_str(), "BOTRET", kCodes.bootStore.c_str(), "BOTCOD",
       "code3"},
      {"FLSMOD", kCodes.flashEnter.c_str(), kCodes.flashRetrieve.c_str(), "FLSRET", kCodes.flashStore.c_str(), "FLSSTO",
       "code5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    Fixture f;
    // The consumer fills the tag of the request, and this text has to end up in the third frame.
    f.consumers.fillWith = "the code";
    f.Receive(Message(row.mode, Password(row.enter), ""));
    f.Receive(Message(row.mode, Password(row.retrieve), ""));
    EXPECT_EQ(f.Receive(Message(row.request, "", "")), TTAG_OK) << f.text;
    ASSERT_EQ(f.consumers.calls.size(), 1u);
    EXPECT_EQ(f.consumers.calls[0].slot, row.slot);
    const std::vector<tagtest::SentFrame> frames = tagtest::SplitFrames(f.port.Written());
    // The answer takes three frames: the enter code, the store code, and then the code message
    // under its reply name.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].command, row.mode);
    EXPECT_NE(frames[0].parameters.find(Password(row.enter)), std::string::npos);
    EXPECT_NE(frames[1].parameters.find(Password(row.storeCode)), std::string::npos);
    EXPECT_EQ(frames[2].command, row.reply);
    EXPECT_EQ(frames[2].payload, "the code");

    // The device cannot be put into store mode: 10010 and no code on the line.
    Fixture g;
    g.Receive(Message(row.mode, Password(row.enter), ""));
    g.Receive(Message(row.mode, Password(row.retrieve), ""));
    // Set only after the mode has been opened, so the first write to fail belongs to the enter
    // code sent back to the device.
    g.port.FailWritesFrom(1);
    EXPECT_EQ(g.Receive(Message(row.request, "", "")), TTAG_PROCESSOR_MODE_FAILED);

    // A refusing consumer: 10005 and nothing sent.
    Fixture h;
    // The empty line at the end shows the order of the steps: the consumer is asked first, and the
    // device is put into store mode only when there is something to send.
    h.consumers.refuse = true;
    h.Receive(Message(row.mode, Password(row.enter), ""));
    h.Receive(Message(row.mode, Password(row.retrieve), ""));
    EXPECT_EQ(h.Receive(Message(row.request, "", "")), TTAG_PROCESSOR_REQUEST_FAILED);
    EXPECT_TRUE(h.port.Written().empty());
  }
}

TEST(TagCommandProcessorAccessCodes, CodesFromTheSettingsReplaceTheDefaults) {
  TTAG_ACCESS_CODES own;
  own.bootEnter = "OWN-ENTER";
  own.bootStore = "OWN-STORE";
  // Changes the codes for the whole process, so they are reset right after the fixture is built
  // and before a check can leave the test; otherwise later tests would run with these codes.
  SetDeviceAccessCodes(own);
  Fixture f;  // takes the codes in use when it is built
  ResetDeviceAccessCodes();
  // The default code must have stopped working: replacing the codes does not add to the old ones.
  f.Receive(Message("BOTMOD", Password(kCodes.bootEnter.c_str()), ""));
  EXPECT_EQ(f.processor.GetBootMode(), 0);
  f.Receive(Message("BOTMOD", Password("OWN-ENTER"), ""));
  f.Receive(Message("BOTMOD", Password("OWN-STORE"), ""));
  // Both own codes arrived after the reset, so the processor kept the set it was built with.
  EXPECT_EQ(f.processor.GetBootMode(), TTAG_MODE_STORE);

  // An empty code (not configured) opens nothing.
  TTAG_ACCESS_CODES empty;
  empty.bootEnter.clear();
  Fixture g;
  // Here the codes are replaced on a finished processor instead of being picked up when it is
  // built.
  g.processor.SetAccessCodes(empty);
  g.Receive(Message("BOTMOD", Password(""), ""));
  EXPECT_EQ(g.processor.GetBootMode(), 0);
}

// --- damaged messages --------------------------------------------------------------------------------------------

struct DamagedRow {
  // One damaged message with the result it must give, whichever way the bytes come in.
  const char* name;
  std::string bytes;
  int result;
};

TEST(TagCommandProcessorDamaged, DamagedMessagesFailCleanly) {
  std::string tooLong = Message("FILSTO");
  // The length stands in the bytes 2 to 5, lowest first: 01 00 40 00 is 0x00400001, which is
  // 4194305.
  tooLong[2] = 1;
  tooLong[3] = 0;
  tooLong[4] = 0x40;  // 4 MiB + 1
  tooLong[5] = 0;
  std::string noCr = Message("FILSTO");
  // Offset 6 is the CR, after SYN, FE and the four length bytes.
  noCr[6] = 'x';
  const std::string whole = Message("FILSTO", "\"name\"FILE");
  // The rows follow the order of reading: marker, length, CR, command, body, parameters.
  // Frame("FIL") announces three bytes, fewer than a six-letter command needs, and the cut body
  // lacks six bytes that its header still promises.
  const DamagedRow rows[] = {
      {"only SYN FE", "\x16\xFE", TTAG_FRAME_NO_LENGTH},
      {"bad marker", "\x16\xFD" + whole.substr(2), TTAG_FRAME_BAD_MARKER},
      {"length above the limit", tooLong, TTAG_FRAME_BAD_LENGTH},
      {"no CR", noCr, TTAG_FRAME_BAD_CR},
      {"length below the command", Frame("FIL"), TTAG_FRAME_NO_COMMAND},
      {"body cut", whole.substr(0, whole.size() - 6), TTAG_TRANSFER_FAILED},
      {"no GS", Frame("FILSTO2P\"name\"FILE"), TTAG_NO_SEPARATOR},
      {"unterminated string", Frame("FILSTO2P\"name" + kGs), TTAG_STRING_FAILED},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const DamagedRow& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.name);
    for (const bool viaPort : {false, true}) {
      Fixture f;
      // Overwrites the zeros of the fixture, so the search for a terminator below succeeds only if
      // the processor has written one.
      std::memset(f.text, 'x', sizeof f.text);
      const int result = viaPort ? f.Receive(row.bytes) : f.ReceiveAll(row.bytes);
      EXPECT_EQ(result, row.result) << f.text;
      EXPECT_FALSE(TTAG_COMMAND_PROCESSOR::WasDelivered(result));
      EXPECT_NE(std::memchr(f.text, 0, sizeof f.text), nullptr);
      EXPECT_TRUE(f.consumers.calls.empty());
      // A message that breaks off halfway must leave the status idle as well, with no open level
      // and no transfer type.
      EXPECT_EQ(f.status.GetNesting(), 0);
      EXPECT_EQ(f.status.GetTransferType(), 0);
    }
  }
}

}  // namespace
