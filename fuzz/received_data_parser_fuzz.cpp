// The received-data parser over any bytes, cut into reads and calls anywhere: the first input bytes choose the cuts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devicelink/session/received_data_parser_test_support.h"
#include "devicelink/winutil/win_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: settings; byte 1: the number of cut bytes that follow, each a chunk length (bit 7: silence after it).
  const unsigned settings = data[0];
  const std::size_t cuts = std::min<std::size_t>(data[1] & 0x0F, size - 2);
  std::size_t pos = 2 + cuts;
  rxtest::Rig rig;
  rig.parser.SetTextPassThrough((settings & 1) != 0);
  rig.parser.SetTextBlockLimit((settings & 2) != 0 ? 3 : kDefaultTextBlockLimit);
  rig.parser.SetDisplayFlags(settings & 4, settings & 8, settings & 16, settings & 32, settings & 64, settings & 128);
  rig.parser.SetJpegStreamLimit(4096);
  for (std::size_t i = 0; i < cuts && pos < size; ++i) {
    const std::size_t n = std::min<std::size_t>(data[2 + i] & 0x7F, size - pos);
    rig.port.Add(std::string(reinterpret_cast<const char*>(data + pos), n));
    if ((data[2 + i] & 0x80) != 0) rig.port.Silence();
    pos += n;
  }
  rig.port.Add(std::string(reinterpret_cast<const char*>(data + pos), size - pos));
  rig.port.Silence();
  rig.Drain(100000);
  ClearAbortFlag();
  return 0;
}
