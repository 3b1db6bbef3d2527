/*
 * Helpers that turn raw bytes into readable text and search them for a sequence.
 */
#include "tests/devsim/bytes.h"

#include <algorithm>
#include <cstdio>

namespace devsim {

std::string ToPrintable(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    // A literal '<' is escaped too, as <3C>, so it cannot be mistaken for the start of an escape.
    if (b >= 0x20 && b < 0x7F && b != '<') {
      out.push_back(static_cast<char>(b));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      out += hex;
    }
  }
  return out;
}

bool Contains(ByteView haystack, ByteView needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace devsim
