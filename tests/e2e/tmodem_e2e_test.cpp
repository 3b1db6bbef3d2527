// TMODEM over a real pseudo-terminal, through the serial communication handler, against the independent peer in
// both roles, with the faults a line and a device commit.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "devicelink/protocol/tmodem.h"
#include "devicelink/protocol/tmodem_test_support.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"
#include "tests/devsim/pty_pair.h"
#include "tests/e2e/tmodem_peer.h"

namespace {

using namespace std::chrono_literals;
using tmodem_peer::Bytes;
using Clock = std::chrono::steady_clock;

// Short beside a device's, but long enough for a peer that a loaded machine (many sanitizer builds on few cores)
// leaves unscheduled for a while: our receiver asks for the start only a few times, one byte timeout apart, and
// takes the header block within one. The acknowledgement wait is longer than the peer takes to drain the line
// (two or three of its byte timeouts) before it answers a damaged block.
constexpr int kByteTimeoutMs = 400;
constexpr int kAckWaitMs = 3000;

Bytes Text(std::size_t n) {
  static const char words[] = "imager settings, decoder table 7, baud 115200; ";
  Bytes b(n);
  // The index walks the sentence in steps of five and slips by one more after each eleven bytes,
  // so the text is not a plain repeat but still has few distinct letters. The - 1 keeps the
  // terminating NUL out: with 47 characters, i = 10 gives 50 % 47 = 3 and i = 11 gives 56 % 47 =
  // 9.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(words[(i * 5 + i / 11) % (sizeof words - 1)]);
  return b;
}

// The peer's own CRC, which every transfer below relies on.
TEST(TmodemPeer, CrcOfTheCheckString) {
  const std::string check = "123456789";
  // 0x31C3 is the well-known check value for this string with polynomial 0x1021 and start value 0,
  // so it ties the peer to the standard rather than to the engine.
  EXPECT_EQ(tmodem_peer::Crc(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x31C3);
  // A length of zero returns the start value without reading through the null pointer.
  EXPECT_EQ(tmodem_peer::Crc(nullptr, 0), 0);
}

// Joins one engine to one pseudo-terminal: the engine works on the slave side through m_port, the
// peer on the master side in a thread of its own. GoogleTest builds a new fixture for each test,
// so a test that closes the line does not spoil the next one. Within a test the line and m_modem
// are reused, which is why Send and Receive flush first.
class TmodemOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // The abort flag lives outside the fixture, so it would outlast a test that sets it; clearing
    // it here and in TearDown keeps tests independent of their order.
    ClearAbortFlag();
    TSTRING mode((m_pty.SlavePath() + ":115200,N,8,1").c_str());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no transfer runs on a port
    // that did not open.
    ASSERT_EQ(m_port.Open(&mode, true, false, false, false), 1);
    UseShortTimeouts(m_modem, kByteTimeoutMs, kAckWaitMs);
  }
  void TearDown() override { ClearAbortFlag(); }

  // Our sender against the peer receiver.
  int Send(const Bytes& data, tmodem_peer::ReceiverOptions options, tmodem_peer::ReceiverResult& peer,
           bool header = true, int mode = 0, bool waitForFinalAck = false) {
    // Runs on the peer's thread. The pair owns the master descriptor, so the peer asks it to close
    // instead of closing the number itself, which would leave the pair with a stale descriptor.
    options.hangUp = [this] { m_pty.CloseMaster(); };
    // Must come before the peer starts, or the flush could swallow the peer's first 'C'.
    DropStaleBytes();
    // The async policy forces a real thread; a deferred call would start only at get(), after our
    // side had already finished waiting for a partner. The lambda refers to locals of this
    // function, so get() has to come before the return.
    auto peerRun = std::async(std::launch::async, [&] { return tmodem_peer::RunReceiver(m_pty.MasterFd(), options); });
    const int result = m_modem.Send(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                                    nullptr, 0, waitForFinalAck, header, mode);
    peer = peerRun.get();
    return result;
  }

  // The peer sender against our receiver.
  int Receive(const Bytes& data, tmodem_peer::SenderOptions options, tmodem_peer::SenderResult& peer, TSTRING& out) {
    options.hangUp = [this] { m_pty.CloseMaster(); };
    DropStaleBytes();
    auto peerRun =
        std::async(std::launch::async, [&] { return tmodem_peer::RunSender(m_pty.MasterFd(), data, options); });
    const int result = m_modem.Receive(&out, 0xFFFFFFFFu);
    // Joins the peer, so its result is complete and nothing of it still uses the line when the
    // caller goes on.
    peer = peerRun.get();
    return result;
  }

