// TMODEM sender against TMODEM receiver over the in-memory line.
#include "devicelink/protocol/tmodem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "devicelink/handler/command_handler.h"
#include "devicelink/protocol/crc16.h"
#include "devicelink/protocol/loopback_communication_handler.h"
#include "devicelink/protocol/tmodem_header.h"
#include "devicelink/protocol/tmodem_test_support.h"
#include "devicelink/winutil/win_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Text-like data that every compression mode makes smaller.
Bytes Compressible(std::size_t n) {
  static const char words[] = "scanner settings table 0x1B imager baud 115200 ";
  Bytes b(n);
  // The index moves 7 places per byte and slips one more every 13 bytes, modulo the 47 characters
  // without the closing NUL. At i = 13 it is (91 + 1) % 47 = 45. The result depends on n alone, so
  // the data is the same on each run.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(words[(i * 7 + i / 13) % (sizeof words - 1)]);
  return b;
}

// Transfer(data, {}) runs with these defaults: a header block, mode 0 and streaming on. The tests
// fill it with designated initializers, which C++ accepts only in declaration order, so moving a
// field can break calls such as {.header = false, .capacity = 4096}.
struct Options {
  bool header = true;
  int mode = 0;
  bool streaming = true;
  CLoopbackCommunicationHandler::Filter senderFilter;    // sees what the sender writes
  CLoopbackCommunicationHandler::Filter receiverFilter;  // sees what the receiver writes
  unsigned capacity = 64;                                // of the receiver's growable output string
};

// The result of one Transfer, filled partly by the receiving thread and complete only once that
// thread has been joined. Both codes stay at -1 until the matching call returns.
struct Outcome {
  int sent = -1, received = -1;
  std::string sendError, receiveError, receiveLog;
  Bytes data;
  bool padding = false;
  std::vector<Bytes> frames;  // every write of the sender
};

// A device starts to receive when the command that makes it receive arrives, and the sender writes that command
// after clearing its input, right before it waits for 'C'. A receiver started any earlier spends its few requests
// (retries times the byte timeout) while the sender may still be compressing, and the sender then waits in vain.
const std::string kReceiveCommand = "\x16RECEIVE\r";

// Runs receive on a thread of its own once the command has come in on end (or the line has been hung up).
std::thread ReceiveOnCommand(CLoopbackCommunicationHandler& end, std::function<void()> receive) {
  // The line end is captured by reference, so the caller has to join the thread before the line
  // goes out of scope. The callable is moved into the thread, but what it refers to must live just
  // as long.
  return std::thread([&end, receive = std::move(receive)] {
    std::string command;
    unsigned char bytes[16];
    while (command.size() < kReceiveCommand.size() && end.IsOpen()) {
      // Asking only for the bytes still missing from the command keeps whatever follows it on the
      // line for receive(). The short wait lets the loop look at IsOpen() again, so a line that
      // was hung up ends it.
      const unsigned n = end.Read(bytes, static_cast<unsigned>(kReceiveCommand.size() - command.size()), 100);
      command.append(bytes, bytes + n);
    }
    // A non-fatal check, so receive() still runs after a mismatch and the test gets a result from
    // both sides.
    EXPECT_EQ(command, kReceiveCommand);
    receive();
  });
}

int SendWithCommand(TMODEM& sender, const Bytes& data, bool waitForFinalAck, bool header, int mode) {
  return sender.Send(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                     kReceiveCommand.data(), static_cast<unsigned>(kReceiveCommand.size()), waitForFinalAck, header,
                     mode);
}

Outcome Transfer(const Bytes& data, Options options) {
  CLoopbackLine line;
  Outcome outcome;
  std::mutex framesMutex;
  // The test's own filter goes first, so the recorded frames are the bytes as they went on the
  // line, damage included. The command is recorded as well, and a write that the filter empties
  // leaves an empty frame.
  line.EndA().SetFilter([&](Bytes& bytes) {
    if (options.senderFilter) options.senderFilter(bytes);
    std::lock_guard lock(framesMutex);
    outcome.frames.push_back(bytes);
  });
  if (options.receiverFilter) line.EndB().SetFilter(options.receiverFilter);

  CRecordingTransferStatus sendStatus, receiveStatus;
  TMODEM sender(&line.EndA(), &sendStatus, nullptr);
  TMODEM receiver(&line.EndB(), &receiveStatus, nullptr);
  // Both ends need the short timeouts, because each runs out its own waits when a filter drops or
  // damages bytes.
  UseShortTimeouts(sender);
  UseShortTimeouts(receiver);
  sender.SetStreaming(options.streaming);
  TSTRING out(options.capacity, true);

  // The receiver has to be running before Send, since Send writes the command this thread is
  // waiting for and then waits for the receiver's 'C'. Receive stores its code from the other
  // thread, which is why it is read only after the join.
  std::thread receiving =
      ReceiveOnCommand(line.EndB(), [&] { outcome.received = receiver.Receive(&out, 0xFFFFFFFFu); });
  outcome.sent = SendWithCommand(sender, data, false, options.header, options.mode);
  // Everything below reads state the receiving thread was writing (the output string, its last
  // error, its log), so the join has to come first.
  receiving.join();
  outcome.sendError = LastError(sender);
  outcome.receiveError = LastError(receiver);
  outcome.receiveLog = receiveStatus.Log();
  // Copied by length, as the data may contain zero bytes, and copied at all because the output
  // string ends with this function.
  outcome.data.assign(out.buffer, out.buffer + out.size);
  outcome.padding = receiver.PaddingIncluded();
  return outcome;
}

