/*
 * Plays either end of a TMODEM transfer on a raw descriptor and commits faults on request. The
 * receiving side is split in two: a state machine judges the bytes held and returns a step, while
 * RunReceiver does the reading, timing, draining and answering that the step asks for. The sending
 * side is one procedure that goes through start, optional header, numbered blocks and end, waiting
 * for answers in between. Both use the same timed line wrapper and CRC, and both report failure
 * through a note in the result instead of throwing.
 */
#include "tests/e2e/tmodem_peer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tmodem_peer {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint8_t kSoh = 0x01, kStx = 0x02, kRecover = 0x03, kEot = 0x04, kAck = 0x06, kNak = 0x15, kEsc = 0x1B;

// One end of the line: timed reads and whole writes on a non-blocking descriptor.
class Line {
 public:
  // The descriptor must already be non-blocking, since nothing here sets that: on a blocking one
  // ::read would wait without regard to the timeouts.
  Line(int fd, std::function<void()> hangUp) : m_fd(fd), m_hangUp(std::move(hangUp)) {}

  // True only after this side's own hangUp(); the other side closing shows up merely as reads that
  // return nothing.
  bool hungUp() const { return m_fd < 0; }
  uint64_t bytesRead() const { return m_read; }
  uint64_t bytesWritten() const { return m_written; }

  // -1 when nothing arrived in time.
  int readByte(milliseconds timeout) {
    uint8_t b = 0;
    return read(&b, 1, timeout) == 1 ? b : -1;
  }

  // Reads up to n bytes, waiting at most `timeout` for each next byte. What is already there is taken without a
  // poll, so the peer keeps pace with a line that delivers whole blocks.
  std::size_t read(uint8_t* out, std::size_t n, milliseconds timeout) {
    // The timeout applies to each gap and not to the whole, so ten bytes that trickle in can take
    // almost ten timeouts. A short count means a gap, a closed line or a poll error.
    std::size_t got = 0;
    while (got < n && m_fd >= 0) {
      const ssize_t k = ::read(m_fd, out + got, n - got);
      if (k > 0) {
        got += static_cast<std::size_t>(k);
        m_read += static_cast<std::size_t>(k);
        continue;
      }
      if (k == 0 || (errno != EAGAIN && errno != EINTR)) break;  // the other side closed
      if (errno == EINTR) continue;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) break;
    }
    return got;
  }

  // What is there, or else what arrives within `timeout`; 0 when nothing does.
  std::size_t readSome(uint8_t* out, std::size_t n, milliseconds timeout) {
    while (m_fd >= 0) {
      const ssize_t k = ::read(m_fd, out, n);
      if (k > 0) {
        m_read += static_cast<std::size_t>(k);
        return static_cast<std::size_t>(k);
      }
      if (k == 0 || (errno != EAGAIN && errno != EINTR)) return 0;  // the other side closed
      if (errno == EINTR) continue;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return 0;
    }
    return 0;
  }

  // Returns only after a gap of `quiet`; with 0 it takes just what has already arrived.
  void drain(milliseconds quiet) {
    uint8_t scratch[4096];
    while (read(scratch, sizeof scratch, quiet) > 0) {
    }
  }

  void write(const Bytes& bytes) { write(bytes.data(), bytes.size()); }
  void write(const uint8_t* data, std::size_t n) {
    // Writes may be partial, so the rest is offered again. A full line gets up to a second to make
    // room; after that the remainder is dropped, and bytesWritten() counts only what was accepted.
    std::size_t done = 0;
    while (done < n && m_fd >= 0) {
      const ssize_t k = ::write(m_fd, data + done, n - done);
      if (k > 0) {
        done += static_cast<std::size_t>(k);
        m_written += static_cast<std::size_t>(k);
      } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return;
      } else {
        return;
      }
    }
  }
  void writeByte(uint8_t b) { write(&b, 1); }

  void hangUp() {
    if (m_hangUp)
      m_hangUp();
    else if (m_fd >= 0)
      ::close(m_fd);
    // From here the read and write loops end at once, so a descriptor number reused elsewhere is
    // not touched.
    m_fd = -1;
  }

 private:
  int m_fd;
  std::function<void()> m_hangUp;
  uint64_t m_read = 0, m_written = 0;
};