  // What an earlier transfer of the same test left on the line (blocks sent after the peer stopped reading) would
  // reach the next peer before its own transfer: it goes, both ways.
  void DropStaleBytes() {
    tcflush(m_pty.MasterFd(), TCIOFLUSH);
    m_port.WaitAndPurgeInput(0);
  }

  // Members are destroyed in reverse order: the engine goes before the status and port it points
  // to, and the port before the terminal under it. Keep this order when adding members.
  devsim::PtyPair m_pty;
  CSerialCommunicationHandler m_port;
  CRecordingTransferStatus m_status;
  TMODEM m_modem{&m_port, &m_status, nullptr};
};

// A sender that gives up right after its header announcement is heard, not taken for the header's first byte.
TEST(TmodemPeer, ReceiverLeavesOnEscapeWhileAwaitingTheHeader) {
  tmodem_peer::ReceiverMachine machine{tmodem_peer::ReceiverOptions{}};
  const uint8_t announcement = 0x00, escape = 0x1B;
  // With default options 0x00 is answered with ACK and the machine then waits for a header block
  // of 130 bytes. A lone ESC is far short of that, so it has to be recognised before the length
  // check.
  ASSERT_TRUE(machine.Feed(&announcement, 1).took);
  ASSERT_FALSE(machine.Done());
  EXPECT_TRUE(machine.Feed(&escape, 1).took);
  EXPECT_TRUE(machine.Done());
  EXPECT_FALSE(machine.Result().completed);
}

TEST_F(TmodemOverPty, SenderDeliversEverySizeToTheIndependentReceiver) {
  struct Row {
    std::size_t size;
    bool header;
    std::vector<int> sizes;
  };
  // The expected sizes follow from the tail after the full blocks: 1124 leaves 100 bytes, which
  // fit a 128-byte block; 1324 leaves 300, which take a padded block of 1024; 20000 is 19 full
  // blocks and 544 bytes, hence 20 blocks.
  const Row rows[] = {{1, true, {128}},
                      {1124, true, {1024, 128}},
                      {1324, false, {1024, 1024}},
                      {20000, true, std::vector<int>(20, 1024)},
                      {20000, false, std::vector<int>(20, 1024)}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Bytes data = RandomBytes(rows[i].size, static_cast<unsigned>(i));
    tmodem_peer::ReceiverResult peer;
    ASSERT_EQ(Send(data, {}, peer, rows[i].header), TMODEM_SUCCESS) << "row " << i << " " << LastError(m_modem);
    EXPECT_TRUE(peer.completed) << "row " << i << " " << peer.note;
    EXPECT_EQ(peer.sawHeader, rows[i].header) << "row " << i;
    if (rows[i].header) {
      EXPECT_EQ(peer.header.length, rows[i].size) << "row " << i;
    }
    // The last block's padding makes the peer's data longer than what was sent, 128 bytes for a
    // size of 1. The assertion must stop the test when it is shorter, because std::equal would
    // read past its end.
    ASSERT_GE(peer.data.size(), data.size()) << "row " << i;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), peer.data.begin())) << "row " << i;
    // The peer records resent and damaged blocks too, so an exact match also shows that nothing
    // was sent twice.
    EXPECT_EQ(peer.sizes, rows[i].sizes) << "row " << i;
  }
}

TEST_F(TmodemOverPty, SenderRecoversFromANakWhileStreamingAndFromALostAck) {
  // Ten full blocks need no padding, so the peer's data can be compared whole.
  const Bytes data = RandomBytes(10 * 1024, 21);
  {
    tmodem_peer::ReceiverResult peer;
    tmodem_peer::ReceiverOptions options;
    options.nakBlock = 3;
    EXPECT_EQ(Send(data, options, peer), TMODEM_SUCCESS) << LastError(m_modem);
    EXPECT_TRUE(peer.completed) << peer.note;
    // The peer answers the first recovery byte with NAK and the second with ACK, so one clean
    // recovery costs exactly two.
    EXPECT_EQ(peer.recoveryBytes, 2);
    EXPECT_TRUE(peer.data == data);
    EXPECT_NE(m_status.Log().find("Receiver NAKed; retry #1"), std::string::npos) << m_status.Log() << peer.note;
  }
  {
    tmodem_peer::ReceiverResult peer;
    tmodem_peer::ReceiverOptions options;
    // The peer stores block 4 but stays silent, which leaves the sender one ACK short. Equality
    // with the data below shows that whatever was sent again replaced the stored copy instead of
    // being appended.
    options.loseAckOfBlock = 4;
    EXPECT_EQ(Send(data, options, peer), TMODEM_SUCCESS) << LastError(m_modem);
    EXPECT_TRUE(peer.completed) << peer.note;
    EXPECT_TRUE(peer.data == data);
  }
}

