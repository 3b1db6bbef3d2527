// The block-transfer receiver fed by a scripted port whose answers come from the fuzz data.
//
// Input: one option byte, then answers as [length low][length high][bytes]; the port releases one answer per write
// of the receiver (its 'C', ACK, NAK or ESC), as a sender would answer it. Option bits: 0 output into a caller's
// character buffer instead of a growable string; 1 a single retry; 2-3 the buffer limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devicelink/protocol/loopback_communication_handler.h"
#include "devicelink/protocol/tmodem.h"
#include "devicelink/strings/tstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  std::vector<std::vector<uint8_t>> answers;
  for (size_t pos = 1; pos < size;) {
    size_t length = data[pos];
    if (pos + 1 < size) length |= static_cast<size_t>(data[pos + 1]) << 8;
    pos += 2;
    if (pos > size) pos = size;
    if (length > size - pos) length = size - pos;
    answers.emplace_back(data + pos, data + pos + length);
    pos += length;
  }

  static const unsigned kLimits[] = {64 * 1024, 4096, 1024 * 1024, TMODEM_MAX_MESSAGE_SIZE};
  const unsigned limit = kLimits[(options >> 2) & 3];
  CLoopbackCommunicationHandler port(std::move(answers));
  TMODEM modem(&port, nullptr, nullptr);
  modem.SetClock([&port] { return port.Now(); });
  modem.SetPause(1);
  if (options & 2) modem.SetRetries(1);
  if (options & 1) {
    std::vector<char> out(limit);
    unsigned length = 0;
    modem.Receive(out.data(), &length, limit);
    if (length > limit) __builtin_trap();
  } else {
    TSTRING out(64, true);
    modem.Receive(&out, limit);
    if (out.size > TMODEM_MAX_MESSAGE_SIZE + 1024) __builtin_trap();
  }
  return 0;
}
