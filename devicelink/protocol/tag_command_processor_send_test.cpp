// Send direction of the tag command processor: each sender's frames as the device sees them on the line, and the
// same bytes taken in again by a receiving processor.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/crc16.h"
#include "devicelink/protocol/loopback_communication_handler.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/protocol/tag_command_processor_test_support.h"
#include "devicelink/protocol/ttag_test_port.h"

namespace {

using tagtest::Consumers;
using tagtest::RecordingStatus;
using tagtest::SentFrame;
using Sender = std::function<bool(TTAG_COMMAND_PROCESSOR&, char*)>;

// Expected passwords come from a default-constructed set, so the comparisons hold only while the
// processor under test runs with the default codes. Rows keep pointers into this object, which
// therefore has to outlive them.
const TTAG_ACCESS_CODES kCodes;

// Everything the device end of the line has received so far.
std::string Drain(CLoopbackCommunicationHandler& end) {
  // Bytes are appended with their explicit size, so zero bytes such as those in "h\0i\0" survive.
  // The loop stops at the first read that brings nothing, so call this only after the sender has
  // returned; otherwise later frames would be missing.
  std::string bytes;
  TSTRING piece(4096);
  while (end.ReadString(&piece, 4000, 20) != 0 && piece.size > 0) bytes.append(piece.buffer, piece.size);
  return bytes;
}

// Builds a string parameter as it stands on the line: Quoted("a.txt", "FILE") gives "a.txt"FILE
// with the quotes included. Nothing is escaped, so a value must not contain a quote itself.
std::string Quoted(const std::string& value, const char* name) {
  return "\"" + value + "\"" + name;
}

// One sender call with what it must produce on both ends. The first fields describe the sending
// side, slot the receiving side, and payload is compared on both.
struct SendRow {
  const char* name;
  Sender send;
  // The number of entries is also the expected number of frames. Access-code messages count, so
  // boot code lists BOTMOD twice before BOTCOD.
  std::vector<std::string> commands;    // the frames on the line, in order
  std::vector<std::string> parameters;  // each must appear in the last frame's parameters
  std::string payload;                  // of the last frame
  // Stays empty for a sender that sets no transfer type, as in the trigger row.
  std::vector<int> types;               // transfer types the sender set
  // The value "trigger" is special: such a row is checked against the recorded trigger values
  // instead of the recorded calls.
  const char* slot;                     // where a receiving processor delivers the last frame
};

TEST(TagCommandProcessorSend, EachSenderPutsItsFramesOnTheLine) {
  const std::string flash = "flash image";
  // The parameter carries the checksum as decimal text, so the expected string is computed from
  // the same bytes that are sent and follows any change of the flash text.
  const std::string flashCrc = std::to_string(Crc16(flash.data(), flash.size())) + "CRC";
  const SendRow rows[] = {
      {"image",
       [](auto& p, char* t) { return p.WriteImage(t, "ABCD", 4, 2, 2, 2, 5); },
       {"IMGSHP"},
       {"0L", "1R", "0T", "1B", "5F"},
       "ABCD",
       {6},
       "image0"},
      {"prepared image tag, built without port, status or command handler",
       [](auto& p, char* t) {
         // The tag itself gets no port and no status, so the row passes only if SendImageTag
         // supplies the processor's own ones for the transfer.
         TTAG_IMAGE tag("IMGSHP", nullptr, nullptr, nullptr);
         // Right and bottom are inclusive edges: 1R with 0B goes with the two bytes "XY", just as
         // 1R with 1B goes with the four bytes "ABCD" in the row above.
         tag.m_nRight = 1;
         tag.m_nBottom = 0;
         tag.m_pImageData->Copy("XY", 2);
         return p.SendImageTag(t, &tag);
       },
       {"IMGSHP"},
       {"1R", "0B"},
       "XY",
       {6},
       "image0"},
      {"script message",
       [](auto& p, char* t) { return p.WriteScriptMessage(t, "a.txt", 3, 2, true, "script", 6); },
       {"TPLSMS"},
       {Quoted("a.txt", "FILE") + "3WG1DEF"},
       "script",
       {7},
       "script0"},
      {"script session",
       [](auto& p, char* t) { return p.WriteScriptSession(t, "b.txt", 0, 2, false, "session", 7); },
       {"TPLSES"},
       {Quoted("b.txt", "FILE") + "0WG0DEF"},
       "session",
       {7},
       "script3"},
      {"file",
       [](auto& p, char* t) { return p.WriteFile(t, "f.bin", 2, 6, 1, 4, "file", 4); },
       {"FILSTO"},
       {Quoted("f.bin", "FILE") + "6CMP4TYPE1WG"},
       "file",
       {12},
       "file0"},
      {"trigger", [](auto& p, char* t) { return p.SendTriggerEvent(t, 3); }, {"TRGEVT"}, {"3T"}, "", {}, "trigger"},
      {"application code",
       [](auto& p, char* t) { return p.WriteApplicationCode(t, "app", 3, 2, true, 6); },
       {"APPCOD"},
       {Quoted("MainApplication", "FILE") + "6CMP1STORE"},
       "app",
       {1},
       "code0"},
      {"boot code",
       [](auto& p, char* t) { return p.WriteBootCode(t, "boot", 4, 2, TTAG_CODE_TRANSFER_GUARD); },
       {"BOTMOD", "BOTMOD", "BOTCOD"},
       {Quoted("BootCode", "FILE") + "0CMP"},
       "boot",
       {3},
       "code2"},
      {"flash image",
       [&](auto& p, char* t) {
         // Of the two flags after the start address, the first comes out as 1REBOOT and the second
         // as 0BOOTMODEFLASHIMAGE. The flash read row passes them the other way round, so swapping
         // them would fail in both rows.
         return p.WriteFlashImage(t, flash.data(), static_cast<unsigned>(flash.size()), 2, 4096, true, false, 0, false,
                                  TTAG_CODE_TRANSFER_GUARD);
       },
       {"FLSMOD", "FLSMOD", "FLSSTO"},
       {Quoted("FlashImage", "FILE"), "4096STARTADDRESS", "0BOOTMODEFLASHIMAGE", flashCrc, "1REBOOT"},
       flash,
       {14},
       "code4"},
      {"flash read",
       [](auto& p, char* t) { return p.ReadFlashImage(t, 2, 4096, 100, false, true, 6, TTAG_CODE_TRANSFER_GUARD); },
       {"FLSMOD", "FLSMOD", "FLSRET"},
       {Quoted("FlashImage", "FILE") + "6CMP", "4096STARTADDRESS100SIZE1BOOTMODEFLASHIMAGE", "0REBOOT"},
       "",
       {15},
       "code5"},
      {"decode result",
       [](auto& p, char* t) { return p.SendDecodeResult(t, "data", 4, 2, "Q", "]Q", true, false, false, true, 7, 0); },
       {"DECRES"},
       {Quoted("Q", "CID"), Quoted("]Q", "AID"), "0WCHAR", "7SEQNUM"},
       "data",
       {17},
       "image2"},
      {"decode result from 16-bit text",
       [](auto& p, char* t) { return p.SendDecodeResult(t, u"hi", 2, 2, "Q", "]Q", false, false, false, 1, 0); },
       {"DECRES"},
       {"1WCHAR"},
       std::string("h\0i\0", 4),
       {17},
       "image2"},
      {"decode ack",
       [](auto& p, char* t) { return p.SendDecodeAck(t, 2, true, false, 9); },
       {"DECACK"},
       {"9SEQNUM"},
       "",
       {19},
       "image3"},
      {"system information request",
       [](auto& p, char* t) { return p.SendSystemInformationRequest(t, 2, "01", "scanner", true); },
       {"GETSYS"},
       {Quoted("01", "DEVADDR"), Quoted("scanner", "DEVNAME")},
       "",
       {21},
       "image4"},
      {"system information",
       [](auto& p, char* t) { return p.SendSystemInformation(t, 2, "01", "scanner", false, 5); },
       {"SYSINF"},
       {"5WG"},
       "",
       {23},
       "image5"},
      {"menu command",
       [](auto& p, char* t) { return p.SendMenuCommand(t, 2, "dev", true, true, false, "BEPEXE1.", 8); },
       {"MNUCMD"},
       {"1CMDRSPREQ", Quoted("dev", "DEVNAME")},
       "BEPEXE1.",
       {25},
       "image6"},
      {"menu response",
       [](auto& p, char* t) { return p.SendMenuResponse(t, 2, "dev", false, "BEPEXE1\x06.", 9); },
       {"MNURSP"},
       {Quoted("dev", "DEVNAME")},
       "BEPEXE1\x06.",
       {27},
       "image7"},
      {"non-menu command",
       [](auto& p, char* t) { return p.SendNonMenuCommand(t, 2, "dev", false, true, "REVINF", 6); },
       {"NMNCMD"},
       {"1CMDRSPREQ"},
       "REVINF",
       {29},
       "image8"},
      {"non-menu response",
       [](auto& p, char* t) { return p.SendNonMenuResponse(t, 2, "dev", false, "answer", 6); },
       {"NMNRSP"},
       {Quoted("dev", "DEVNAME")},
       "answer",
       {31},
       "image9"},
      {"activity status",
       [](auto& p, char* t) {
         // This sender is a free function rather than a method, so it borrows the processor's port
         // and status. That way its frame and transfer type end up where the common checks below
         // look for them.
         return SendActivityStatus(p.GetCommunicationHandler(), p.GetTransferStatus(), nullptr, t, 2, 1, 5, 9, "rf");
       },
       {"ACTSTA"},
       {"1ACTIVITY5PROCESSED9TOTAL", Quoted("rf", "RFSCAN")},
       "",
       {33},
       "image10"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const SendRow& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.name);
    // A new line and status for each row keep leftover bytes or recorded types of one row out of
    // the next.
    CLoopbackLine line;
    RecordingStatus status;
    // Sending needs no consumers, so those slots stay null here; the receiver further down gets
    // them.
    TTAG_COMMAND_PROCESSOR sender(&line.EndA(), &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    // A failing ASSERT leaves the whole test function, so the rows after a failed sender are not
    // run.
    ASSERT_TRUE(row.send(sender, text)) << text;
    // This has to be compared before the receiver runs, because the receiver shares the status and
    // records its own types. A menu command, for example, is 25 when sent and 26 when received.
    EXPECT_EQ(status.types, row.types);
    EXPECT_EQ(status.GetNesting(), 0);
    const std::string bytes = Drain(line.EndB());
    const std::vector<SentFrame> frames = tagtest::SplitFrames(bytes);
    // Has to be an ASSERT: the loop below indexes row.commands by frame number, and frames.back()
    // needs at least one frame.
    ASSERT_EQ(frames.size(), row.commands.size());
    for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k].command, row.commands[k]);
    // rfind with position 0 can match only at the start, so this is a "begins with" test: the
    // protocol parameter must come first.
    EXPECT_EQ(frames.back().parameters.rfind("2P", 0), 0u) << frames.back().parameters;
    // Entries are searched as substrings, so their order among each other is free, while pieces
    // joined in one entry, such as 6CMP4TYPE1WG, must follow each other directly.
    for (const std::string& parameter : row.parameters)
      EXPECT_NE(frames.back().parameters.find(parameter), std::string::npos)
          << parameter << " in " << frames.back().parameters;
    EXPECT_EQ(frames.back().payload, row.payload);

    // A device-side processor takes the same bytes in, access-code handshake included.
    CTagTestPort device(bytes);
    // The complete input is already in the port, so waiting longer could bring nothing more; short
    // timeouts only keep a failing row quick.
    device.m_headerReadTimeoutMs = 1;
    device.m_dataReadTimeoutMs = 1;
    Consumers consumers;
    TTAG_COMMAND_PROCESSOR receiver(&device, &status, nullptr, &consumers, &consumers, &consumers, &consumers,
                                    &consumers, &consumers, &consumers);
    // One call takes one frame. The null buffer with length 0 says that nothing was read ahead, so
    // the frame start comes from the port too. One receiver must see the frames in order, since
    // the two mode messages open the mode that the code frame needs.
    for (std::size_t k = 0; k < frames.size(); ++k) receiver.ProcessReceivedCommand(text, nullptr, 0);
    // Trigger events are recorded apart from the calls, so the value 3 given to SendTriggerEvent
    // is compared here and the call checks are skipped.
    if (std::string(row.slot) == "trigger") {
      EXPECT_EQ(consumers.triggers, std::vector<int>{3});
      continue;
    }
    // Exactly one call, even for the rows with three frames: the access-code messages must be
    // handled by the processor and not reach a consumer.
    ASSERT_EQ(consumers.calls.size(), 1u) << text;
    EXPECT_EQ(consumers.calls[0].slot, row.slot);
    EXPECT_EQ(consumers.calls[0].payload, row.payload);
  }
}