// Block kinds (SOH/STX) and numbers of the data frames the sender wrote.
std::vector<std::pair<int, int>> DataBlocks(const std::vector<Bytes>& frames) {
  std::vector<std::pair<int, int>> blocks;
  // A data frame is 3 bytes of kind, number and inverse, the payload and 2 bytes of CRC: 3 + 128 +
  // 2 = 133 or 3 + 1024 + 2 = 1029. Size and first byte must agree, which leaves out the command
  // and single control bytes. A block that was sent again is listed again.
  for (const auto& f : frames)
    if ((f.size() == 133 && f[0] == tmodem::SOH) || (f.size() == 1029 && f[0] == tmodem::STX))
      blocks.emplace_back(f[0], f[1]);
  return blocks;
}

// Gives the first header block found, recognized by its size alone. Without one the result is an
// empty header, and the test without a header block relies on its paddedSize being 0.
tmodem::Header SentHeader(const std::vector<Bytes>& frames) {
  for (const auto& f : frames)
    if (f.size() == tmodem::kHeaderBlockSize) return tmodem::ParseHeaderFields(f.data());
  return {};
}

TEST(TmodemLoopback, BlockSizesFollowTheRemainder) {
  struct Row {
    std::size_t size;
    std::vector<std::pair<int, int>> blocks;
  };
  // A remainder of up to 128 bytes goes into a short SOH block, a larger one into a full STX
  // block. So 1124 bytes leave 100 and end with SOH, while 1324 leave 300 and take a second STX;
  // 128 and 129 are the two sides of the boundary.
  const Row rows[] = {
      {1, {{tmodem::SOH, 1}}},
      {128, {{tmodem::SOH, 1}}},
      {129, {{tmodem::STX, 1}}},
      {1024 + 100, {{tmodem::STX, 1}, {tmodem::SOH, 2}}},
      {1024 + 300, {{tmodem::STX, 1}, {tmodem::STX, 2}}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Bytes data = RandomBytes(rows[i].size, static_cast<unsigned>(i));
    const Outcome o = Transfer(data, {});
    EXPECT_EQ(o.sent, TMODEM_SUCCESS) << "row " << i << " " << o.sendError;
    EXPECT_EQ(o.received, TMODEM_SUCCESS) << "row " << i << " " << o.receiveError;
    EXPECT_EQ(o.data, data) << "row " << i;
    EXPECT_EQ(DataBlocks(o.frames), rows[i].blocks) << "row " << i;
    // The header announces both sizes, the real one and the one after padding. For 1124 bytes
    // these are 1124 and 1024 + 128 = 1152, and the receiver needs the first to cut the padding
    // off.
    const tmodem::Header h = SentHeader(o.frames);
    EXPECT_EQ(h.length, rows[i].size) << "row " << i;
    EXPECT_EQ(h.paddedSize, tmodem::PaddedSize(rows[i].size)) << "row " << i;
    EXPECT_EQ(h.flags, tmodem::kFlagConfirmEot) << "row " << i;
  }
}

TEST(TmodemLoopback, LargeTransfersWithAndWithoutStreamingAndBlockNumberWrap) {
  // 300 KiB: block numbers wrap past 255.
  const Bytes data = RandomBytes(300 * 1024 + 77, 9);
  for (bool streaming : {true, false}) {
    const Outcome o = Transfer(data, {.streaming = streaming});
    EXPECT_EQ(o.sent, TMODEM_SUCCESS) << o.sendError;
    EXPECT_EQ(o.received, TMODEM_SUCCESS) << o.receiveError;
    // Compared inside EXPECT_TRUE so that a failure doesn't print hundreds of kilobytes.
    EXPECT_TRUE(o.data == data) << "streaming " << streaming;
  }
}

// The receiver takes data up to its size limit (4 MiB, the largest tagged message) itself: the announced size is
// compared with the limit, with no block of room added on top.
TEST(TmodemLoopback, DataUpToTheSizeLimitIsTakenAndBeyondItRefused) {
  constexpr unsigned kLimit = TMODEM_MAX_MESSAGE_SIZE;
  const Bytes all = RandomBytes(kLimit + 1, 4);
  // The first two sizes sit where one extra block of room would matter: kLimit - 1024 plus 1024 is
  // just the limit, while kLimit - 1023 plus 1024 is one over it. Both must pass, as must the
  // limit itself, and one byte more is the first size refused.
  for (const unsigned size : {kLimit - 1024, kLimit - 1023, kLimit, kLimit + 1}) {
    SCOPED_TRACE(size);
    const Bytes data(all.begin(), all.begin() + size);
    const Outcome o = Transfer(data, {});
    if (size <= kLimit) {
      EXPECT_EQ(o.sent, TMODEM_SUCCESS) << o.sendError;
      EXPECT_EQ(o.received, TMODEM_SUCCESS) << o.receiveError;
      EXPECT_TRUE(o.data == data);
    } else {
      EXPECT_EQ(o.received, TMODEM_TOO_LARGE);
      EXPECT_NE(o.sent, TMODEM_SUCCESS);
    }
  }
}

TEST(TmodemLoopback, WithoutHeaderBlockThePaddingIsReportedNotHidden) {
  const Bytes data = RandomBytes(1024 + 100, 3);
  // Without a header the receiver can't learn the real length. The 1124 bytes go out as one block
  // of 1024 and one of 128, so 1152 arrive, and the last 28 are zeros that only the padding flag
  // and the log give away.
  const Outcome o = Transfer(data, {.header = false, .capacity = 4096});
  ASSERT_EQ(o.sent, TMODEM_SUCCESS) << o.sendError;
  ASSERT_EQ(o.received, TMODEM_SUCCESS) << o.receiveError;
  // Fatal, because the iterator arithmetic below needs at least data.size() bytes in the result.
  ASSERT_EQ(o.data.size(), 1024u + 128u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), o.data.begin()));
  EXPECT_TRUE(
      std::all_of(o.data.begin() + static_cast<long>(data.size()), o.data.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(o.padding);
  EXPECT_NE(o.receiveLog.find("padding"), std::string::npos);
  EXPECT_EQ(SentHeader(o.frames).paddedSize, 0u);  // no header block went out
}

TEST(TmodemLoopback, EveryCompressionModeRoundTripsAndIsAnnounced) {
  const Bytes data = Compressible(50000);
  for (int mode : {1, 2, 6, 7, 8}) {
    const Outcome o = Transfer(data, {.mode = mode});
    EXPECT_EQ(o.sent, TMODEM_SUCCESS) << "mode " << mode << " " << o.sendError;
    EXPECT_EQ(o.received, TMODEM_SUCCESS) << "mode " << mode << " " << o.receiveError;
    EXPECT_TRUE(o.data == data) << "mode " << mode;
    const tmodem::Header h = SentHeader(o.frames);
    EXPECT_EQ(h.mode, static_cast<uint32_t>(mode));
    // The announced length stays that of the expanded data, while paddedSize counts what crosses
    // the line. A paddedSize below the original size shows that the mode really compressed and did
    // not fall back to plain data.
    EXPECT_EQ(h.length, data.size());
    EXPECT_LT(h.paddedSize, data.size()) << "mode " << mode;
  }
}

TEST(TmodemLoopback, JpegModesCarryAGreyImageOfTheTransferGeometry) {
  Bytes image(480 * 640);
  // A smooth slope over rows of 480 pixels, half a step per column and an eighth per row. The
  // largest sum, 239 + 79 = 318, doesn't fit a byte and is stored as 62, so the picture has some
  // sharp edges too.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i % 480) / 2 + (i / 480) / 8);
  for (int mode : {3, 4, 5}) {
    const Outcome o = Transfer(image, {.mode = mode});
    EXPECT_EQ(o.sent, TMODEM_SUCCESS) << "mode " << mode << " " << o.sendError;
    EXPECT_EQ(o.received, TMODEM_SUCCESS) << "mode " << mode << " " << o.receiveError;
    // Fatal, since the loop below indexes the received data by the size of the image.
    ASSERT_EQ(o.data.size(), image.size()) << "mode " << mode;
    EXPECT_EQ(SentHeader(o.frames).mode, static_cast<uint32_t>(mode));
    int worst = 0;
    for (std::size_t i = 0; i < image.size(); ++i) worst = std::max(worst, std::abs(o.data[i] - image[i]));
    EXPECT_LT(worst, 24) << "mode " << mode;  // lossy, but the same picture
  }
}

// The header block is rewritten on its way (its CRC made good again), so the receiver is told a wrong length for
// correctly deflated data.
TEST(TmodemLoopback, AnExpandedLengthThatDiffersFromTheHeaderIsAFailure) {
  const Bytes data = Compressible(20000);
  // With +1 the header says 20001 but the data expands to 20000, a length mismatch. With -1 it
  // says 19999, the data holds one byte more than announced, and the expansion itself is reported
  // as failed.
  const std::pair<int, int> rows[] = {{+1, TMODEM_LENGTH_MISMATCH}, {-1, TMODEM_EXPANSION_FAILED}};
  for (const auto& [delta, expected] : rows) {
    Options options;
    options.mode = 6;
    options.senderFilter = [delta = delta](Bytes& bytes) {
      // Only the header block is touched. The data blocks pass unchanged, so any failure comes
      // from the wrong length and not from damaged data.
      if (bytes.size() != tmodem::kHeaderBlockSize) return;
      tmodem::Header h = tmodem::ParseHeaderFields(bytes.data());
      h.length = static_cast<uint32_t>(static_cast<int>(h.length) + delta);
      unsigned char block[tmodem::kHeaderBlockSize];
      tmodem::BuildHeaderBlock(h, block);
      bytes.assign(block, block + sizeof block);
    };
    const Outcome o = Transfer(data, options);
    // The sender still succeeds because every block was acknowledged; the wrong length shows only
    // in the receiver's result.
    EXPECT_EQ(o.sent, TMODEM_SUCCESS) << delta;
    EXPECT_EQ(o.received, expected) << delta << " " << o.receiveError;
    EXPECT_FALSE(o.receiveError.empty());
  }
}

TEST(TmodemLoopback, AnOutputThatCannotTakeABlockRefusesItInsteadOfLosingIt) {
  const Bytes data = RandomBytes(3000, 14);
  CLoopbackLine line;
  TMODEM sender(&line.EndA(), nullptr, nullptr);
  TMODEM receiver(&line.EndB(), nullptr, nullptr);
  UseShortTimeouts(sender);
  UseShortTimeouts(receiver);
  const std::string existing(4096, 'k');
  TSTRING readOnly(existing.c_str(), false, true);  // room enough, but no block can be written into it
  int received = -1;
  // The limit of 4096 is above the 3000 bytes sent, and no header announces a length, so the
  // refusal can come only from the output that can't be written.
  std::thread receiving = ReceiveOnCommand(line.EndB(), [&] { received = receiver.Receive(&readOnly, 4096); });
  const int sent = SendWithCommand(sender, data, false, false, 0);
  receiving.join();
  EXPECT_EQ(received, TMODEM_TOO_LARGE);
  EXPECT_EQ(LastError(receiver), "Exceeded maximum data to be received");
  EXPECT_EQ(sent, TMODEM_TERMINATED_BY_PEER);
  // The 4096 old characters must be untouched in both length and content, which shows that no part
  // of the refused block got in.
  EXPECT_EQ(std::string(readOnly.buffer, readOnly.size), existing);
}

// Random bytes don't deflate to anything smaller, so the sender drops the requested mode 6 and
// announces 0. Of 3000 bytes, 2048 fill two blocks and the other 952 need a third full one, hence
// 3 * 1024 = 3072.
TEST(TmodemLoopback, DataThatDoesNotShrinkGoesWithModeZero) {
  const Bytes data = RandomBytes(3000, 5);
  const Outcome o = Transfer(data, {.mode = 6});
  EXPECT_EQ(o.sent, TMODEM_SUCCESS);
  EXPECT_EQ(o.received, TMODEM_SUCCESS);
  EXPECT_EQ(o.data, data);
  EXPECT_EQ(SentHeader(o.frames).mode, 0u);
  EXPECT_EQ(SentHeader(o.frames).paddedSize, 3072u);
}

TEST(TmodemLoopback, ACorruptedBlockWhileStreamingIsRecoveredWithTheRecoveryExchange) {
  const Bytes data = RandomBytes(8 * 1024, 11);
  int stxSeen = 0;
  int recoveryBytes = 0;
  Options options;
  options.senderFilter = [&](Bytes& bytes) {
    // Byte 500 lies inside the payload, so the block keeps a valid number and inverse and fails on
    // its CRC alone. The counter has moved past 3 when the block is sent again, so the second copy
    // goes through intact.
    if (bytes.size() == 1029 && ++stxSeen == 3) bytes[500] ^= 0x40;  // block 3's first sending
    if (bytes.size() == 1 && bytes[0] == tmodem::RECOVER) ++recoveryBytes;
  };
  const Outcome o = Transfer(data, options);
  EXPECT_EQ(o.sent, TMODEM_SUCCESS) << o.sendError;
  EXPECT_EQ(o.received, TMODEM_SUCCESS) << o.receiveError;
  EXPECT_EQ(o.data, data);
  EXPECT_EQ(recoveryBytes, 2);  // answered NAK, then ACK
  EXPECT_NE(o.receiveLog.find("CRC mismatch"), std::string::npos);
  EXPECT_NE(o.receiveLog.find("Received recovery byte"), std::string::npos);
}

TEST(TmodemLoopback, ALostAcknowledgementIsRecoveredAndTheResentBlockReplacesTheOldCopy) {
  // Two ACKs belong to the header exchange, so losing number lost + 2 hits the answer to data
  // block lost. For 1 that is the third ACK and for 8 the tenth, which covers the first, a middle
  // and the last of the eight blocks.
  for (int lost : {1, 3, 8}) {
    const Bytes data = RandomBytes(8 * 1024, 12);
    int acks = 0;
    Options options;
    options.receiverFilter = [&](Bytes& bytes) {
      if (bytes.size() == 1 && bytes[0] == tmodem::ACK && ++acks == lost + 2) bytes.clear();  // after header ACKs
    };
    const Outcome o = Transfer(data, options);
    EXPECT_EQ(o.sent, TMODEM_SUCCESS) << "lost " << lost << " " << o.sendError;
    EXPECT_EQ(o.received, TMODEM_SUCCESS) << "lost " << lost << " " << o.receiveError;
    EXPECT_TRUE(o.data == data) << "lost " << lost;
  }
}

TEST(TmodemLoopback, ALostHeaderAcknowledgementFallsBackToPlainBlocksAndIsNotReportedAsSuccess) {
  const Bytes data = Compressible(5000);
  Options options;
  options.mode = 6;
  // The receiver's ACK of the header block reaches the sender as NAK: the sender falls back to plain
  // uncompressed blocks, while the receiver still expects deflated data.
  int acks = 0;
  // The first ACK comes before the header block is judged; the second answers the block itself.
  // Turning just that one into NAK leaves the two sides with different views of the transfer.
  options.receiverFilter = [&](Bytes& bytes) {
    if (bytes.size() == 1 && bytes[0] == tmodem::ACK && ++acks == 2) bytes[0] = tmodem::NAK;
  };
  const Outcome o = Transfer(data, options);
  // The sender has no way to notice: its plain blocks are all accepted. Only the receiver finds
  // that they are not deflated data, and which of two errors it meets depends on the bytes, so
  // either is allowed below.
  EXPECT_EQ(o.sent, TMODEM_SUCCESS) << o.sendError;
  EXPECT_EQ(DataBlocks(o.frames).size(), 5u);  // 5000 bytes, uncompressed
  EXPECT_TRUE(o.received == TMODEM_EXPANSION_FAILED || o.received == TMODEM_LENGTH_MISMATCH) << o.received;
  EXPECT_FALSE(o.receiveError.empty());
}

TEST(TmodemLoopback, CancelByEitherProgressSinkEndsBothSidesWithClearResults) {
  const Bytes data = RandomBytes(64 * 1024, 13);
  for (bool cancelSender : {true, false}) {
    CLoopbackLine line;
    // The cancel limit is a plain field, not an atomic one, so it has to be set before the
    // receiving thread starts. The other sink keeps -1, which means no limit.
    CRecordingTransferStatus sendStatus, receiveStatus;
    (cancelSender ? sendStatus : receiveStatus).m_cancelAfter = 10 * 1024;
    TMODEM sender(&line.EndA(), &sendStatus, nullptr);
    TMODEM receiver(&line.EndB(), &receiveStatus, nullptr);
    UseShortTimeouts(sender);
    UseShortTimeouts(receiver);
    TSTRING out(64, true);
    int received = -1;
    const auto start = std::chrono::steady_clock::now();
    std::thread receiving = ReceiveOnCommand(line.EndB(), [&] { received = receiver.Receive(&out, 0xFFFFFFFFu); });
    const int sent = SendWithCommand(sender, data, false, true, 0);
    receiving.join();
    // The start wait alone is 30 seconds, so ending within 10 shows that neither side sat out that
    // wait after the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    if (cancelSender) {
      EXPECT_EQ(sent, TMODEM_CANCELLED);
      EXPECT_EQ(LastError(sender), "We (transmitter) terminated TMODEM");
      // The ESC may be drained while the receiver recovers from the silence; it then fails on its own timeouts.
      EXPECT_TRUE(received == TMODEM_TERMINATED_BY_PEER || received == TMODEM_BLOCK_START_TIMEOUT) << received;
      EXPECT_FALSE(LastError(receiver).empty());
    } else {
      EXPECT_EQ(received, TMODEM_CANCELLED);
      EXPECT_EQ(LastError(receiver), "We (receiver) terminated TMODEM");
      EXPECT_EQ(sent, TMODEM_TERMINATED_BY_PEER);
      EXPECT_EQ(LastError(sender), "Receiver terminated TMODEM");
    }
    EXPECT_EQ(sender.GetState(), TMODEM_STATE::Failed);
    EXPECT_LE(out.size, 11u * 1024u);  // blocks accepted so far stay
  }
}

