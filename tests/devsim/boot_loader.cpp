/*
 * Puts a simulated boot loader in front of a menu device. OnBytes tries the boot loader's requests
 * first and hands the rest to the application, until Enter switches to flashing; from then on
 * Flash takes all input, and only the newer generation's reset leads back. The simulator's thread
 * drives both, while tests configure and read the state through the mutex. Each Match tells the
 * simulator how many bytes to consume or that more are needed.
 */
#include "tests/devsim/boot_loader.h"

#include <string>

#include "tests/devsim/device_simulator.h"

namespace devsim {
namespace {

// SYN <letter> <decimal digits> CR at the start of pending: its digits. nullopt: not this request. "" with need set:
// wait for more.
std::optional<std::string> Framed(ByteView pending, bool withSyn, char letter, bool& needMore) {
  needMore = false;
  std::size_t i = 0;
  if (withSyn) {
    if (pending.empty() || pending[0] != kSyn) return std::nullopt;
    i = 1;
  }
  // A lone SYN could still become any of the requests, so it asks for more instead of being
  // rejected.
  if (pending.size() <= i) {
    needMore = true;
    return std::nullopt;
  }
  if (pending[i] != static_cast<std::uint8_t>(letter)) return std::nullopt;
  std::string digits;
  for (++i; i < pending.size(); ++i) {
    if (pending[i] == kCr) return digits;
    // At most eight digits pass, so the callers' stoul result fits 32 bits. Longer runs are
    // rejected instead of being waited on without end.
    if (pending[i] < '0' || pending[i] > '9' || digits.size() > 7) return std::nullopt;
    digits.push_back(static_cast<char>(pending[i]));
  }
  needMore = true;
  return std::nullopt;
}

}  // namespace

BootLoaderDevice::BootLoaderDevice(std::shared_ptr<MenuDevice> application, Generation generation,
                                   std::set<std::uint32_t> flashRates)
    : m_application(std::move(application)), m_generation(generation), m_flashRates(std::move(flashRates)) {}

std::string BootLoaderDevice::Name() const {
  return m_application->Name() +
         (m_generation == Generation::Older ? " with the older boot loader" : " with the newer boot loader");
}

void BootLoaderDevice::SetAcceptByte(std::uint8_t b) {
  std::lock_guard lock(m_mutex);
  m_accept = b;
}

// A count of 2 for record 3 refuses records 3 and 4, the second being the repeat, and accepts
// record 5.
void BootLoaderDevice::RefuseRecord(int number, int times) {
  std::lock_guard lock(m_mutex);
  m_refusals[number] = times;
}

BootLoaderDevice::Memory BootLoaderDevice::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_memory;
}

bool BootLoaderDevice::Flashing() const {
  std::lock_guard lock(m_mutex);
  return m_flashing;
}

void BootLoaderDevice::Enter(std::uint32_t rate, DeviceSimulator& device) {
  {
    // The lock ends before SetLine, which takes the simulator's own mutex, so the two are not held
    // together.
    std::lock_guard lock(m_mutex);
    m_flashing = true;
    m_memory.flashRate = rate;
  }
  device.SetLine(LineSettings{rate, 'N', 8, 1});
}

Match BootLoaderDevice::OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  if (Flashing()) return Flash(pending, replies, device);
  bool wait = false;
  // The probe: the boot loader's revision, whatever the application would say.
  if (Framed(pending, true, 'C', wait)) {
    const std::uint16_t revision = Revision();
    replies.push_back(
        Reply{Bytes{kAck, kNak, static_cast<std::uint8_t>(revision >> 8), static_cast<std::uint8_t>(revision & 0xFF)},
              std::nullopt});
    return Match::Request(3);
  }
  // Each call of Framed resets the flag, so it has to be looked at before the next call overwrites
  // it.
  if (wait) return Match::Wait();
  if (m_generation == Generation::Older) {
    if (const auto digits = Framed(pending, true, 'A', wait); digits && digits->empty()) {
      Enter(38400, device);
      return Match::Request(3);
    }
  } else {
    if (const auto digits = Framed(pending, true, 'G', wait)) {
      // The empty check comes first because stoul throws on an empty string.
      const bool usable = !digits->empty() && m_flashRates.count(std::stoul(*digits)) > 0;
      replies.push_back(Reply{Bytes{usable ? kAck : kNak}, std::nullopt});
      // SYN, the letter and CR add three to the digits: a query for 115200 takes 9 bytes.
      return Match::Request(digits->size() + 3);
    }
    if (wait) return Match::Wait();
    if (const auto digits = Framed(pending, false, 'E', wait)) {
      // A missing or unlisted rate is consumed without an answer and leaves the application
      // running.
      if (!digits->empty() && m_flashRates.count(std::stoul(*digits)) > 0) Enter(std::stoul(*digits), device);
      return Match::Request(digits->size() + 2);
    }
  }
  if (wait) return Match::Wait();
  return m_application->OnBytes(pending, replies, device);
}

