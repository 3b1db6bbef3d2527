// Fuzzes the Intel HEX converter: a file is converted whole or refused whole, and what it converts is a run of
// complete records that each sum to zero and include an end record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/intel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Intel intel{QString()};
  int last = -1;
  const bool ok = intel.Compress(bytes, [&](int value, int maximum) {
    if (value < last || value > maximum) std::abort();
    last = value;
  });
  const QByteArray& out = intel.GetCompressedData();
  if (!ok) {
    if (!out.isEmpty() || intel.GetFailure() == Intel::Failure::None) std::abort();
    return 0;
  }
  if (out.size() > bytes.size()) std::abort();
  bool end = false;
  qsizetype pos = 0;
  while (pos < out.size()) {
    if (out[pos] != ':' || out.size() - pos < 6) std::abort();
    const int n = static_cast<unsigned char>(out[pos + 1]);
    if (out.size() - pos < n + 6) std::abort();
    unsigned sum = 0;
    for (int i = 1; i < n + 6; ++i) sum += static_cast<unsigned char>(out[pos + i]);
    if ((sum & 0xFF) != 0) std::abort();
    if (out[pos + 4] == Intel::kEndOfFileRecord) end = true;
    pos += n + 6;
  }
  if (!end) std::abort();
  return 0;
}