// The device must receive the access codes themselves: enter first, then the code of the wanted mode.
TEST(TagCommandProcessorSend, EnteringAModeSendsTheCodesInOrder) {
  struct Row {
    bool flash;
    bool retrieve;
    // The code expected in the second frame; the first frame's code follows from the flash flag
    // alone.
    const std::string* second;
  };
  const Row rows[] = {{false, false, &kCodes.bootStore},
                      {false, true, &kCodes.bootRetrieve},
                      {true, false, &kCodes.flashStore},
                      {true, true, &kCodes.flashRetrieve}};
  for (const Row& row : rows) {
    CLoopbackLine line;
    RecordingStatus status;
    TTAG_COMMAND_PROCESSOR p(&line.EndA(), &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    // The flash flag picks the method and retrieve is its argument: {false, true} calls
    // EnterBootMode for retrieving and expects bootEnter, then bootRetrieve.
    ASSERT_TRUE(row.flash ? p.EnterFlashMode(text, row.retrieve) : p.EnterBootMode(text, row.retrieve));
    const std::vector<SentFrame> frames = tagtest::SplitFrames(Drain(line.EndB()));
    ASSERT_EQ(frames.size(), 2u);
    const std::string& enter = row.flash ? kCodes.flashEnter : kCodes.bootEnter;
    EXPECT_EQ(frames[0].command, row.flash ? "FLSMOD" : "BOTMOD");
    // The complete parameter text is compared, not a part of it, so an additional parameter in a
    // mode message would fail here.
    EXPECT_EQ(frames[0].parameters, "2P" + Quoted(enter, "PASSWORD"));
    EXPECT_EQ(frames[1].parameters, "2P" + Quoted(*row.second, "PASSWORD"));
    // The result text may be shown to a user, so the enter code must not appear in it. The empty
    // log below rules out the same leak there.
    EXPECT_EQ(std::string(text).find(enter), std::string::npos);
    EXPECT_TRUE(status.logs.empty());
  }
}

// One call that must be refused, with the reason it has to give.
struct RefusedRow {
  const char* name;
  Sender send;
  const char* text;  // nullptr: any text
};

// Illegal parameters or a wrong guard send nothing at all, not even the access codes.
TEST(TagCommandProcessorSend, RefusedMessagesPutNothingOnTheLine) {
  const RefusedRow rows[] = {
      {"file type", [](auto& p, char* t) { return p.WriteFile(t, "f", 2, 0, 0, 2, "x", 1); },
       "WriteFile failed - Illegal file parameters"},
      {"application compression", [](auto& p, char* t) { return p.WriteApplicationCode(t, "x", 1, 2, true, 9); },
       "WriteApplicationCode failed - Illegal file parameters"},
      {"boot code protocol", [](auto& p, char* t) { return p.WriteBootCode(t, "x", 1, 7, TTAG_CODE_TRANSFER_GUARD); },
       "WriteBootCode failed - Illegal file parameters"},
      {"boot code guard", [](auto& p, char* t) { return p.WriteBootCode(t, "x", 1, 2, 0); }, nullptr},
      {"flash image guard",
       [](auto& p, char* t) {
         // One above the right guard: only the exact value may pass, not just any nonzero one.
         return p.WriteFlashImage(t, "x", 1, 2, 0, false, false, 0, false, TTAG_CODE_TRANSFER_GUARD + 1);
       },
       nullptr},
      {"flash image compression",
       [](auto& p, char* t) {
         // The guard is right here, so the refusal can come only from the compression value 12.
         return p.WriteFlashImage(t, "x", 1, 2, 0, false, false, 12, false, TTAG_CODE_TRANSFER_GUARD);
       },
       "WriteFlashImage failed - Illegal file parameters"},
      {"flash read guard", [](auto& p, char* t) { return p.ReadFlashImage(t, 2, 0, 1, false, false, 0, 1); }, nullptr},
      {"trigger value", [](auto& p, char* t) { return p.SendTriggerEvent(t, 4); }, nullptr},
      {"decode ack protocol", [](auto& p, char* t) { return p.SendDecodeAck(t, 9, false, false, 0); }, nullptr},
      {"activity value",
       [](auto& p, char* t) {
         // The second 2 is the activity value, refused here, while the accepted row of the first
         // test passes 1 in that place.
         return SendActivityStatus(p.GetCommunicationHandler(), p.GetTransferStatus(), nullptr, t, 2, 2, 0, 0, "");
       },
       nullptr},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const RefusedRow& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.name);
    // This port records what is written to it, so an empty record proves that not even part of a
    // frame went out.
    CTagTestPort port;
    RecordingStatus status;
    TTAG_COMMAND_PROCESSOR p(&port, &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    EXPECT_FALSE(row.send(p, text));
    EXPECT_TRUE(port.Written().empty());
    // Rows without an expected text still have to give some reason, so the length is checked for
    // each of them.
    EXPECT_GT(std::strlen(text), 0u);
    if (row.text != nullptr) {
      EXPECT_STREQ(text, row.text);
    }
    EXPECT_EQ(status.GetNesting(), 0);
  }
}

// A line that fails while the mode is entered stops the transfer before any code goes out.
TEST(TagCommandProcessorSend, CodeIsNotSentWhenTheModeCannotBeEntered) {
  CTagTestPort port;
  // A frame takes two writes, so the third write is the header of the second BOTMOD, and the store
  // code never leaves.
  port.FailWritesFrom(3);  // header and body of the first BOTMOD go out
  RecordingStatus status;
  TTAG_COMMAND_PROCESSOR p(&port, &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  // The same arguments succeed in the boot code row of the first test, so the failing port is the
  // only possible cause here.
  EXPECT_FALSE(p.WriteBootCode(text, "boot", 4, 2, TTAG_CODE_TRANSFER_GUARD));
  const std::vector<SentFrame> frames = tagtest::SplitFrames(port.Written());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].command, "BOTMOD");
  // The transfer type belongs to the code message itself (3 in the boot code row) and must not be
  // set before the mode has been entered.
  EXPECT_TRUE(status.types.empty());
}

}  // namespace