// Runs our sender against a receive call given as a function, over a fresh in-memory line.
std::pair<int, int> SendTo(const Bytes& data, const std::function<int(TMODEM&)>& receive) {
  CLoopbackLine line;
  TMODEM sender(&line.EndA(), nullptr, nullptr);
  TMODEM receiver(&line.EndB(), nullptr, nullptr);
  UseShortTimeouts(sender);
  UseShortTimeouts(receiver);
  int received = -1;
  // The callable gets the receiver so that each caller can choose its own overload of Receive,
  // while command, timeouts and joining stay the same for all of them. The sender asks for mode 6.
  std::thread receiving = ReceiveOnCommand(line.EndB(), [&] { received = receive(receiver); });
  const int sent = SendWithCommand(sender, data, false, true, 6);
  receiving.join();
  return {sent, received};
}

TEST(TmodemLoopback, CharacterBufferAndCallbackForms) {
  const Bytes data = Compressible(5000);
  std::vector<char> buffer(8192);
  // Starts at a value that is not a valid result, so the check below proves that Receive wrote the
  // length.
  unsigned length = 99;
  auto [sent, received] = SendTo(data, [&](TMODEM& r) { return r.Receive(buffer.data(), &length, 8192); });
  EXPECT_EQ(sent, TMODEM_SUCCESS);
  EXPECT_EQ(received, TMODEM_SUCCESS);
  ASSERT_EQ(length, data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(buffer.data())));

  // A buffer smaller than the announced data is refused at the header block.
  std::tie(sent, received) = SendTo(data, [&](TMODEM& r) { return r.Receive(buffer.data(), &length, 1000); });
  EXPECT_EQ(received, TMODEM_TOO_LARGE);
  EXPECT_EQ(sent, TMODEM_TERMINATED_BY_PEER);

  // The callback sees each accepted block and can stop the transfer.
  const Bytes plain = RandomBytes(5000, 15);
  int blocks = 0;
  std::tie(sent, received) = SendTo(plain, [&](TMODEM& r) {
    // The first call gives 1 < 2 and goes on, the second 2 < 2 and stops. A block of another size
    // returns false before it is counted, which would leave the count short of 2.
    return r.Receive(1u << 20, [&](const char*, unsigned size) { return size == 1024 && ++blocks < 2; });
  });
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(received, TMODEM_CANCELLED);
  EXPECT_EQ(sent, TMODEM_TERMINATED_BY_PEER);
}

