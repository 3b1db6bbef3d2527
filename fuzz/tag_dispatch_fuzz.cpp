// The tag command processor's receive dispatch: the first byte says how many of the following bytes the parser
// already took; the rest waits on a port. Every outcome must leave a terminated result text, a mode state in range,
// and no read outside the bytes given. Bodies and replies sent by block transfer (protocol 3 to 5) go through it
// too: the port's clock is virtual, so the block transfer's waits end as soon as its reads come up empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/handler/reader_device_event_processor.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/protocol/ttag_test_port.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Consumers that look at what they are given, so a tag that lies about its payload shows up here.
class Image final : public TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
 public:
  void ProcessTextMessage(int*, char*, TSTRING* text) override { Check(text->size >= 6); }
  void ProcessDecodeResult(int*, char*, TTAG* tag) override { Touch(tag); }
  void ProcessMenuCommand(int*, char*, TTAG* tag) override { Touch(tag); }
  void ProcessImage(int*, char*, TTAG* tag) override { Touch(tag); }
  static void Touch(TTAG* tag) {
    const TSTRING* payload = tag->GetPayload();
    if (payload == nullptr) return;
    volatile unsigned sum = 0;
    for (unsigned i = 0; i < payload->size; ++i) sum = sum + static_cast<unsigned char>(payload->buffer[i]);
  }
};

class Scripts final : public TTAG_SCRIPT_POST_TRANSFER_PROCESSOR {};
class Files final : public TTAG_FILE_POST_TRANSFER_PROCESSOR {};
class Codes final : public TTAG_CODE_POST_TRANSFER_PROCESSOR {};
class Events final : public READER_DEVICE_EVENT_PROCESSOR {
 public:
  void OnUnrecognizedCommand(const char* name) override { Check(std::strlen(name) <= 6); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x10000) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t taken = std::min<std::size_t>(data[0], bytes.size());

  CTagTestPort port(bytes.substr(taken));
  port.m_headerReadTimeoutMs = 1;
  port.m_dataReadTimeoutMs = 1;
  CTagTestStatus status;
  Image image;
  Scripts scripts;
  Files files;
  Codes codes;
  Events events;
  TTAG_COMMAND_PROCESSOR processor(&port, &status, nullptr, &image, &scripts, nullptr, nullptr, &events, &files,
                                   &codes);
  char text[TTAG_RESULT_TEXT_SIZE];
  std::memset(text, 'x', sizeof text);
  processor.ProcessReceivedCommand(text, bytes.data(), static_cast<int>(taken));
  Check(std::memchr(text, 0, sizeof text) != nullptr);
  Check(processor.GetBootMode() >= 0 && processor.GetBootMode() <= 3);
  Check(processor.GetFlashMode() >= 0 && processor.GetFlashMode() <= 3);
  Check(status.GetNesting() == 0);
  return 0;
}
