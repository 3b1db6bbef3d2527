// The configuration-item reply parser over any bytes: it must stay inside the reply and keep coded fields coded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devicelink/session/image_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConfigItemRecords records;
  const ConfigItemReplyResult result = ParseConfigItemReply(reinterpret_cast<const char*>(data), size, records);
  if (result.found != (size > 0 && size <= 4096)) std::abort();
  const int32_t format = records.transfer.IMGFMT;
  if (format < 0 || format > 2) std::abort();
  if (records.acquisition.size != 48 || records.transfer.size != 60) std::abort();
  return 0;
}