uint32_t Le32(const uint8_t* p) {
  // The top byte is widened first, because as an int a value of 0x80 or more would be shifted into
  // the sign bit. Bytes 00 04 00 00 give 1024.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks records of a 2-byte tag, a 2-byte length and a value, all little-endian. Unknown tags and
// lengths other than 4 are skipped, and a record that would run past 128 bytes ends the walk. Zero
// filler reads as empty records, so the position still advances by 4 and the loop ends.
HeaderFields ParseFields(const uint8_t* f) {
  HeaderFields h;
  for (std::size_t pos = 0; pos + 4 <= 128;) {
    const unsigned tag = f[pos] | (f[pos + 1] << 8);
    const unsigned len = f[pos + 2] | (f[pos + 3] << 8);
    pos += 4;
    if (pos + len > 128) break;
    if (len == 4) {
      const uint32_t v = Le32(f + pos);
      if (tag == 100) h.paddedSize = v;
      if (tag == 101) h.length = v;
      if (tag == 200) h.mode = v;
      if (tag == 300) h.flags = v;
    }
    pos += len;
  }
  return h;
}

// Four records of 8 bytes fill the first 32 bytes and the rest stays zero. Tag 300 is 0x012C and
// goes out as 2C 01, but the CRC follows high byte first, which brings the block to 130 bytes.
Bytes HeaderBlock(const HeaderFields& h) {
  Bytes block(128, 0);
  const std::pair<uint16_t, uint32_t> fields[] = {{100, h.paddedSize}, {101, h.length}, {200, h.mode}, {300, h.flags}};
  std::size_t pos = 0;
  for (const auto& [tag, value] : fields) {
    block[pos] = tag & 0xFF;
    block[pos + 1] = tag >> 8;
    block[pos + 2] = 4;
    for (int i = 0; i < 4; ++i) block[pos + 4 + i] = (value >> (8 * i)) & 0xFF;
    pos += 8;
  }
  const uint16_t crc = Crc(block.data(), 128);
  block.push_back(crc >> 8);
  block.push_back(crc & 0xFF);
  return block;
}

uint32_t Padded(uint32_t size) {
  // Must match the block sizes that frame() chooses: 1124 leaves 100 and becomes 1152, 1324 leaves
  // 300 and becomes 2048. A remainder of 0 or 128 already fills its block.
  const uint32_t r = size % 1024;
  if (r == 0 || r == 128) return size;
  return r < 128 ? size - r + 128 : size - r + 1024;
}

}  // namespace

// Four bits at a time from a 16-entry table worked out bit by bit here, deliberately unlike the engine's byte
// table, and quick enough that the peer does not set the pace of a benchmark.
uint16_t Crc(const uint8_t* data, std::size_t length) {
  // Built once, on first use. Entry n is the effect of four shifts on n in the top bits: for n =
  // 1, 0x1000 becomes 0x8000 after three shifts, and the fourth pushes the bit out and leaves
  // 0x1021.
  static const auto nibbles = [] {
    std::array<uint16_t, 16> t{};
    for (unsigned n = 0; n < 16; ++n) {
      uint16_t crc = static_cast<uint16_t>(n << 12);
      for (int bit = 0; bit < 4; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
      t[n] = crc;
    }
    return t;
  }();
  uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // High half of the byte first, then the low half. For the single byte 0x01 the first step
    // leaves 0 and the second picks entry 1, giving 0x1021.
    crc = static_cast<uint16_t>((crc << 4) ^ nibbles[((crc >> 12) ^ (data[i] >> 4)) & 0x0F]);
    crc = static_cast<uint16_t>((crc << 4) ^ nibbles[((crc >> 12) ^ (data[i] & 0x0F)) & 0x0F]);
  }
  return crc;
}

void ReceiverMachine::Stop(std::string note) {
  m_state = State::Done;
  m_result.note = std::move(note);
}

