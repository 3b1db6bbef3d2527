/*
 * Converts between 16-bit strings and byte strings, either raw, with two bytes per character, or
 * one byte per character. The conversion methods choose a range with Whole or Part and pass two
 * flags to ToBytes or FromBytes. Both of these leave the checks and the growth to Convert and
 * supply just the loop that writes the new characters. GetRawBytes and CopyRawBytesTo stand apart:
 * they write into caller memory of a fixed capacity and resize nothing.
 */
#include "devicelink/strings/twstring.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// An inclusive range of a source, read in reverse when it was given backwards.
struct SourceRange {
  unsigned lo = 0;
  unsigned count = 0;
  bool reversed = false;
  // Kept apart from count because an empty whole string is a valid range of zero characters, while
  // a bound outside the source is an error.
  bool valid = true;
  // Requires i below count. With lo 1 and count 4, the reversed indexes run 4, 3, 2, 1.
  unsigned At(unsigned i) const { return reversed ? lo + count - 1 - i : lo + i; }
};

SourceRange Whole(unsigned length) {
  return {0, length, false, true};
}

SourceRange Part(unsigned length, unsigned from, unsigned to) {
  // Checking both bounds first keeps the count below within length, so its + 1 cannot overflow. It
  // also makes every range of an empty source invalid.
  if (from >= length || to >= length) return {0, 0, false, false};
  // For length 6, from 4 to 1 gives lo 1, count 3 + 1 = 4, reversed.
  return {std::min(from, to), (from > to ? from - to : to - from) + 1, to < from, true};
}

// Shifting instead of copying memory fixes the order whatever the byte order of the machine:
// 0x1234 becomes 34 12.
void PutRaw(char16_t c, char* out) {
  out[0] = static_cast<char>(c & 0xFF);
  out[1] = static_cast<char>(c >> 8);
}

// The shared frame of every conversion: refuse a read-only target, empty it for Copy, accept an empty source, refuse
// an invalid range, then grow the target to exactly its new size and let fill write the count new characters.
template <typename Target, typename Fill>
bool Convert(Target* target, bool copy, unsigned sourceLength, const SourceRange& range, uint64_t count, Fill&& fill) {
  if (target == nullptr || target->IsReadOnly()) return false;
  // Emptying comes before the range check, so a Copy with an invalid range fails and leaves the
  // target empty.
  if (copy) target->SetSize(0);
  // Must precede the range check, since Part marks any range of an empty source as invalid and
  // that case has to succeed.
  if (sourceLength == 0) return true;
  if (!range.valid) return false;
  const unsigned old = target->size;
  // count is 64 bits wide, so the sum cannot wrap before it is compared with the limit.
  if (old + count > Target::kMaxCapacity || !target->SetSize(static_cast<unsigned>(old + count))) return false;
  // The buffer is read after SetSize because growing may have replaced it.
  fill(target->buffer + old);
  return true;
}

bool ToBytes(const TWSTRING& s, TSTRING* target, const SourceRange& r, bool copy, bool raw) {
  // Widening before the multiplication keeps the doubled count from wrapping in 32 bits.
  return Convert(target, copy, s.size, r, uint64_t{r.count} * (raw ? 2 : 1), [&](char* out) {
    for (unsigned i = 0; i < r.count; ++i) {
      const char16_t c = s.buffer[r.At(i)];
      if (raw)
        PutRaw(c, out + 2 * i);
      else
        out[i] = static_cast<char>(c & 0xFF);
    }
  });
}

bool FromBytes(TWSTRING* s, const char* data, unsigned length, const SourceRange& r, bool copy, bool raw) {
  // Convert then takes its empty-source exit and never uses r, which the caller computed from the
  // original length.
  if (data == nullptr) length = 0;
  // Bytes taken from the target's own buffer would move when it grows.
  std::unique_ptr<char[]> detached;
  // The copy has to be made before Convert, which resizes the target before the bytes are read.
  if (s != nullptr && length != 0 && r.valid && s->buffer != nullptr) {
    const char* own = reinterpret_cast<const char*>(s->buffer);
    // Tests whether the source bytes meet the target's buffer, whose capacity counts characters
    // and is therefore doubled. std::less gives a defined order even for pointers into unrelated
    // memory, which the plain operator does not.
    if (!std::less<const char*>{}(data + length, own) &&
        std::less<const char*>{}(data, own + 2 * (uint64_t{s->GetCapacity()} + 2))) {
      // All length bytes are copied, not just the range, so the indexes in r stay valid. A failed
      // allocation returns before the target is changed, even for Copy.
      detached.reset(new (std::nothrow) char[length]);
      if (!detached) return false;
      std::copy(data, data + length, detached.get());
      data = detached.get();
    }
  }
  // Going through unsigned char prevents sign extension: E9 becomes 0x00E9, not 0xFFE9.
  const auto byte = [&](unsigned i) { return static_cast<unsigned char>(data[r.At(i)]); };
  // Halving rounds down, so a raw range of five bytes gives two characters and a single byte gives
  // none, still with success.
  return Convert(s, copy, length, r, raw ? r.count / 2 : r.count, [&](char16_t* out) {
    if (raw) {
      for (unsigned i = 0; i < r.count / 2; ++i) out[i] = static_cast<char16_t>(byte(2 * i) | (byte(2 * i + 1) << 8));
    } else {
      for (unsigned i = 0; i < r.count; ++i) out[i] = byte(i);
    }
  });
}