// A peer that says nothing at all, or only what a test scripts, on the single-ended virtual-clock port.
TEST(TmodemScripted, SenderResultsWhenTheReceiverMisbehaves) {
  struct Row {
    const char* name;
    std::vector<Bytes> answers;  // one per write of the sender
    bool waitForFinalAck;
    int result;
    const char* lastError;
  };
  const Bytes C = {'C'}, A = {tmodem::ACK}, N = {tmodem::NAK}, E = {tmodem::ESC};
  // Where the retries run out, two ACKs for the header are followed by N, N, A twice: a refused
  // block, then the recovery exchange with its NAK and ACK. The last N refuses the block a third
  // time and ends the transfer.
  const Row rows[] = {
      {"silent", {}, false, TMODEM_RECEIVER_NOT_READY, "TModem receiver is unresponsive"},
      {"ESC before start", {E}, false, TMODEM_RECEIVER_NOT_READY, "TModem receiver is unresponsive"},
      {"ESC at header", {C, E}, false, TMODEM_TERMINATED_BY_PEER, "Receiver terminated TMODEM"},
      {"block never acknowledged", {C, A, A}, false, TMODEM_RECEIVER_UNRESPONSIVE, "TModem receiver is unresponsive"},
      {"NAKs until the retries are used up",
       {C, A, A, N, N, A, N, N, A, N},
       false,
       TMODEM_ANSWER_NAK,
       "Receiver NAKed"},
      {"no answer to EOT",
       {C, A, A, A},
       false,
       TMODEM_RECEIVER_UNRESPONSIVE,
       "Receiver is unresponsive to finish request"},
      {"no completion",
       {C, A, A, A, A},
       true,
       TMODEM_RECEIVER_UNRESPONSIVE,
       "Receiver not responding after download completion"},
      {"completion", {C, A, A, A, {tmodem::ACK, tmodem::ACK}}, true, TMODEM_SUCCESS, ""},
      {"EOT confirmed by NAK", {C, A, A, A, N, A}, false, TMODEM_SUCCESS, ""},
      // The fallback is remembered in the last-error text although the data arrived.
      {"header block refused", {C, A, N, A, A}, false, TMODEM_SUCCESS, "TMODEM header not acknowledged by receiver"},
  };
  // 100 bytes fit one short block, so a script needs just one answer for data before the one for
  // EOT.
  const Bytes data = RandomBytes(100, 1);
  for (const Row& row : rows) {
    CLoopbackCommunicationHandler port(row.answers);
    TMODEM sender(&port, nullptr, nullptr);
    // Timeouts run on the port's own clock, so the silent rows don't wait in real time. The lambda
    // refers to the port, which is declared first and therefore outlives the sender.
    sender.SetClock([&port] { return port.Now(); });
    const int result =
        sender.Send(reinterpret_cast<const char*>(data.data()), 100, nullptr, 0, row.waitForFinalAck, true, 0);
    EXPECT_EQ(result, row.result) << row.name;
    EXPECT_EQ(LastError(sender), row.lastError) << row.name;
    EXPECT_EQ(sender.GetState(), result == TMODEM_SUCCESS ? TMODEM_STATE::Done : TMODEM_STATE::Failed) << row.name;
  }
}