ReceiverStep ReceiverMachine::Feed(const uint8_t* pending, std::size_t count) {
  ReceiverStep step;
  // A step with `took` false asks the caller for more bytes; after the end nothing more is taken.
  if (m_state == State::Done || count == 0) return step;
  if (m_state == State::Header) {
    // The header block begins with its first field's tag, never ESC: an ESC here is the sender giving up.
    if (pending[0] == kEsc) {
      step.took = true;
      step.consumed = 1;
      Stop("sender sent ESC");
      return step;
    }
    if (count < 130) return step;
    step.took = true;
    step.consumed = 130;
    // Left whether or not the CRC holds: after a NAK the sender may announce again or go straight
    // to plain blocks, and both are handled below.
    m_state = State::Idle;
    if (Crc(pending, 128) != ((pending[128] << 8) | pending[129])) {
      step.send = {kNak};
      return step;
    }
    m_result.sawHeader = true;
    m_result.header = ParseFields(pending);
    step.send = {kAck};
    return step;
  }
  m_state = State::Idle;  // whatever arrived ends the requests for data
  const uint8_t kind = pending[0];
  if (kind == kSoh || kind == kStx) return Block(pending, count);
  step.took = true;
  step.consumed = 1;
  switch (kind) {
    case 0x00:
      if (!m_options.takeHeader) {
        step.send = {kNak};
      } else {
        step.send = {kAck};
        m_state = State::Header;
      }
      break;
    case kRecover:
      ++m_result.recoveryBytes;
      // The first recovery byte is answered with NAK, the second with ACK.
      step.send = {m_recoverPending ? kAck : kNak};
      m_recoverPending = !m_recoverPending;
      break;
    case kEot: {
      ++m_result.eotCount;
      // Bit 0 of the announced flags asks for a confirmed end: the first EOT gets NAK and the
      // second ACK, so one stray 0x04 cannot end the transfer. Without an accepted header a single
      // EOT is enough.
      const bool confirm = m_result.sawHeader && (m_result.header.flags & 1);
      if (confirm && !m_eotPending) {
        m_eotPending = true;
        step.send = {kNak};
        break;
      }
      step.send = {kAck};
      if (m_options.sendFinalAck) step.send.push_back(kAck);
      m_result.completed = true;
      m_state = State::Done;
      break;
    }
    case kEsc:
      Stop("sender sent ESC");
      break;
    default:  // noise between units
      break;
  }
  return step;
}

ReceiverStep ReceiverMachine::Block(const uint8_t* pending, std::size_t count) {
  ReceiverStep step;
  const std::size_t size = pending[0] == kSoh ? 128 : 1024;
  // Kind, number, inverse, data and CRC.
  if (count < size + 5) return step;
  step.took = true;
  step.consumed = size + 5;
  const uint8_t* head = pending + 1;
  const uint8_t* data = head + 2;
  const uint8_t* crc = data + size;
  const int number = head[0];
  // Recorded before any check, so damaged and repeated blocks count as arrivals.
  m_result.blocks.push_back(number);
  m_result.sizes.push_back(static_cast<int>(size));
  auto refuse = [&step] {
    // A sender may have more on the way behind the bad block. Unless that is discarded before the
    // NAK, its bytes would be read as new units.
    step.drainFirst = true;
    step.send = {kNak};
    return step;
  };
  // The inverse guards the number, which the CRC does not cover: block 3 must carry 252.
  if (head[1] != 255 - number || Crc(data, size) != ((crc[0] << 8) | crc[1])) return refuse();
  Bytes& out = m_result.data;
  // Counts accepted blocks from 1 and does not wrap, unlike the number on the line: block 257 is
  // sent as number 1. The fault options are compared with this count.
  const int ordinal = static_cast<int>(m_blockStarts.size()) + 1;  // which block this is meant to be
  if (number == (m_expected & 0xFF)) {
    if (m_options.hangUpAtBlock == ordinal) {
      Stop("hung up");
      step.hangUp = true;
      return step;
    }
    if (m_options.escapeAtBlock == ordinal) {
      Stop("escaped");
      step.send = {kEsc};
      return step;
    }
    // The block is not stored and m_expected stays, so its resend is accepted as the same block;
    // the flag keeps the fault from repeating.
    if (m_options.nakBlock == ordinal && !m_nakDone) {
      m_nakDone = true;
      return refuse();
    }
    m_blockStarts.push_back(out.size());
    out.insert(out.end(), data, data + size);
    ++m_expected;
    // Comes after storing, so a resend now carries the number before the expected one and is
    // handled by the replacement below.
    if (m_options.loseAckOfBlock == ordinal && !m_lossDone) {
      m_lossDone = true;
      return step;
    }
    step.send = {kAck};
    return step;
  }
  // The emptiness check matters before block 1: number 0 then equals m_expected - 1, but there is
  // no copy to replace, so it is refused.
  if (number == ((m_expected - 1) & 0xFF) && !m_blockStarts.empty()) {
    // A resend of the last block: it replaces the copy already kept.
    out.resize(m_blockStarts.back());
    out.insert(out.end(), data, data + size);
    step.send = {kAck};
    return step;
  }
  return refuse();
}

