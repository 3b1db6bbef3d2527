// The tag parameter parser on untrusted text: it must never read outside the text, and whatever it accepted must
// survive a build and a second parse unchanged (values refused or unknown leave the table as it was).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devicelink/protocol/tag_classes.h"
#include "devicelink/strings/tstring.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Values(const TTAG& tag) {
  std::string all;
  for (int i = 0; i < tag.GetParameterCount(); ++i) {
    const TTAG_PARAMETER& entry = tag.GetParameter(i);
    all += entry.kind == TTAG_INTEGER ? std::to_string(*entry.intValue)
                                      : std::string(entry.stringValue->buffer, entry.stringValue->size);
    all += '\n';
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000) return 0;
  const TSTRING text(TSTRING::ReadOnlyView{}, reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
  TTAG_DECODE_RESULT tag("DECRES", nullptr, nullptr, nullptr);
  int frameLength = 0;
  const int result = tag.ParseParameters(&text, &frameLength);
  Check(tag.ValidateParameters() == TTAG_OK);  // a refused value never lands in the table

  TSTRING built;
  Check(tag.BuildTaggedMessage(&built, nullptr, 0, true));
  TTAG_DECODE_RESULT again("DECRES", nullptr, nullptr, nullptr);
  char* payload = nullptr;
  int payloadLength = -1;
  Check(again.LoadMessage(&built, &payload, &payloadLength) == TTAG_OK);
  Check(payloadLength == 0);
  Check(Values(again) == Values(tag));

  TTAG_DECODE_RESULT reply("DECRES", nullptr, nullptr, nullptr);
  int length = 0;
  const int replyResult = reply.ParseReply(&text, &length);
  Check(length >= 0 && static_cast<size_t>(length) <= size);
  (void)result;
  (void)replyResult;
  return 0;
}
