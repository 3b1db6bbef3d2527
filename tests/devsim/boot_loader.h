#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "tests/devsim/personalities.h"

namespace devsim {

// An older-platform device with its boot loader. Its application (any menu device) answers as usual; the boot loader
// answers the probe SYN "C" CR with ACK NAK and its boot-protocol revision and, once told to, takes Intel HEX records
// in binary (':' count, address, type, data, checksum) and keeps the memory image they describe.
//
// The older generation reports revision 0xFEFF and starts flashing on SYN "A" CR at 38400 baud; it has no reset.
// The newer one answers the rate query SYN "G" rate CR with ACK for a rate it can flash at (NAK otherwise), starts
// flashing on "E" rate CR at that rate, and goes back to its application, at its own line, on SYN "I" CR.
class BootLoaderDevice : public Personality {
 public:
  enum class Generation { Older, Newer };

  // What the boot loader wrote, for tests to compare with the file.
  struct Memory {
    std::map<std::uint32_t, std::uint8_t> bytes;  // address -> byte
    int recordsAccepted = 0;
    int recordsRefused = 0;
    bool endRecord = false;
    bool reset = false;
    std::uint32_t flashRate = 0;  // the rate flashing ran at; 0 before it started
  };

  BootLoaderDevice(std::shared_ptr<MenuDevice> application, Generation generation,
                   std::set<std::uint32_t> flashRates = {115200, 57600, 38400, 19200, 9600});

  std::string Name() const override;
  Match OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) override;

  // The byte that accepts a record: ACK, or the 0xFE some boot loaders send.
  void SetAcceptByte(std::uint8_t b);
  // The record with this number (from 0, counting every record received) is answered NAK `times` times first.
  void RefuseRecord(int number, int times);
  // The boot-protocol revision the probe reports.
  std::uint16_t Revision() const { return m_generation == Generation::Older ? 0xFEFF : 0x0102; }
  Memory Snapshot() const;
  bool Flashing() const;
  MenuDevice& Application() { return *m_application; }

 private:
  Match Flash(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device);
  void Enter(std::uint32_t rate, DeviceSimulator& device);

  std::shared_ptr<MenuDevice> m_application;
  Generation m_generation;
  std::set<std::uint32_t> m_flashRates;

  mutable std::mutex m_mutex;
  Memory m_memory;
  bool m_flashing = false;
  std::uint8_t m_accept = 0x06;
  std::map<int, int> m_refusals;
  int m_received = 0;
  std::uint32_t m_base = 0;  // from extended segment or linear address records
};

}  // namespace devsim