// Only a machine still in Start repeats its 'C'. A partial unit is dropped with NAK, so that the
// resend begins on a clean boundary; quiet between units needs no answer.
ReceiverStep ReceiverMachine::Silence(std::size_t count) {
  ReceiverStep step;
  switch (m_state) {
    case State::Start:
      step.took = true;
      step.send = Start();
      break;
    case State::Header:  // a short header block
      step.took = true;
      step.consumed = count;
      step.send = {kNak};
      m_state = State::Idle;
      break;
    case State::Idle:
      if (count > 0) {  // a short data block
        step.took = true;
        step.consumed = count;
        step.drainFirst = true;
        step.send = {kNak};
      }
      break;
    case State::Done:
      break;
  }
  return step;
}

ReceiverResult RunReceiver(int fd, const ReceiverOptions& o) {
  Line line(fd, o.hangUp);
  ReceiverMachine machine(o);
  const auto end = Clock::now() + o.giveUp;
  Bytes pending;
  line.write(ReceiverMachine::Start());
  while (!machine.Done() && Clock::now() < end && !line.hungUp()) {
    // Feed gets the first look, so units already held are finished before the line is read again.
    // Only when it wants more and nothing arrives in time does Silence decide.
    ReceiverStep step = machine.Feed(pending.data(), pending.size());
    if (!step.took) {
      uint8_t buffer[4096];
      const std::size_t n = line.readSome(buffer, sizeof buffer, o.byteTimeout);
      if (n > 0) {
        pending.insert(pending.end(), buffer, buffer + n);
        continue;
      }
      step = machine.Silence(pending.size());
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(step.consumed));
    if (step.hangUp) {
      line.hangUp();
      break;
    }
    if (step.drainFirst) {
      // Bytes already read behind a refused block belong to the same burst as those still on the
      // line, so both go before the answer is written.
      pending.clear();
      line.drain(o.byteTimeout);
    }
    line.write(step.send);
  }
  ReceiverResult r = machine.Result();
  if (!r.completed && r.note.empty()) r.note = "gave up";
  r.lineBytes = line.bytesRead();
  return r;
}

