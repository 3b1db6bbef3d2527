// The channels' end rule over any bytes, grown one byte at a time as the reply loops see them: the first input
// byte chooses the channel and the command form. The same reply is checked for a command given back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "devicelink/session/reply_sorter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto channel = static_cast<DeviceReplyChannel>(data[0] & 3);
  const bool commandForm = (data[0] & 4) != 0;
  const char* reply = reinterpret_cast<const char*>(data + 1);
  // A table selection, and a whole-table question that must make up the whole reply to count as given back.
  static constexpr char kSelection[] = "CURTBL2.";
  static constexpr char kWholeTable[] = "?.";
  for (std::size_t n = 0; n < size; ++n) {
    for (const std::string_view command : {std::string_view(kSelection), std::string_view(kWholeTable)}) {
      if (!IsDeviceReplyEcho(channel, reply, n, command.data(), command.size())) continue;
      if (n < command.size() || std::memcmp(reply + n - command.size(), command.data(), command.size()) != 0) {
        std::abort();
      }
      if (command.size() < 7 && n != command.size()) std::abort();
    }
    const DeviceReplyEnd end = SortDeviceReply(channel, reply, n, commandForm);
    if (end == DeviceReplyEnd::Open) continue;
    // A complete reply ends in the channel's last byte, and a status names the byte before it.
    if (n < 2) std::abort();
    const char last = reply[n - 1];
    const char status = reply[n - 2];
    if ((end == DeviceReplyEnd::LineEnd) != (channel == DeviceReplyChannel::NonMenu) ||
        (end == DeviceReplyEnd::LineEnd && last != '\r')) {
      std::abort();
    }
    if ((end == DeviceReplyEnd::Ack && status != 0x06) || (end == DeviceReplyEnd::Enq && status != 0x05) ||
        (end == DeviceReplyEnd::Nak && status != 0x15)) {
      std::abort();
    }
    if (end == DeviceReplyEnd::CommandForm && (!commandForm || channel == DeviceReplyChannel::Sliding)) std::abort();
  }
  return 0;
}
