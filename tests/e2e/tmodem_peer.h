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

// What the receiver does with the bytes that arrived: how many it took, and what goes back on the line.
struct ReceiverStep {
  bool took = false;         // false: a unit is incomplete, wait for more bytes
  std::size_t consumed = 0;  // bytes of the pending input taken
  bool drainFirst = false;   // discard what else arrives until the line is quiet, then send
  Bytes send;                // answer, in order
  bool hangUp = false;       // close the line instead of answering
};

// The receiver as a state machine over the bytes held, so that it runs on a line of its own (RunReceiver) as well as
// inside the simulated device, which hands its personality whatever arrived. The owner of the line does the timing:
// it reports a quiet line with Silence. Uses the transfer fields of the options (not the timeouts or hangUp).
class ReceiverMachine {
 public:
  explicit ReceiverMachine(const ReceiverOptions& options) : m_options(options) {}

  // The first request for data; Silence repeats it until something arrives.
  [[nodiscard]] static Bytes Start() { return Bytes{'C'}; }
  // Judges the bytes held (the first not yet taken at the front); takes at most one unit: a control byte, the
  // header block or a data block.
  ReceiverStep Feed(const uint8_t* pending, std::size_t count);
  // The line stayed quiet for the byte timeout while `count` bytes (an incomplete unit) were held.
  ReceiverStep Silence(std::size_t count);

  [[nodiscard]] bool Done() const { return m_state == State::Done; }
  // Waiting for the first byte of a unit (not inside the header block).
  [[nodiscard]] bool BetweenUnits() const { return m_state == State::Start || m_state == State::Idle; }
  [[nodiscard]] const ReceiverResult& Result() const { return m_result; }

 private:
  enum class State { Start, Idle, Header, Done };

  ReceiverStep Block(const uint8_t* pending, std::size_t count);
  void Stop(std::string note);

  ReceiverOptions m_options;
  ReceiverResult m_result;
  State m_state = State::Start;
  int m_expected = 1;
  bool m_nakDone = false, m_lossDone = false, m_recoverPending = false, m_eotPending = false;
  std::vector<std::size_t> m_blockStarts;  // offset of each accepted block in the data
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