// A null source turns into null data of length 0, which FromBytes treats as an empty source.
const char* Bytes(const TSTRING* source) {
  return source == nullptr ? nullptr : source->buffer;
}
unsigned Length(const TSTRING* source) {
  return source == nullptr ? 0 : source->size;
}

}  // namespace

bool TWSTRING::GetRawBytes(unsigned pos, unsigned count, char* out, unsigned outCapacity) const {
  if (out == nullptr) return false;
  const unsigned n = std::min(count, outCapacity);
  // The test against size guards the subtraction, which would wrap for a position past the end.
  const unsigned available = pos < size ? std::min(n, size - pos) : 0;
  for (unsigned i = 0; i < available; ++i) PutRaw(buffer[pos + i], out + 2 * i);
  // The two-byte zero is written only if a place is left for it, so a completely filled out has
  // none.
  if (available < outCapacity) out[2 * available] = out[2 * available + 1] = 0;
  // Judged by n, so a count cut down by outCapacity can still give true. With size 5, pos 3 and n
  // 4, two characters are copied and the result is false because 7 > 5.
  return uint64_t{pos} + n <= size;
}

unsigned TWSTRING::CopyRawBytesTo(char* out, unsigned maxCharacters) const {
  if (out == nullptr || maxCharacters == 0) return 0;
  // The check for 0 above keeps this subtraction from wrapping. With size 6 and maxCharacters 4,
  // three characters are copied and the zero goes to bytes 6 and 7.
  const unsigned n = std::min(size, maxCharacters - 1);
  for (unsigned i = 0; i < n; ++i) PutRaw(buffer[i], out + 2 * i);
  out[2 * n] = out[2 * n + 1] = 0;
  return n;
}

bool TWSTRING::AppendRawTo(TSTRING* target) const {
  return ToBytes(*this, target, Whole(size), false, true);
}
// The bounds are character indexes; each selected character adds two bytes to the target.
bool TWSTRING::AppendRawTo(TSTRING* target, unsigned from, unsigned to) const {
  return ToBytes(*this, target, Part(size, from, to), false, true);
}
bool TWSTRING::CopyRawTo(TSTRING* target) const {
  return ToBytes(*this, target, Whole(size), true, true);
}
bool TWSTRING::CopyRawTo(TSTRING* target, unsigned from, unsigned to) const {
  return ToBytes(*this, target, Part(size, from, to), true, true);
}
bool TWSTRING::AppendNarrowTo(TSTRING* target) const {
  return ToBytes(*this, target, Whole(size), false, false);
}
bool TWSTRING::AppendNarrowTo(TSTRING* target, unsigned from, unsigned to) const {
  return ToBytes(*this, target, Part(size, from, to), false, false);
}
bool TWSTRING::CopyNarrowTo(TSTRING* target) const {
  return ToBytes(*this, target, Whole(size), true, false);
}
bool TWSTRING::CopyNarrowTo(TSTRING* target, unsigned from, unsigned to) const {
  return ToBytes(*this, target, Part(size, from, to), true, false);
}

bool TWSTRING::AppendFromRaw(const char* data, unsigned length) {
  return FromBytes(this, data, length, Whole(length), false, true);
}
// Here the bounds are byte indexes: from 2 to 5 gives two characters, built from bytes 2, 3 and 4,
// 5.
bool TWSTRING::AppendFromRaw(const char* data, unsigned length, unsigned from, unsigned to) {
  return FromBytes(this, data, length, Part(length, from, to), false, true);
}
bool TWSTRING::AppendFromRaw(const TSTRING* source) {
  return AppendFromRaw(Bytes(source), Length(source));
}
bool TWSTRING::AppendFromRaw(const TSTRING* source, unsigned from, unsigned to) {
  return AppendFromRaw(Bytes(source), Length(source), from, to);
}
bool TWSTRING::CopyFromRaw(const char* data, unsigned length) {
  return FromBytes(this, data, length, Whole(length), true, true);
}
bool TWSTRING::CopyFromRaw(const char* data, unsigned length, unsigned from, unsigned to) {
  return FromBytes(this, data, length, Part(length, from, to), true, true);
}
bool TWSTRING::CopyFromRaw(const TSTRING* source) {
  return CopyFromRaw(Bytes(source), Length(source));
}
bool TWSTRING::CopyFromRaw(const TSTRING* source, unsigned from, unsigned to) {
  return CopyFromRaw(Bytes(source), Length(source), from, to);
}

bool TWSTRING::AppendWidened(const char* data, unsigned length) {
  return FromBytes(this, data, length, Whole(length), false, false);
}
bool TWSTRING::AppendWidened(const char* data, unsigned length, unsigned from, unsigned to) {
  return FromBytes(this, data, length, Part(length, from, to), false, false);
}
bool TWSTRING::AppendWidened(const TSTRING* source) {
  return AppendWidened(Bytes(source), Length(source));
}
bool TWSTRING::AppendWidened(const TSTRING* source, unsigned from, unsigned to) {
  return AppendWidened(Bytes(source), Length(source), from, to);
}
bool TWSTRING::CopyWidened(const char* data, unsigned length) {
  return FromBytes(this, data, length, Whole(length), true, false);
}
bool TWSTRING::CopyWidened(const char* data, unsigned length, unsigned from, unsigned to) {
  return FromBytes(this, data, length, Part(length, from, to), true, false);
}
bool TWSTRING::CopyWidened(const TSTRING* source) {
  return CopyWidened(Bytes(source), Length(source));
}
bool TWSTRING::CopyWidened(const TSTRING* source, unsigned from, unsigned to) {
  return CopyWidened(Bytes(source), Length(source), from, to);
}
