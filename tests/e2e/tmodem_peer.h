// An independent block-transfer peer for end-to-end tests: the device's side of a TMODEM transfer, written
// separately from the engine (own CRC, own framing, raw POSIX calls on a file descriptor) so that a
// misunderstanding in the engine cannot hide behind the same misunderstanding here. It plays the receiver or the
// sender, and commits the faults a test asks for.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tmodem_peer {

using Bytes = std::vector<uint8_t>;

uint16_t Crc(const uint8_t* data, std::size_t length);

struct HeaderFields {
  uint32_t paddedSize = 0;
  uint32_t length = 0;
  uint32_t mode = 0;
  uint32_t flags = 0;
};

struct ReceiverOptions {
  bool takeHeader = true;     // ACK the header announcement; false answers it with NAK (a plain receiver)
  bool sendFinalAck = false;  // a second ACK after EOT's, as a device does once it has stored the data
  int nakBlock = 0;           // answer the first arrival of this block with NAK although it is good
  int loseAckOfBlock = 0;     // accept this block once without acknowledging it
  int escapeAtBlock = 0;      // answer this block with ESC and stop
  int hangUpAtBlock = 0;      // close the line when this block arrives
  std::chrono::milliseconds byteTimeout{300};
  std::chrono::milliseconds giveUp{8000};  // the whole exchange
  std::function<void()> hangUp;            // closes the line (the owner of fd does it); default: close(fd)
};

struct ReceiverResult {
  bool completed = false;  // EOT acknowledged
  bool sawHeader = false;
  HeaderFields header;
  Bytes data;               // the blocks in order, padding included
  std::vector<int> blocks;  // block number of every block that arrived, resends included
  std::vector<int> sizes;   // 128 or 1024 for each of them
  int recoveryBytes = 0;
  int eotCount = 0;
  uint64_t lineBytes = 0;  // everything the sender put on the line
  std::string note;        // why it stopped, when it did not complete
};

// Plays the receiver on fd until the transfer ends, fails or the time runs out.
ReceiverResult RunReceiver(int fd, const ReceiverOptions& options);

struct SenderOptions {
  bool useHeader = true;
  // Header fields as announced; by default they describe the data truthfully (mode 0, confirmed EOT).
  bool overrideHeader = false;
  HeaderFields header;
  int corruptCrcOfBlock = 0;      // first sending of this block carries a wrong CRC
  int dropByteOfBlock = 0;        // first sending of this block lacks one data byte
  int repeatBlock = 0;            // after this block is acknowledged, it is sent once more
  bool lowerNumberFirst = false;  // before block 1, a block numbered 0 (one below the expected number)
  int escapeAtBlock = 0;          // instead of this block, ESC ESC
  int hangUpAtBlock = 0;          // close the line instead of sending this block
  bool skipStart = false;         // do not wait for 'C' (for tests of a receiver that never gets going)
  bool streaming = false;         // keep one block in flight, with the recovery exchange after an error; without
                                  // it, stop-and-wait (repeatBlock works only then)
  std::chrono::milliseconds byteTimeout{300};
  std::chrono::milliseconds answerWait{2000};
  std::chrono::milliseconds giveUp{8000};
  std::function<void()> hangUp;
};

struct SenderResult {
  bool completed = false;  // EOT acknowledged
  bool headerAccepted = false;
  int naks = 0;
  int escapes = 0;         // ESC bytes received
  uint64_t lineBytes = 0;  // everything this sender put on the line
  std::string note;
};

// Plays the sender of data on fd.
SenderResult RunSender(int fd, const Bytes& data, const SenderOptions& options);

}  // namespace tmodem_peer
