#include "devicelink/image/kim_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

bool Fail(KimError* error, KimError why) {
  if (error != nullptr) *error = why;
  return false;
}

bool Succeed(KimError* error) {
  if (error != nullptr) *error = KimError::kNone;
  return true;
}

bool DimensionsValid(int width, int height) {
  return width >= 1 && height >= 1 && width <= kKimMaxDimension && height <= kKimMaxDimension;
}

const unsigned char* Bytes(const TSTRING* s) {
  return reinterpret_cast<const unsigned char*>(s->buffer);
}

// Room for extra bytes after the contents of out; null when the string cannot grow that far. The caller writes there
// and then calls Commit.
unsigned char* Room(TSTRING* out, uint64_t extra) {
  const uint64_t needed = uint64_t{out->size} + extra;
  if (out->IsReadOnly() || needed > TSTRING::kMaxCapacity) return nullptr;
  (void)out->EnsureCapacity(static_cast<unsigned>(needed));
  if (out->GetCapacity() < needed) return nullptr;
  return reinterpret_cast<unsigned char*>(out->buffer) + out->size;
}

// SetSize would clear the bytes just written, so the size is set directly.
void Commit(TSTRING* out, uint64_t newSize) {
  out->size = static_cast<unsigned>(newSize);
  out->buffer[out->size] = 0;
}

void Store32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Upper bound of the grey stream of n pixels: three codes per pixel, the pad code and CR LF.
uint64_t GreyStreamBound(uint64_t pixels) {
  return (3 * pixels + 1) / 2 + 2;
}

uint64_t EncodeGrey(const unsigned char* pixels, uint64_t count, unsigned char* dst) {
  unsigned char* const start = dst;
  // Codes gather in the low bits of acc and leave four bytes at a time; the bits above are stale and never read.
  uint64_t acc = 0;
  unsigned bits = 0;
  int predictor = 1000;  // outside the byte range: the first pixel is an escape
  for (uint64_t i = 0; i < count; ++i) {
    const int p = pixels[i];
    const int d = p - predictor;
    predictor = p;
    if (static_cast<unsigned>(d + 7) <= 14u) {
      acc = (acc << 4) | static_cast<unsigned>(d & 15);
      bits += 4;
    } else {  // deltas of +-8 too: code 8 is the escape
      acc = (acc << 12) | 0x800u | static_cast<unsigned>(p);
      bits += 12;
    }
    if (bits >= 32) {
      bits -= 32;
      Store32(dst, static_cast<uint32_t>(acc >> bits));
      dst += 4;
    }
  }
  if (bits % 8 != 0) {
    acc = (acc << 4) | 8u;
    bits += 4;
  }
  while (bits > 0) {
    bits -= 8;
    *dst++ = static_cast<unsigned char>(acc >> bits);
  }
  *dst++ = 0x0D;
  *dst++ = 0x0A;
  return static_cast<uint64_t>(dst - start);
}

unsigned char* PutRun(unsigned char* p, uint64_t run) {
  if (run > 255) {
    const uint64_t zeros = (run - 256) / 255 + 1;
    std::memset(p, 0, zeros);
    p += zeros;
    run -= 255 * zeros;
  }
  *p++ = static_cast<unsigned char>(run);
  return p;
}

// Run code of the binarised pixels; returns the bytes written (at most count + 1).
uint64_t EncodeRuns(const unsigned char* pixels, uint64_t count, int threshold, unsigned char* dst) {
  unsigned char* p = dst;
  bool white = pixels[0] >= threshold;
  if (!white) *p++ = 1;
  uint64_t run = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const bool w = pixels[i] >= threshold;
    if (w == white) {
      ++run;
    } else {
      p = PutRun(p, run);
      white = w;
      run = 1;
    }
  }
  p = PutRun(p, run);
  return static_cast<uint64_t>(p - dst);
}

// A leading byte 1 always means a black start, so a first white run of one pixel has no run code.
bool RunCodeExpresses(const unsigned char* pixels, uint64_t count, int threshold) {
  if (pixels[0] < threshold) return true;
  return count >= 2 && pixels[1] >= threshold;
}

uint64_t DecodeGrey(const unsigned char* s, uint64_t length, uint64_t count, unsigned char* out) {
  const uint64_t nibbles = 2 * length;
  auto nibble = [s](uint64_t i) -> unsigned { return (i & 1) != 0 ? s[i >> 1] & 15u : s[i >> 1] >> 4; };
  auto delta = [](unsigned code) { return code - ((code & 8) << 1); };  // 9..15 stand for -7..-1
  uint64_t i = 0;
  uint64_t produced = 0;
  unsigned predictor = 0;
  while (produced < count && i < nibbles) {
    if ((i & 1) == 0) {
      // The common case of a smooth image: a whole byte of two delta codes.
      uint64_t pos = i >> 1;
      const uint64_t end = std::min(length, pos + (count - produced) / 2);
      for (; pos < end; ++pos) {
        const unsigned b = s[pos];
        if ((b & 0xF0) == 0x80 || (b & 0x0F) == 0x08) break;
        predictor = (predictor + delta(b >> 4)) & 255u;
        out[produced] = static_cast<unsigned char>(predictor);
        predictor = (predictor + delta(b & 15)) & 255u;
        out[produced + 1] = static_cast<unsigned char>(predictor);
        produced += 2;
      }
      i = 2 * pos;
      if (produced >= count || i >= nibbles) break;
    }
    const unsigned code = nibble(i);
    if (code != 8) {
      predictor = (predictor + delta(code)) & 255u;
      i += 1;
    } else {
      if (i + 3 > nibbles) break;
      predictor = (nibble(i + 1) << 4) | nibble(i + 2);
      i += 3;
    }
    out[produced++] = static_cast<unsigned char>(predictor);
  }
  return produced;
}