TEST_F(TmodemOverPty, APlainReceiverGetsUncompressedStopAndWaitBlocks) {
  const Bytes data = Text(6000);
  tmodem_peer::ReceiverResult peer;
  tmodem_peer::ReceiverOptions options;
  // The peer answers the announcement with NAK, so mode 6 is never agreed on and the data has to
  // come as it is.
  options.takeHeader = false;
  EXPECT_EQ(Send(data, options, peer, true, 6), TMODEM_SUCCESS) << LastError(m_modem);
  EXPECT_TRUE(peer.completed);
  EXPECT_FALSE(peer.sawHeader);
  // 6000 bytes are five full blocks and 880 bytes, padded to a sixth: 6 * 1024 = 6144. Repetitive
  // text sent compressed would have come out shorter.
  ASSERT_EQ(peer.data.size(), 6144u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), peer.data.begin()));
}

TEST_F(TmodemOverPty, SenderEndsWithTheResultOfEachReceiverFailure) {
  struct Row {
    const char* name;
    tmodem_peer::ReceiverOptions options;
    bool waitForFinalAck;
    int result;
    const char* lastError;
  };
  tmodem_peer::ReceiverOptions escape, hangUp, finalAck;
  escape.escapeAtBlock = 2;
  hangUp.hangUpAtBlock = 2;
  finalAck.sendFinalAck = true;
  // The second and third rows differ only in the peer's extra ACK after the end: without it a
  // sender told to wait for it reports failure. The hang-up row stays last because it closes the
  // master side, leaving no line for a row after it.
  const Row rows[] = {
      {"ESC", escape, false, TMODEM_TERMINATED_BY_PEER, "Receiver terminated TMODEM"},
      {"no completion", {}, true, TMODEM_RECEIVER_UNRESPONSIVE, "Receiver not responding after download completion"},
      {"completion", finalAck, true, TMODEM_SUCCESS, ""},
      {"hang-up", hangUp, false, TMODEM_RECEIVER_UNRESPONSIVE, "TModem receiver is unresponsive"},
  };
  const Bytes data = RandomBytes(5000, 22);
  for (const Row& row : rows) {
    tmodem_peer::ReceiverResult peer;
    const auto start = Clock::now();
    EXPECT_EQ(Send(data, row.options, peer, true, 0, row.waitForFinalAck), row.result) << row.name;
    EXPECT_EQ(LastError(m_modem), row.lastError) << row.name;
    // Bounds a failure that would otherwise show up as a hang; the peer itself gives up after 8
    // seconds by default.
    EXPECT_LT(Clock::now() - start, 10s) << row.name;
  }
}

TEST_F(TmodemOverPty, ReceiverTakesEverySizeFromTheIndependentSender) {
  // Streaming is tried only together with a header; the first two pairs are stop-and-wait with and
  // without one.
  for (const auto& [header, streaming] : {std::pair{true, false}, {false, false}, {true, true}}) {
    for (std::size_t size : {1u, 1124u, 1324u, 30000u}) {
      const Bytes data = RandomBytes(size, static_cast<unsigned>(size));
      tmodem_peer::SenderOptions options;
      options.useHeader = header;
      options.streaming = streaming;
      tmodem_peer::SenderResult peer;
      // With a header the buffer starts at 16 and has to grow to the announced length. Without one
      // it is given room for the padded data up front: 30000 bytes arrive as 30 blocks of 1024, or
      // 30720.
      TSTRING out(header ? 16 : 32768, true);
      ASSERT_EQ(Receive(data, options, peer, out), TMODEM_SUCCESS) << size << " " << LastError(m_modem);
      EXPECT_TRUE(peer.completed) << peer.note;
      // Only a header tells the receiver where the data ends; without one, a single byte arrives
      // as a block of 128 and the padding stays in.
      EXPECT_EQ(m_modem.PaddingIncluded(), !header);
      ASSERT_EQ(out.size, header ? size : tmodem_peer::Bytes::size_type(out.size)) << size;
      EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(out.buffer))) << size;
    }
  }
}