SenderResult RunSender(int fd, const Bytes& data, const SenderOptions& o) {
  SenderResult r;
  Line line(fd, o.hangUp);
  const auto end = Clock::now() + o.giveUp;
  auto finish = [&]() -> SenderResult {
    r.lineBytes = line.bytesWritten();
    return r;
  };

  // Waits for ACK or NAK (or ESC); other bytes, such as repeated 'C', are ignored.
  auto answer = [&]() -> int {
    // One deadline covers the whole wait, however many other bytes arrive; the 50 ms reads let it
    // be checked regularly.
    const auto until = Clock::now() + o.answerWait;
    while (Clock::now() < until && !line.hungUp()) {
      const int b = line.readByte(milliseconds(50));
      if (b == kAck || b == kNak) return b;
      if (b == kEsc) {
        ++r.escapes;
        return b;
      }
    }
    return -1;
  };

  if (!o.skipStart) {
    int b = -1;
    while (b != 'C' && Clock::now() < end) b = line.readByte(o.byteTimeout);
    if (b != 'C') {
      r.note = "no start";
      return finish();
    }
  }

  if (o.useHeader) {
    line.writeByte(0x00);
    int a = answer();
    if (a == kAck) {
      HeaderFields h;
      h.paddedSize = Padded(static_cast<uint32_t>(data.size()));
      h.length = static_cast<uint32_t>(data.size());
      h.flags = 1;
      if (o.overrideHeader) h = o.header;
      line.write(HeaderBlock(h));
      a = answer();
      // A NAK here is no failure: the sender goes on with plain blocks. Only ESC ends the
      // transfer.
      r.headerAccepted = a == kAck;
      if (a == kEsc) {
        r.note = "receiver refused the header";
        return finish();
      }
    }
    // Refused: the data follows at once in plain blocks.
  }

  auto frame = [&](int number, std::size_t offset, bool corrupt, bool drop) {
    const std::size_t remaining = data.size() - offset;
    // A tail of up to 128 bytes takes the small block; anything longer takes 1024 with zero
    // padding. For 5000 bytes the fifth block holds 904 and is padded.
    const std::size_t size = remaining <= 128 ? 128 : 1024;
    Bytes block;
    block.push_back(size == 128 ? kSoh : kStx);
    block.push_back(number & 0xFF);
    block.push_back(255 - (number & 0xFF));
    Bytes payload(size, 0);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), std::min(size, remaining), payload.begin());
    // XOR with a non-zero value changes the CRC for certain, whatever the data.
    const uint16_t crc = Crc(payload.data(), size) ^ (corrupt ? 0x5A5A : 0);
    block.insert(block.end(), payload.begin(), payload.end());
    block.push_back(crc >> 8);
    block.push_back(crc & 0xFF);
    // Skips kind, number and inverse, then removes the middle data byte. A large block is then
    // 1028 bytes instead of 1029, so the receiver is left waiting for one more.
    if (drop) block.erase(block.begin() + 3 + static_cast<std::ptrdiff_t>(size / 2));
    return std::make_pair(block, size);
  };

  if (o.lowerNumberFirst) {
    line.write(frame(0, 0, false, false).first);
    if (answer() == kNak) ++r.naks;
  }

  // Block k (1-based) starts at offsets[k - 1].
  std::vector<std::size_t> offsets;
  // Uses the same size rule as frame(), so offsets and blocks agree: 1124 bytes give 0 and 1024.
  // Empty data gives no offsets, and the transfer goes straight to EOT.
  for (std::size_t at = 0; at < data.size();
       at += std::min<std::size_t>(data.size() - at <= 128 ? 128 : 1024, data.size() - at))
    offsets.push_back(at);
  const int count = static_cast<int>(offsets.size());

  // The recovery exchange after a NAK or a silence: 0x03 until the receiver answers ACK (it NAKs the first).
  auto recover = [&]() -> bool {
    for (int attempt = 0; attempt < 4 && !line.hungUp(); ++attempt) {
      // Clears answers to earlier blocks, so that the next ACK or NAK belongs to this recovery
      // byte.
      line.drain(milliseconds(0));
      line.writeByte(kRecover);
      const int a = answer();
      if (a == kAck) return true;
      if (a != kNak) return false;
    }
    return false;
  };

  int written = 0, acked = 0, errors = 0;
  bool corrupted = false, dropped = false, repeated = false;
  Bytes last;  // the block written last, for a repeat
  while (acked < count && Clock::now() < end) {
    // Stop-and-wait writes when everything written is acknowledged; a streaming sender keeps one block in flight.
    const bool mayWrite = written < count && (written == acked || (o.streaming && errors == 0 && written == acked + 1));
    // Streaming may write while one block is unanswered, so two can be outstanding. After an error
    // it falls back to one until an ACK resets the count.
    if (mayWrite) {
      const int number = written + 1;
      if (o.hangUpAtBlock == number) {
        line.hangUp();
        r.note = "hung up";
        return finish();
      }
      if (o.escapeAtBlock == number) {
        line.writeByte(kEsc);
        // The receiver drains, NAKs and waits for the second ESC.
        line.readByte(o.answerWait);
        line.writeByte(kEsc);
        r.note = "escaped";
        return finish();
      }
      const bool corrupt = o.corruptCrcOfBlock == number && !corrupted;
      const bool drop = o.dropByteOfBlock == number && !dropped;
      corrupted = corrupted || corrupt;
      dropped = dropped || drop;
      last = frame(number, offsets[static_cast<std::size_t>(written)], corrupt, drop).first;
      line.write(last);
      ++written;
      continue;
    }
    const int a = answer();
    if (a == kAck) {
      ++acked;
      errors = 0;
      // The ACK for the repeat is read here and not counted in `acked`, which would otherwise run
      // ahead of the data. In stop-and-wait, `last` is still the block just acknowledged.
      if (o.repeatBlock == acked && !repeated && !o.streaming) {
        repeated = true;
        line.write(last);
        if (answer() != kAck) {
          r.note = "repeat not acknowledged";
          return finish();
        }
      }
      continue;
    }
    if (a == kEsc) {
      r.note = "receiver sent ESC";
      return finish();
    }
    if (a == kNak) ++r.naks;
    // Silence ends a stop-and-wait transfer, while a streaming one treats it like a NAK and tries
    // to recover.
    if (!o.streaming && a != kNak) {
      r.note = "no answer to block";
      return finish();
    }
    // Back to the first block not acknowledged.
    written = acked;
    // The fourth error in a row ends the transfer; an ACK in between starts the count again.
    if (++errors > 3 || (o.streaming && !recover())) {
      r.note = "recovery failed";
      return finish();
    }
  }

  // A receiver that confirms the end answers NAK first and ACK to the repeat, so NAK sends another
  // EOT, up to three in all. Silence or ESC stops the attempts.
  for (int attempt = 0; attempt < 3 && !line.hungUp(); ++attempt) {
    line.writeByte(kEot);
    const int a = answer();
    if (a == kAck) {
      r.completed = true;
      return finish();
    }
    if (a != kNak) break;
  }
  r.note = "end not acknowledged";
  return finish();
}

}  // namespace tmodem_peer
