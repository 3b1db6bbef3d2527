// Sending and receiving tagged messages: protocol 2 in pieces on a test port, protocols 3 to 5 through the block
// transfer over an in-memory line, and the receiver's header and body checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/protocol/loopback_communication_handler.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/protocol/ttag_test_port.h"
#include "devicelink/strings/tstring.h"

namespace {

// Byte i is (7i + 3) mod 256: 3, 10, 17 and so on. As 7 is odd, 256 bytes in a row hold every byte
// value, so long payloads also carry NULs, 0x1D and other control bytes that code working by text
// or separators would stumble over.
std::string Payload(size_t n) {
  std::string p(n, '\0');
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return p;
}

// The status sees one step for the 15 bytes before the body, then one for each piece of at most
// 2048 bytes. 5000 payload bytes and their fields make a body between 4097 and 6144 bytes long,
// hence two full pieces and a rest.
TEST(TTagSend, ProtocolTwoWritesTheFrameInPiecesWithProgress) {
  CTagTestPort port;
  CTagTestStatus status;
  TTAG_FILE tag("FILSTO", &port, &status, nullptr);
  const std::string payload = Payload(5000);
  tag.SetPayload(payload.data(), 5000);
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(tag.Send(text, true), TTAG_OK);
  EXPECT_STREQ(text, "Successfully transmitted TTag data");
  // The same tag built in one go is the reference: the pieces on the port must join up to exactly
  // these bytes.
  TSTRING whole;
  ASSERT_TRUE(tag.BuildTaggedMessage(&whole, true));
  EXPECT_EQ(port.Written(), Str(whole));
  const int bodySize = static_cast<int>(whole.size) - 15;  // after header, command name and "2P"
  ASSERT_EQ(status.deltas.size(), 4u);
  EXPECT_EQ(status.deltas[0], 15);
  EXPECT_EQ(status.deltas[1], 2048);
  EXPECT_EQ(status.deltas[2], 2048);
  EXPECT_EQ(status.deltas[3], bodySize - 4096);
  EXPECT_EQ(status.positions, (std::vector<int>{0, static_cast<int>(whole.size)}));
}

// Both trigger columns count from 1, and 0 switches them off. A failed write and a cancel return
// the same code, so only the text tells the caller which of them happened.
TEST(TTagSend, FailedWritesAndCancelsAreReportedAsFailures) {
  struct Case {
    int row;
    int failWriteFrom;
    int cancelAt;
    const char* text;
  } cases[] = {
      {0, 1, 0, "Error while transmitting TTag data\r\n"},  // the header write fails
      {1, 3, 0, "Error while transmitting TTag data\r\n"},  // a body piece fails
      {2, 0, 1, "User terminated TTag transmission\r\n"},   // cancelled after the header
      {3, 0, 3, "User terminated TTag transmission\r\n"},   // cancelled in the body
  };
  for (const Case& c : cases) {
    CTagTestPort port;
    port.FailWritesFrom(c.failWriteFrom);
    CTagTestStatus status;
    status.cancelAt = c.cancelAt;
    TTAG_FILE tag("FILSTO", &port, &status, nullptr);
    const std::string payload = Payload(6000);
    tag.SetPayload(payload.data(), 6000);
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    EXPECT_EQ(tag.Send(text, true), TTAG_TRANSFER_FAILED) << "row " << c.row;
    EXPECT_STREQ(text, c.text) << "row " << c.row;
    // The payload alone is 6000 bytes, so a smaller total proves that sending stopped early. The
    // 15 leading bytes and two full body pieces, for example, come to 15 + 2 * 2048 = 4111.
    EXPECT_LT(port.Written().size(), 6000u) << "row " << c.row;
  }
}

// A missing payload buffer counts as data of length 0 and still gives a complete frame, while a
// missing port is a failure with its own text.
TEST(TTagSend, ATagWithoutPayloadBufferSendsItsFrameAndNoHandlerSendsNothing) {
  CTagTestPort port;
  CTagTestStatus status;
  TTAG_READER_CODE tag("APPCOD", &port, &status, nullptr);
  tag.SetPayloadBuffer(nullptr);
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(tag.Send(text, true), TTAG_OK);
  TSTRING expected;
  ASSERT_TRUE(tag.BuildTaggedMessage(&expected, nullptr, 0, true));
  EXPECT_EQ(port.Written(), Str(expected));
  // No data follows the last field, so the frame ends in this 0x1D byte.
  EXPECT_EQ(port.Written().back(), '\x1D');

  // The text buffer still holds the success message from above, so the check below also shows that
  // the failed send replaces it.
  TTAG_READER_CODE lonely("APPCOD", nullptr, &status, nullptr);
  EXPECT_EQ(lonely.Send(text, true), TTAG_TRANSFER_FAILED);
  EXPECT_STREQ(text, "No port for TTag data\r\n");
}

// The two byte strings form one stream, pending first. The length is compared only in rows that
// expect TTAG_OK.
struct HeaderCase {
  int row;
  std::string pending;  // bytes already received
  std::string port;     // bytes still to come from the port
  int result;
  int length;
};

// A header is 13 bytes: 0x16, 0xFE, a four-byte length with the low byte first, a carriage return
// and the six-letter command. The length counts the command too, so the bare name gives 6, and
// "2P" with one separator makes it 9. The bytes 00 00 40 00 mean 0x400000, the longest accepted;
// 01 00 40 00 is one more and is refused.
TEST(TTagReceiveHeader, CodesForEveryDamagedHeader) {
  const std::string name = "MNURSP";
  const HeaderCase cases[] = {
      {0, "", Frame(name + "2P" + kGs), TTAG_OK, 9},
      {1, Frame(name).substr(0, 4), Frame(name).substr(4), TTAG_OK, 6},  // split between pending and port
      {2, "", "\x15\xFE", TTAG_FRAME_BAD_SYN, -1},
      {3, "", "", TTAG_FRAME_BAD_SYN, -1},  // nothing arrives
      {4, "", "\x16\x00", TTAG_FRAME_BAD_MARKER, -1},
      {5, "", "\x16\xFE\x01\x02", TTAG_FRAME_NO_LENGTH, -1},
      {6, "", std::string("\x16\xFE\x00\x00\x40\x00\r", 7) + name, TTAG_OK, 0x400000},  // the maximum
      {7, "", std::string("\x16\xFE\x01\x00\x40\x00\r", 7) + name, TTAG_FRAME_BAD_LENGTH, 0x400001},
      {8, "", std::string("\x16\xFE\x09\x00\x00\x00\n", 7) + name, TTAG_FRAME_BAD_CR, 9},
      {9, "", std::string("\x16\xFE\x05\x00\x00\x00\r", 7) + name, TTAG_FRAME_NO_COMMAND, 5},
      {10, "", Frame(name).substr(0, 10), TTAG_FRAME_NO_COMMAND, 6},
  };
  for (const HeaderCase& c : cases) {
    CTagTestPort port(c.port);
    // 7 differs from the default limits in CCommunicationHandler, so the loop over readTimeouts
    // below proves that header reads take their limit from this field.
    port.m_headerReadTimeoutMs = 7;
    TSTRING pending(c.pending.data(), static_cast<unsigned>(c.pending.size()));
    TSTRING command, log;
    int length = 0;
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    EXPECT_EQ(ReceiveTaggedHeader(text, &pending, &command, &length, &port, &log), c.result) << "row " << c.row;
    if (c.result == TTAG_OK) {
      EXPECT_STREQ(text, "Successfully received command") << "row " << c.row;
      EXPECT_EQ(Str(command), name) << "row " << c.row;
      EXPECT_EQ(length, c.length) << "row " << c.row;
      EXPECT_EQ(pending.size, 0u) << "row " << c.row;
      // The log takes only what came from the port: 13 bytes in row 0, but 9 in row 1, where 4
      // were already pending. Body bytes behind the header stay out of it.
      EXPECT_EQ(Str(log), c.port.substr(0, 13 - c.pending.size())) << "row " << c.row;
    } else {
      // Failing rows fix the code and leave the wording open; the text must just not claim
      // success.
      EXPECT_STRNE(text, "Successfully received command") << "row " << c.row;
    }
    for (unsigned timeout : port.readTimeouts) EXPECT_EQ(timeout, 7u) << "row " << c.row;
  }
}

// A wrong first byte empties pending but takes nothing from the port, where all 10 bytes stay
// unread. The null text shows that a caller may do without the message.
TEST(TTagReceiveHeader, AfterAFailureOnlyPendingIsConsumed) {
  CTagTestPort port("more bytes");
  TSTRING pending("\x15\xFE");
  TSTRING command, log;
  int length = 0;
  EXPECT_EQ(ReceiveTaggedHeader(nullptr, &pending, &command, &length, &port, &log), TTAG_FRAME_BAD_SYN);
  EXPECT_EQ(pending.size, 0u);
  EXPECT_EQ(port.Unread(), 10u);
}

// The remaining count stands for what the header's length leaves after the command name. It may
// exceed the bytes given, which acts out a sender that falls silent.
struct BodyCase {
  int row;
  std::string bytes;
  int remaining;
  bool ok;
  const char* text;
};

// The body starts with a decimal protocol number and an upper-case P. Row 3 holds 2^31, one more
// than a 32-bit int can store. In row 9 only 5 of 10 bytes arrive, so the text names the 5 that
// are missing.
TEST(TTagReceiveBody, ProtocolNumberChecksAndTheRestOfTheBody) {
  const BodyCase cases[] = {
      {0, "2P1RSPREQ" + kGs + "abc", 13, true, "unchanged"},
      {1, "12P" + kGs, 4, false, "Bad protocol\r\n"},  // read as twelve, outside 2..5
      {2, "9P" + kGs, 3, false, "Bad protocol\r\n"},
      {3, "2147483648P" + kGs, 12, false, "Bad protocol\r\n"},  // digits are capped
      {4, "xP" + kGs, 3, false, "Bad protocol\r\n"},
      {5, "2p" + kGs, 3, false, "Incorrect protocol parameter name\r\n"},
      {6, "", 3, false, "Timeout while waiting for protocol\r\n"},
      {7, "2", 3, false, "Timeout while waiting for protocol\r\n"},
      {8, "22", 2, false, "Bad protocol\r\n"},  // the protocol runs past the frame
      {9, "2P" + kGs + "ab", 10, false, "Timeout while waiting for remaining 5 bytes of TTag data\r\n"},
  };
  for (const BodyCase& c : cases) {
    CTagTestPort port(c.bytes);
    port.m_dataReadTimeoutMs = 5;
    CTagTestStatus status;
    TTAG_MENU_COMMAND tag("MNURSP", &port, &status, nullptr);
    TSTRING pending;
    // Filled beforehand so that row 0 can show that success leaves the text alone.
    char text[TTAG_RESULT_TEXT_SIZE] = "unchanged";
    EXPECT_EQ(tag.ReceiveBody(&pending, text, c.remaining), c.ok) << "row " << c.row;
    EXPECT_STREQ(text, c.text) << "row " << c.row;
    for (unsigned timeout : port.readTimeouts) EXPECT_EQ(timeout, 5u) << "row " << c.row;
    if (c.ok) {
      // The two bytes "2P" are used up, and everything behind them is handed back in pending.
      EXPECT_EQ(Str(pending), c.bytes.substr(2)) << "row " << c.row;
      EXPECT_EQ(tag.m_nProtocol, 2);
    }
  }
}

TEST(TTagReceive, AFrameSentWithProtocolTwoLoadsIntoTheSameKindOfTag) {
  CTagTestPort out;
  CTagTestStatus status;
  TTAG_DECODE_RESULT sender("DECRES", &out, &status, nullptr);
  const std::string data = Payload(25000);
  ASSERT_EQ(sender.SetDecodeResult(data.data(), 25000, 2, "A", "]E0", true, false, false, true, 77, -5), TTAG_OK);
  ASSERT_EQ(sender.Send(nullptr, true), TTAG_OK);

  // The receiver finds part of the frame already read and the rest on the port.
  CTagTestPort in(out.Written().substr(40));
  // 40 bytes reach past the 13-byte header, so 27 body bytes are already in memory when the body
  // is read, and the receiver has to join them with what the port delivers.
  TSTRING pending(out.Written().data(), 40);
  TSTRING command;
  int length = 0;
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(ReceiveTaggedHeader(text, &pending, &command, &length, &in, nullptr), TTAG_OK);
  TTAG_DECODE_RESULT receiver("DECRES", &in, &status, nullptr);
  // The header's length includes the six-letter command, which has been read by now, so length - 6
  // bytes are left.
  EXPECT_EQ(receiver.ReceiveAndLoad(&pending, text, length - 6), TTAG_OK) << text;
  EXPECT_TRUE(Str(*receiver.Data()) == data);
  EXPECT_EQ(Str(*receiver.m_pAid), "]E0");
  EXPECT_EQ(receiver.m_nSeqNum, 77);
  EXPECT_EQ(receiver.m_nImd, -5);
  EXPECT_EQ(receiver.m_nResponseRequired, 1);
}

TEST(TTagReceive, ProtocolsThreeToFiveGoThroughTheBlockTransfer) {
  for (int protocol : {3, 4, 5}) {
    CLoopbackLine line;
    CLoopbackCommunicationHandler& deviceEnd = line.EndA();
    CLoopbackCommunicationHandler& hostEnd = line.EndB();
    CTagTestStatus sendStatus, receiveStatus;
    TTAG_FILE sender("FILSTO", &hostEnd, &sendStatus, nullptr);
    const std::string data = Payload(3000 + static_cast<size_t>(protocol));
    sender.SetPayload(data.data(), static_cast<unsigned>(data.size()));
    ASSERT_EQ(sender.SetIntParameter("P", protocol), TTAG_OK);
    ASSERT_EQ(sender.SetStringParameter("FILE", "cfg.txt"), TTAG_OK);

    int receiveResult = 0;
    std::string receiveText;
    TTAG_FILE receiver("FILSTO", &deviceEnd, &receiveStatus, nullptr);
    // The block transfer needs answers from the other end while Send is still running, so the
    // receiver gets a thread of its own. If the header fails, the thread returns early with
    // receiveText empty, which the text comparison below catches.
    std::thread device([&] {
      TSTRING pending, command;
      int length = 0;
      char text[TTAG_RESULT_TEXT_SIZE] = {};
      // The wait may begin before the sender has written anything, so this limit has to cover the
      // sender's start as well.
      deviceEnd.m_headerReadTimeoutMs = 5000;
      if (ReceiveTaggedHeader(text, &pending, &command, &length, &deviceEnd, nullptr) != TTAG_OK) return;
      receiveResult = receiver.ReceiveAndLoad(&pending, text, length - 6);
      receiveText = text;
    });
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    const int sent = sender.Send(text, false);
    // The thread writes receiveResult and receiveText without a lock, so they may be read only
    // after this join.
    device.join();
    EXPECT_EQ(sent, TTAG_OK) << "P " << protocol << ": " << text;
    EXPECT_EQ(receiveResult, TTAG_OK) << "P " << protocol << ": " << receiveText;
    EXPECT_EQ(receiveText, "Successfully received TTag data");
    EXPECT_EQ(receiver.m_nProtocol, protocol);
    EXPECT_EQ(Str(*receiver.m_pFile), "cfg.txt");
    EXPECT_TRUE(Str(*receiver.Data()) == data) << "P " << protocol;
  }
}

// A device that misbehaves during the block transfer, scripted one answer per write of the engine: each
// block-transfer failure reaches the caller as its own text.
TEST(TTagBlockTransfer, FailuresOfTheTransferBecomeTheirTexts) {
  using Bytes = std::vector<uint8_t>;
  // 0x06 and 0x15 are the ASCII codes ACK and NAK, and 0x1B is ESC. The place of the ESC decides
  // the text: in row 0 it comes instead of the C that lets the sender begin, in row 1 after it.
  const Bytes C = {'C'}, A = {0x06}, N = {0x15}, E = {0x1B};
  struct Row {
    int row;
    std::vector<Bytes> answers;
    int cancelAt;
    const char* text;
  } sending[] = {
      {0, {E}, 0, "TModem Download - Receiver not ready to receive data\r\n"},
      {1, {C, E}, 0, "TModem Download - Receiver terminated download\r\n"},
      {2, {C, A, A}, 2, "TModem Download - User terminated download\r\n"},
      {3, {C, A, A, N, N, A, N, N, A, N}, 0, "Error while transmitting TMODEM image\r\n"},  // NAKs to the last retry
  };
  for (const Row& r : sending) {
    CLoopbackCommunicationHandler port(r.answers);
    CTagTestStatus status;
    status.cancelAt = r.cancelAt;
    TTAG_FILE tag("FILSTO", &port, &status, nullptr);
    tag.SetPayload("data", 4);
    // Protocol 4 goes through the block transfer, so the scripted answers meet that engine.
    ASSERT_EQ(tag.SetIntParameter("P", 4), TTAG_OK);
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    EXPECT_EQ(tag.Send(text, false), TTAG_TRANSFER_FAILED) << "row " << r.row;
    EXPECT_STREQ(text, r.text) << "row " << r.row;
  }

  // An ESC from the transmitter is told apart from silence: with no answers scripted at all, the
  // receiver reports an illegal block size.
  const struct {
    int row;
    std::vector<Bytes> answers;
    const char* text;
  } receiving[] = {
      {0, {E}, "Transmitter terminated TMODEM\r\n"},
      {1, {}, "Illegal TMODEM block size received\r\n"},
  };
  for (const auto& r : receiving) {
    CLoopbackCommunicationHandler port(r.answers);
    CTagTestStatus status;
    TTAG_FILE tag("FILSTO", &port, &status, nullptr);
    // With "4P" already pending, the protocol is known without a read, and the scripted answers
    // are left for the block transfer.
    TSTRING pending("4P");
    char text[TTAG_RESULT_TEXT_SIZE] = {};
    EXPECT_EQ(tag.ReceiveAndLoad(&pending, text, 100), TTAG_TRANSFER_FAILED) << "row " << r.row;
    EXPECT_STREQ(text, r.text) << "row " << r.row;
  }
}

}  // namespace