bool DecodeRuns(const unsigned char* s, uint64_t length, uint64_t count, unsigned char* out, uint64_t* produced) {
  uint64_t pos = 0;
  unsigned char colour = 255;
  if (s[0] == 1) {
    colour = 0;
    pos = 1;
  }
  uint64_t n = 0;
  while (n < count && pos < length) {
    const unsigned b = s[pos++];
    const uint64_t run = b != 0 ? b : 255;
    if (run > count - n) {
      *produced = n;
      return false;
    }
    std::memset(out + n, colour, run);
    n += run;
    if (b != 0) colour = static_cast<unsigned char>(255 - colour);
  }
  *produced = n;
  return true;
}

}  // namespace

const char* KimErrorText(KimError error) {
  switch (error) {
    case KimError::kNone:
      return "no error";
    case KimError::kBadArgument:
      return "image size, depth or data length out of range";
    case KimError::kNoRoom:
      return "no room for the image data";
    case KimError::kUnencodableStart:
      return "binary image starting with a single white pixel cannot be run-coded";
    case KimError::kShortData:
      return "image data ends before the last pixel";
    case KimError::kRunTooLong:
      return "image data has more pixels than the image";
    case KimError::kBadHeader:
      return "damaged image-transfer header";
  }
  return "unknown error";
}

bool AppendKIMStream(BITSTRING* out, const TSTRING* pixels, int width, int height, int depth, int threshold,
                     KimError* error) {
  if (out == nullptr || pixels == nullptr || (depth != 1 && depth != 8) || !DimensionsValid(width, height))
    return Fail(error, KimError::kBadArgument);
  const uint64_t count = uint64_t(width) * uint64_t(height);
  if (pixels->size != count) return Fail(error, KimError::kBadArgument);
  std::optional<TSTRING> copy;  // the input would move when out grows
  if (static_cast<const TSTRING*>(out) == pixels) pixels = &copy.emplace(*pixels);
  const unsigned char* px = Bytes(pixels);
  if (depth == 1 && !RunCodeExpresses(px, count, threshold)) return Fail(error, KimError::kUnencodableStart);

  unsigned char* dst = Room(out, depth == 8 ? GreyStreamBound(count) : count + 1);
  if (dst == nullptr) return Fail(error, KimError::kNoRoom);
  const uint64_t written = depth == 8 ? EncodeGrey(px, count, dst) : EncodeRuns(px, count, threshold, dst);
  Commit(out, uint64_t{out->size} + written);
  return Succeed(error);
}

bool EncodeKIMStream(BITSTRING* out, const TSTRING* pixels, int width, int height, int depth, int threshold,
                     KimError* error) {
  if (out == nullptr) return Fail(error, KimError::kBadArgument);
  std::optional<TSTRING> copy;
  if (static_cast<const TSTRING*>(out) == pixels) pixels = &copy.emplace(*pixels);
  out->Zero();
  return AppendKIMStream(out, pixels, width, height, depth, threshold, error);
}

bool CreateKIMFile(BITSTRING* out, const TSTRING* pixels, int width, int height, KimError* error) {
  if (out == nullptr || pixels == nullptr || !DimensionsValid(width, height))
    return Fail(error, KimError::kBadArgument);
  std::optional<TSTRING> copy;
  if (static_cast<const TSTRING*>(out) == pixels) pixels = &copy.emplace(*pixels);
  out->Zero();
  char size[9];
  std::snprintf(size, sizeof size, "%04d%04d", width, height);
  if (!out->Append(size, 8)) return Fail(error, KimError::kNoRoom);
  return AppendKIMStream(out, pixels, width, height, 8, kKimDefaultThreshold, error);
}

bool DecodeKIMStream(const TSTRING* in, TSTRING* out, int width, int height, int depth, unsigned offset,
                     KimError* error) {
  if (in == nullptr || out == nullptr || in->size == 0 || (depth != 1 && depth != 8) || !DimensionsValid(width, height))
    return Fail(error, KimError::kBadArgument);
  std::optional<TSTRING> copy;
  if (in == out) in = &copy.emplace(*in);
  if (!out->SetSize(0)) return Fail(error, KimError::kNoRoom);
  if (offset >= in->size) return Fail(error, KimError::kShortData);

  const uint64_t count = uint64_t(width) * uint64_t(height);
  const uint64_t length = in->size - offset;
  // Each grey pixel takes at least one code, each run byte at most 255 pixels: too short a stream fails before the
  // output is sized from the untrusted dimensions.
  if ((depth == 8 ? 2 * length : 255 * length) < count) return Fail(error, KimError::kShortData);
  unsigned char* dst = Room(out, count);
  if (dst == nullptr) return Fail(error, KimError::kNoRoom);

  const unsigned char* s = Bytes(in) + offset;
  uint64_t produced = 0;
  bool fits = true;
  if (depth == 8)
    produced = DecodeGrey(s, length, count, dst);
  else
    fits = DecodeRuns(s, length, count, dst, &produced);
  Commit(out, produced);
  if (!fits) return Fail(error, KimError::kRunTooLong);
  if (produced != count) return Fail(error, KimError::kShortData);
  return Succeed(error);
}