TEST_F(TmodemOverPty, ReceiverRecoversFromLineFaults) {
  struct Row {
    const char* name;
    tmodem_peer::SenderOptions options;
    const char* logged;
  };
  // Each text is a fragment the receiver must log, which proves that the fault really occurred and
  // was noticed, not just that the transfer succeeded.
  Row rows[] = {{"corrupted CRC", {}, "CRC mismatch"},
                {"dropped byte", {}, "Failed to read CRC"},
                {"repeated block", {}, "Lower block number 2"},
                {"lower number before any block", {}, "Bad block number 0"},
                {"corrupted CRC while streaming", {}, "Received recovery byte"},
                {"dropped byte while streaming", {}, "Received recovery byte"}};
  rows[0].options.corruptCrcOfBlock = 2;
  rows[1].options.dropByteOfBlock = 3;
  rows[2].options.repeatBlock = 2;
  rows[3].options.lowerNumberFirst = true;
  rows[4].options.corruptCrcOfBlock = 2;
  rows[4].options.streaming = true;
  rows[5].options.dropByteOfBlock = 4;
  rows[5].options.streaming = true;
  // 5000 bytes make five blocks, so the faults at blocks 2, 3 and 4 fall inside the transfer.
  const Bytes data = RandomBytes(5000, 23);
  for (const Row& row : rows) {
    tmodem_peer::SenderResult peer;
    TSTRING out(16, true);
    // A new status and engine for each row, so the log searched below holds only this row's
    // messages. The Receive helper is bound to m_modem, so its steps are repeated here.
    CRecordingTransferStatus status;
    TMODEM modem(&m_port, &status, nullptr);
    UseShortTimeouts(modem, kByteTimeoutMs, kAckWaitMs);
    auto options = row.options;
    options.hangUp = [this] { m_pty.CloseMaster(); };
    auto peerRun =
        std::async(std::launch::async, [&] { return tmodem_peer::RunSender(m_pty.MasterFd(), data, options); });
    EXPECT_EQ(modem.Receive(&out, 0xFFFFFFFFu), TMODEM_SUCCESS) << row.name << " " << LastError(modem);
    peer = peerRun.get();
    EXPECT_TRUE(peer.completed) << row.name << " " << peer.note;
    EXPECT_EQ(std::string(out.buffer, out.size), std::string(data.begin(), data.end())) << row.name;
    EXPECT_NE(status.Log().find(row.logged), std::string::npos) << row.name << ": " << status.Log();
  }
}

TEST_F(TmodemOverPty, ReceiverFailsClearlyOnBadAnnouncementsAndOnTheSendersEnd) {
  struct Row {
    const char* name;
    tmodem_peer::SenderOptions options;
    std::size_t size;
    int result;
    const char* lastError;
  };
  // Builds options whose header fields are sent as given, whatever the data is. The last field, 1,
  // is the value RunSender also announces by default.
  const auto announce = [](uint32_t padded, uint32_t length, uint32_t mode) {
    tmodem_peer::SenderOptions o;
    o.overrideHeader = true;
    o.header = {padded, length, mode, 1};
    return o;
  };
  tmodem_peer::SenderOptions escape, hangUp;
  escape.escapeAtBlock = 2;
  hangUp.hangUpAtBlock = 2;
  // The 2000 bytes travel as two blocks, 2048 bytes with padding: less than the 3000 announced in
  // the third row. In the fourth, random bytes are announced as mode 6 and cannot be expanded. The
  // hang-up row comes last because it closes the line.
  const Row rows[] = {
      {"4 GiB announced", announce(0xFFFFFC00u, 0xFFFFFFF0u, 0), 2000, TMODEM_TOO_LARGE,
       "Receiver refusing data from transmitter (too large)"},
      {"above the message limit", announce(5u << 20, 5u << 20, 0), 2000, TMODEM_TOO_LARGE,
       "Receiver refusing data from transmitter (too large)"},
      {"longer than sent", announce(2048, 3000, 0), 2000, TMODEM_LENGTH_MISMATCH,
       "Received TModem data is shorter than announced"},
      {"not deflated", announce(2048, 4000, 6), 2000, TMODEM_EXPANSION_FAILED,
       "Received TModem data could not be expanded"},
      {"ESC", escape, 5000, TMODEM_TERMINATED_BY_PEER, "Transmitter terminated TMODEM"},
      {"hang-up", hangUp, 5000, TMODEM_BLOCK_START_TIMEOUT, "Receiver timed out while waiting for TModem block size"},
  };
  for (const Row& row : rows) {
    const Bytes data = RandomBytes(row.size, 24);
    tmodem_peer::SenderResult peer;
    TSTRING out(16, true);
    const auto start = Clock::now();
    EXPECT_EQ(Receive(data, row.options, peer, out), row.result) << row.name;
    EXPECT_EQ(LastError(m_modem), row.lastError) << row.name;
    EXPECT_EQ(m_modem.GetState(), TMODEM_STATE::Failed) << row.name;
    EXPECT_LT(Clock::now() - start, 10s) << row.name;
  }
}

