// Received tagged frames: the header checks, the frame search, the header and body readers (fed from bytes already
// received) and the loader must agree with each other and never read outside the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devicelink/protocol/tag_classes.h"
#include "devicelink/strings/tstring.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000) return 0;
  const auto* bytes = reinterpret_cast<const char*>(data);
  const auto n = static_cast<unsigned>(size);

  const int validity = ValidateTaggedFrameHeader(bytes, n, 0x400000);
  TSTRING whole(bytes, n, true, false);
  int frameLength = 0;
  const bool framed = ReadTaggedFrameLength(&whole, &frameLength);
  if (validity == TTAG_OK) Check(framed && static_cast<unsigned>(frameLength) + 7 == n);

  TTAG_MENU_COMMAND tag("MNURSP", nullptr, nullptr, nullptr);
  const int position = tag.FindFrame(&whole);
  Check(position < 0 || (static_cast<unsigned>(position) + 13 < n && data[position] == 0x16));

  // The reader, with every byte already received and no port behind it.
  TSTRING pending(bytes, n, true, false);
  TSTRING command;
  int length = 0;
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  const int header = ReceiveTaggedHeader(text, &pending, &command, &length, nullptr, nullptr);
  Check(std::memchr(text, 0, sizeof text) != nullptr);
  if (header == TTAG_OK) {
    Check(command.size == 6 && length >= 6 && length <= 0x400000);
    const int loaded = tag.ReceiveAndLoad(&pending, text, length - 6);
    Check(std::memchr(text, 0, sizeof text) != nullptr);
    if (loaded == TTAG_OK) Check(tag.m_nProtocol >= 2 && tag.m_nProtocol <= 5);
  }

  // The loader on the whole bytes; the payload lies inside them.
  TTAG_MENU_COMMAND loader("MNURSP", nullptr, nullptr, nullptr);
  char* payload = nullptr;
  int payloadLength = 0;
  loader.LoadMessage(&whole, &payload, &payloadLength);
  if (payload != nullptr)
    Check(payload >= whole.buffer && payloadLength >= 0 && payload + payloadLength <= whole.buffer + whole.size);
  return 0;
}