Match BootLoaderDevice::Flash(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  if (pending.empty()) return Match::Wait();
  if (pending[0] == kSyn) {
    bool wait = false;
    if (m_generation == Generation::Newer) {
      if (const auto digits = Framed(pending, true, 'I', wait); digits && digits->empty()) {
        {
          std::lock_guard lock(m_mutex);
          m_flashing = false;
          m_memory.reset = true;
        }
        device.SetLine(m_application->DefaultLine());
        return Match::Request(3);
      }
    }
    // An unfinished reset waits for its end; any other SYN is dropped alone, so the search for a
    // record resumes at the next byte.
    return wait ? Match::Wait() : Match::Request(1);
  }
  if (pending[0] != ':') return Match::Request(1);  // noise between records
  if (pending.size() < 2) return Match::Wait();
  // Six bytes surround the data: the colon, the count, two address bytes, the type and the
  // checksum. A count of 16 makes a record of 22 bytes.
  const std::size_t length = pending[1] + 6u;
  if (pending.size() < length) return Match::Wait();

  // Held to the end, so Snapshot does not see a record half applied.
  std::lock_guard lock(m_mutex);
  const int number = m_received++;
  unsigned sum = 0;
  // The checksum is part of the sum, so an intact record adds up to a multiple of 256: 00 00 00 01
  // FF gives 0x100, whose low byte is zero.
  for (std::size_t i = 1; i < length; ++i) sum += pending[i];
  auto refusal = m_refusals.find(number);
  bool refuse = (sum & 0xFF) != 0;
  if (!refuse && refusal != m_refusals.end() && refusal->second > 0) {
    --refusal->second;
    // Map insertion leaves the iterator valid, so the remaining count can move to the next number
    // and then be cleared here.
    refuse = true;
    // The same record comes again under the next number.
    m_refusals[number + 1] = refusal->second;
    refusal->second = 0;
  }
  if (refuse) {
    ++m_memory.recordsRefused;
    replies.push_back(Reply{Bytes{kNak}, std::nullopt});
    return Match::Request(length);
  }
  const std::uint8_t count = pending[1];
  const std::uint32_t offset = (static_cast<std::uint32_t>(pending[2]) << 8) | pending[3];
  const std::uint8_t type = pending[4];
  // Reads two data bytes, high byte first; cases check for a count of 2 before calling it, as a
  // shorter record may end before index 6.
  const auto word = [&] { return (static_cast<std::uint32_t>(pending[5]) << 8) | pending[6]; };
  switch (type) {
    case 0x00:
      for (std::uint8_t i = 0; i < count; ++i) m_memory.bytes[m_base + offset + i] = pending[5 + i];
      break;
    case 0x01:
      m_memory.endRecord = true;
      break;
    case 0x02:
      // A segment of 0x1000 gives base 0x10000, and a linear value of 0x0001 under type 0x04 gives
      // the same. The base holds for all data records until another one replaces it.
      if (count == 2) m_base = word() << 4;
      break;
    case 0x04:
      if (count == 2) m_base = word() << 16;
      break;
    default:  // start addresses: nothing to store
      break;
  }
  ++m_memory.recordsAccepted;
  replies.push_back(Reply{Bytes{m_accept}, std::nullopt});
  return Match::Request(length);
}

}  // namespace devsim