TEST_F(TmodemOverPty, AnUnknownModeIsRefusedAndTheDataStillArrivesPlain) {
  tmodem_peer::SenderOptions options;
  options.overrideHeader = true;
  // Padded size and length are true for 2000 bytes; only mode 9 is at fault, so the refusal can
  // have no other cause.
  options.header = {2048, 2000, 9, 1};
  const Bytes data = RandomBytes(2000, 25);
  tmodem_peer::SenderResult peer;
  TSTRING out(4096, true);
  EXPECT_EQ(Receive(data, options, peer, out), TMODEM_SUCCESS) << LastError(m_modem);
  EXPECT_FALSE(peer.headerAccepted);
  // The refusal stays readable as the last error although the transfer itself succeeds.
  EXPECT_EQ(LastError(m_modem), "Receiver doesn't recognize compression mode of data sent by transmitter");
  EXPECT_NE(m_status.Log().find("Compression mode 9 not recognized by receiver"), std::string::npos);
  EXPECT_FALSE(m_modem.PaddingIncluded());  // the header's length still holds for the plain data
  ASSERT_EQ(out.size, 2000u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(out.buffer)));
}

TEST_F(TmodemOverPty, AFirmwareSizeLimitAdmitsWhatTheMessageLimitRefuses) {
  m_modem.SetSizeLimit(TMODEM_MAX_FIRMWARE_SIZE);
  tmodem_peer::SenderOptions options;
  options.overrideHeader = true;
  // The same 5 MiB announcement is refused as too large under the default limit in the test of bad
  // announcements.
  options.header = {5u << 20, 5u << 20, 0, 1};
  const Bytes data = RandomBytes(2000, 26);
  tmodem_peer::SenderResult peer;
  TSTRING out(16, true);
  // Taken, and then found shorter than announced.
  EXPECT_EQ(Receive(data, options, peer, out), TMODEM_LENGTH_MISMATCH) << LastError(m_modem);
  EXPECT_TRUE(peer.headerAccepted);
  // Only 2048 bytes ever arrive, so a capacity of 5 MiB shows that the room was made from the
  // announcement.
  EXPECT_GE(out.GetCapacity(), 5u << 20);
}

// A wait that starts just before a whole second of the steady clock still lasts its full time, and an answer ends
// it at once.
TEST_F(TmodemOverPty, AOneSecondWaitLastsOneSecondWhereverItStarts) {
  const auto intoSecond = Clock::now().time_since_epoch() % 1s;
  // Sleeps until about 950 ms into a second: from 300 ms it waits 650, from 970 ms it waits 980
  // and lands in the next second. A wait that counted whole-second ticks would then end after some
  // 50 ms.
  std::this_thread::sleep_for((intoSecond < 950ms ? 950ms : 1950ms) - intoSecond);
  auto start = Clock::now();
  EXPECT_EQ(m_modem.WaitForAnswer(1, 0), TMODEM_ANSWER_TIMEOUT);
  EXPECT_GE(Clock::now() - start, 1s);

  const uint8_t ack = 0x06;
  // Writing to the master makes the byte input for the slave, so the answer is there before the
  // 60-second wait begins.
  ASSERT_EQ(write(m_pty.MasterFd(), &ack, 1), 1);
  start = Clock::now();
  EXPECT_EQ(m_modem.WaitForAnswer(60, 0), TMODEM_ANSWER_ACK);
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(TmodemOverPty, EscapeWhileWaitingForASilentSenderEndsTheReceiverPromptly) {
  // Set in the body because SetUp clears it; no peer runs, so the flag alone can end the wait
  // early.
  SetAbortFlag();
  TSTRING out(16, true);
  const auto start = Clock::now();
  EXPECT_EQ(m_modem.Receive(&out, 1000), TMODEM_BAD_BLOCK_START);
  EXPECT_EQ(LastError(m_modem), "Illegal TModem block size received for first block");
  EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace
