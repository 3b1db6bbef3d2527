// Small helpers of the KIM and transfer-stream tests: byte strings from and to vectors, and test images.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "devicelink/strings/tstring.h"

namespace kim_test {

using Bytes = std::vector<unsigned char>;

inline TSTRING ToTString(const Bytes& bytes) {
  return TSTRING(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

inline Bytes FromTString(const TSTRING& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.buffer);
  return Bytes(p, p + s.size);
}

inline Bytes Fill(int count, unsigned char value) {
  return Bytes(static_cast<size_t>(count), value);
}

inline Bytes Random(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(static_cast<size_t>(count));
  for (auto& v : b) v = static_cast<unsigned char>(rng());
  return b;
}

// Smooth grey image, as a sensor would deliver it: mostly small deltas.
inline Bytes Gradient(int width, int height) {
  Bytes b(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<unsigned char>((x * 255 / (width > 1 ? width - 1 : 1) + y / 4) & 255);
  return b;
}

inline Bytes Binarised(const Bytes& pixels, int threshold) {
  Bytes b(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) b[i] = pixels[i] >= threshold ? 255 : 0;
  return b;
}

}  // namespace kim_test