// Each part of a damaged block is named, with a single retry so that the part's own code ends the transfer.
TEST(TmodemScripted, ReceiverNamesThePartOfABlockThatFailed) {
  // A valid block 1: the third byte is 255 - 1 = 254, and the CRC covers only the 128 payload
  // bytes and goes out high byte first. Each row below spoils this block in one place.
  Bytes good = {tmodem::SOH, 1, 254};
  good.resize(3 + 128, 'd');
  const uint16_t crc = Crc16(good.data() + 3, 128);
  good.push_back(static_cast<uint8_t>(crc >> 8));
  good.push_back(static_cast<uint8_t>(crc));
  const auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
  const auto change = [&](std::size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  struct Row {
    Bytes block;
    int result;
    const char* lastError;
    const char* logged;
  };
  // The rows follow the order in which a block is read. A cut leaves the next part missing, so
  // cut(103) stops after 100 of the 128 data bytes, while a change keeps the length and makes one
  // part wrong. Inverting the high CRC byte is sure to differ from the right value.
  const Row rows[] = {
      {cut(1), TMODEM_BLOCK_NUMBER_TIMEOUT, "Receiver timed out while waiting for TModem block number",
       "Failed to read block number; retry #1 : block #1"},
      {change(1, 5), TMODEM_BAD_BLOCK_NUMBER, "Mismatched TModem block number received",
       "Bad block number 5; retry #1 : expecting block #1"},
      {cut(2), TMODEM_INVERSE_TIMEOUT, "Receiver timed out while waiting for TModem inverse block number",
       "Failed to read inverse block number; retry #1 : block #1"},
      {change(2, 253), TMODEM_BAD_INVERSE, "Mismatched TModem inverse block number received",
       "Bad inverse block number; retry #1 : block #1"},
      {cut(3 + 100), TMODEM_DATA_TIMEOUT, "Receiver timed out while waiting for TModem block data",
       "Failed to read data packet; retry #1 : block #1"},
      {cut(3 + 128 + 1), TMODEM_CRC_TIMEOUT, "Receiver timed out while waiting for TModem block CRC",
       "Failed to read CRC; retry #1 : block #1"},
      {change(3 + 128, static_cast<uint8_t>(~good[3 + 128])), TMODEM_BAD_CRC, "Mismatched TModem block CRC received",
       "); retry #1 : block # 1"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    CLoopbackCommunicationHandler port(std::vector<Bytes>{row.block});
    CRecordingTransferStatus status;
    TMODEM receiver(&port, &status, nullptr);
    receiver.SetClock([&port] { return port.Now(); });
    receiver.SetRetries(1);
    TSTRING out(4096, true);
    EXPECT_EQ(receiver.Receive(&out, 4096), row.result) << "row " << i;
    EXPECT_EQ(LastError(receiver), row.lastError) << "row " << i;
    EXPECT_NE(status.Log().find(row.logged), std::string::npos) << "row " << i << ": " << status.Log();
    // Nothing of a damaged block may stay in the output, and the ESC written last tells the sender
    // that the receiver has given up.
    EXPECT_EQ(out.size, 0u) << "row " << i;
    EXPECT_EQ(port.Written().back(), tmodem::ESC) << "row " << i;
  }
}

// The sender resends the last block when its acknowledgement was lost: the resent copy replaces the old one, so a
// buffer of exactly the data's size still takes it.
TEST(TmodemScripted, AResentLastBlockFitsABufferOfExactlyTheDataSize) {
  Bytes block(3 + 128, 'd');
  block[0] = tmodem::SOH;
  block[1] = 1;
  block[2] = 254;
  const uint16_t crc = Crc16(block.data() + 3, 128);
  block.push_back(static_cast<uint8_t>(crc >> 8));
  block.push_back(static_cast<uint8_t>(crc));
  CLoopbackCommunicationHandler port(std::vector<Bytes>{block, block, {tmodem::EOT}});
  TMODEM receiver(&port, nullptr, nullptr);
  receiver.SetClock([&port] { return port.Now(); });
  std::vector<char> out(128);
  unsigned length = 0;
  // The limit equals one block. If the second copy were appended, 256 bytes would be needed and
  // the transfer would fail as too large.
  EXPECT_EQ(receiver.Receive(out.data(), &length, 128), TMODEM_SUCCESS) << LastError(receiver);
  EXPECT_EQ(length, 128u);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(128, 'd'));
}

TEST(TmodemScripted, SenderRefusesNoDataAndUnknownModes) {
  CLoopbackCommunicationHandler port(std::vector<Bytes>{});
  TMODEM sender(&port, nullptr, nullptr);
  // These calls return before anything is written or waited for, which is why no clock is set and
  // why Written() is empty at the end. The modes 9 and -1 lie just outside the range 0 to 8 used
  // by the other tests.
  EXPECT_EQ(sender.Send("x", 0, nullptr, 0, false, true, 0), TMODEM_NO_DATA);
  EXPECT_EQ(sender.Send("x", 1, nullptr, 0, false, true, 9), TMODEM_UNKNOWN_MODE);
  EXPECT_EQ(LastError(sender), "Unrecognized TModem compression mode");
  EXPECT_EQ(sender.Send("x", 1, nullptr, 0, false, true, -1), TMODEM_UNKNOWN_MODE);
  EXPECT_TRUE(port.Written().empty());
}

TEST(TmodemScripted, ReconnectsAndWritesTheHeaderBeforeTheStartWait) {
  struct CountingHandler : TCOMMAND_HANDLER {
    int calls = 0;
    bool Reconnect() override { return ++calls > 0; }
  } commands;
  CLoopbackCommunicationHandler port(std::vector<Bytes>{});
  TMODEM sender(&port, nullptr, &commands);
  sender.SetClock([&port] { return port.Now(); });
  TSTRING header("\x16N,NEWAPP\r", true, false);
  TSTRING data("abc", true, false);
  // The port has no answers, so the start wait fails. The command must be on the line even so, and
  // the handler must have been asked to reconnect just once.
  EXPECT_EQ(sender.Send(&data, &header, false, true, 0), TMODEM_RECEIVER_NOT_READY);
  const Bytes written = port.Written();
  EXPECT_EQ(std::string(written.begin(), written.end()), "\x16N,NEWAPP\r");
  EXPECT_EQ(commands.calls, 1);
}

// Escape makes every read return at once: the sender's waits still end on their time, without spinning.
TEST(TmodemLoopback, TheAbortFlagNeitherHangsNorSpinsAWait) {
  // The flag is shared by the whole process, so it must be cleared again or later tests would run
  // with it set. The checks in between are non-fatal so that the clearing is reached.
  SetAbortFlag();
  CLoopbackLine line;
  CRecordingTransferStatus status;
  TMODEM sender(&line.EndA(), &status, nullptr);
  UseShortTimeouts(sender, 100);
  // Must come after UseShortTimeouts, which sets the start wait to 30 seconds. With 1000 ms of
  // waiting and a byte timeout of 100 ms about ten reports are expected, so the limit of 20 leaves
  // room.
  sender.SetStartWaitMs(1000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sender.Send("abc", 3, nullptr, 0, false, true, 0), TMODEM_RECEIVER_NOT_READY);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_LE(status.m_reports.load(), 20);  // about one report per byte timeout, not thousands
  ClearAbortFlag();
}

TEST(TmodemLoopback, BaudRateSetsTheByteTimeoutWithinItsBounds) {
  CLoopbackCommunicationHandler port(std::vector<Bytes>{});
  TMODEM modem(&port, nullptr, nullptr);
  // Between the bounds the timeout is 23040000 / baud: 57600 gives 400 and 19200 gives 1200. At
  // 921600 that would be 25, raised to 200, and at 9600 it would be 2400, cut to 2000; 115200 and
  // 11520 land right on the bounds.
  const std::pair<int, int> rows[] = {{921600, 200}, {115200, 200}, {57600, 400},
                                      {19200, 1200}, {11520, 2000}, {9600, 2000}};
  for (const auto& [baud, ms] : rows) {
    modem.SetBaudRate(baud);
    EXPECT_EQ(modem.GetByteTimeout(), ms) << baud;
  }
}

}  // namespace
