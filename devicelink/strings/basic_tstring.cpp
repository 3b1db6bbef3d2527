/*
 * Implements a counted, zero-terminated string for narrow and 16-bit characters that either owns
 * its buffer or wraps one handed in by the caller. Writing methods refuse a read-only string, get
 * room through the growth code, and then set size and the closing zero together. Failure is
 * reported through the return value, and allocations yield null instead of throwing. Source
 * characters that lie in the string's own buffer are copied out or moved before anything shifts or
 * frees them. Lengths are counted, so embedded zeros are kept, but a bare text pointer is read
 * only up to its first zero.
 */
#include "devicelink/strings/basic_tstring.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// A null pointer counts as empty text. Longer lengths are cut to 0xFFFFFFF0, so that narrowing to
// 32 bits cannot wrap a huge length into a small one.
template <typename CharT>
unsigned TextLength(const CharT* text) {
  if (text == nullptr) return 0;
  size_t n = std::char_traits<CharT>::length(text);
  return n > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<unsigned>(n);
}

template <typename CharT>
CharT* Allocate(uint64_t count) {
  if (count > 0xFFFFFFFFull) return nullptr;
  return new (std::nothrow) CharT[static_cast<size_t>(count)];
}

// A private copy of source characters that alias the string being written (a growth would free them, a shift would
// overwrite them).
template <typename CharT>
std::unique_ptr<CharT[]> Detach(const CharT* data, unsigned length) {
  std::unique_ptr<CharT[]> copy(new (std::nothrow) CharT[length + uint64_t{1}]);
  if (copy) std::char_traits<CharT>::copy(copy.get(), data, length);
  return copy;
}

}  // namespace

#define TSTRING_TEMPLATE template <typename CharT, unsigned InitialIncrement>
#define TSTRING_CLASS BasicTString<CharT, InitialIncrement>

// --- construction ----------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString() : BasicTString(kDefaultCapacity, true) {}

// capacity counts characters without the closing zero, for which the two additional elements leave
// room. A request above kMaxCapacity is cut down to it, not refused, so the capacity reached can
// be less than the one asked for.
TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(unsigned capacity, bool autoResize) : autoResize_(autoResize) {
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  buffer = Allocate<CharT>(capacity + uint64_t{2});
  if (buffer == nullptr)
    buffer = Allocate<CharT>(2);  // capacity 0: every write then fails cleanly
  else
    capacity_ = capacity;
  if (buffer != nullptr) buffer[0] = 0;
}

TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(const CharT* text, bool autoResize, bool readOnly)
    : BasicTString(text, TextLength(text), autoResize, readOnly) {}

TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(CharT* text, bool autoResize, bool readOnly, bool useCallerBuffer)
    : BasicTString(text, TextLength(text), autoResize, readOnly, useCallerBuffer) {}

TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(const CharT* data, unsigned length, bool autoResize, bool readOnly)
    : BasicTString(data == nullptr ? 0 : length, autoResize) {
  // The delegated constructor may have ended with less capacity than asked for; the string then
  // stays empty instead of holding a truncated copy.
  if (data != nullptr && capacity_ >= length) {
    std::char_traits<CharT>::copy(buffer, data, length);
    size = length;
    buffer[size] = 0;
  }
  readOnly_ = readOnly;
}

// With useCallerBuffer the delegated constructor gets null and so makes only an empty buffer,
// which is freed below before the caller's memory takes its place. A null data keeps that empty,
// owned buffer.
TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(CharT* data, unsigned length, bool autoResize, bool readOnly, bool useCallerBuffer)
    : BasicTString(const_cast<const CharT*>(useCallerBuffer ? nullptr : data), length, autoResize, readOnly) {
  if (useCallerBuffer && data != nullptr) {
    delete[] buffer;
    buffer = data;
    // external_ keeps the destructor and Resize from freeing the caller's memory. Capacity equals
    // size, so a write that lengthens the text has to move it to an owned buffer.
    external_ = true;
    capacity_ = size = std::min(length, kMaxCapacity);
    if (!readOnly_) buffer[size] = 0;  // the caller provides this character; a read-only wrapper never writes
  }
}

TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(const BasicTString* other, bool autoResize, bool readOnly)
    : BasicTString(other == nullptr ? static_cast<const CharT*>(nullptr) : other->buffer,
                   other == nullptr ? 0u : other->size, autoResize, readOnly) {}

// The const is cast away only to reach the wrapping constructor; the read-only flag, its fourth
// argument, is what stops writes. No characters are copied, so data must outlive the view.
TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(ReadOnlyView, const CharT* data, unsigned length)
    : BasicTString(const_cast<CharT*>(data), length, false, true, true) {}

// Copies the characters even when other only wraps a caller's buffer, so the copy owns its memory.
// The growth counters are not taken from other.
TSTRING_TEMPLATE
TSTRING_CLASS::BasicTString(const BasicTString& other)
    : BasicTString(static_cast<const CharT*>(other.buffer), other.size, other.autoResize_, other.readOnly_) {}

TSTRING_TEMPLATE
TSTRING_CLASS& TSTRING_CLASS::operator=(const BasicTString& other) {
  if (this == &other) return *this;
  // After the swaps, copy holds the old buffer together with its external_ flag, so its destructor
  // frees an owned buffer and leaves a caller's alone. There is no read-only check: a read-only
  // target is replaced too and takes over other's flags.
  BasicTString copy(other);
  std::swap(increment_, copy.increment_);
  std::swap(requests_, copy.requests_);
  std::swap(firstGrowthPending_, copy.firstGrowthPending_);
  std::swap(autoResize_, copy.autoResize_);
  std::swap(readOnly_, copy.readOnly_);
  std::swap(external_, copy.external_);
  std::swap(capacity_, copy.capacity_);
  std::swap(buffer, copy.buffer);
  std::swap(size, copy.size);
  return *this;
}

TSTRING_TEMPLATE
TSTRING_CLASS::~BasicTString() {
  if (!external_) delete[] buffer;
}

// --- capacity and growth -----------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::Grow(unsigned needed) {
  if (!autoResize_) return false;
  // The first growth takes exactly what is needed. Later ones add increment_, which rises when the
  // last growth was used up after few requests: with increment_ 200 and 20 requests, 200 * 100 /
  // 20 = 1000, subject to kMaxIncrement. From 100 requests on, the max keeps the old increment.
  if (firstGrowthPending_) {
    Resize(needed, true);
  } else {
    increment_ = std::max(increment_, increment_ * 100 / std::max(requests_, 1u));
    increment_ = std::min(increment_, kMaxIncrement);
    uint64_t target = std::min<uint64_t>(uint64_t{needed} + increment_, kMaxCapacity);
    Resize(static_cast<unsigned>(target), true);
  }
  firstGrowthPending_ = false;
  requests_ = 0;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Resize(unsigned newCapacity, bool allowShrink) {
  // A request below the current contents is not an error: nothing changes and the call succeeds.
  // As this comes before the read-only check, a request that changes nothing succeeds on a
  // read-only string too.
  if (newCapacity == capacity_ || newCapacity < size) return true;
  if (readOnly_ || newCapacity > kMaxCapacity) return false;
  if (newCapacity < capacity_) {
    if (!allowShrink) return true;
    ResetGrowth();
  }
  // The new buffer exists before the old one is given up, so a failed allocation leaves the text
  // intact.
  CharT* fresh = Allocate<CharT>(newCapacity + uint64_t{2});
  if (fresh == nullptr) return false;
  if (buffer != nullptr) std::char_traits<CharT>::copy(fresh, buffer, size);
  if (!external_) delete[] buffer;
  buffer = fresh;
  external_ = false;
  capacity_ = newCapacity;
  buffer[size] = 0;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::SetSize(unsigned newSize) {
  if (readOnly_) return false;
  // Calls Resize rather than Grow, so it enlarges even a string with autoResize_ off, and to
  // exactly newSize.
  if (newSize > capacity_ && (!Resize(newSize, false) || newSize > capacity_)) return false;
  if (newSize > size) std::char_traits<CharT>::assign(buffer + size, newSize - size, CharT(0));
  size = newSize;
  buffer[size] = 0;
  return true;
}

// --- replacing the contents ----------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::Copy(const BasicTString* other) {
  // Copying onto itself succeeds if the string could be written. A null other fails and leaves the
  // contents alone, whereas Assign treats null as empty text.
  if (other == this) return !readOnly_;
  return other != nullptr && Copy(other->buffer, other->size);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Copy(const CharT* data, unsigned length) {
  if (readOnly_) return false;
  if (data != nullptr && Aliases(data)) {
    // Only a range of the own contents can be copied over them: it fits and moves down.
    const unsigned offset = static_cast<unsigned>(data - buffer);
    // With size 10, offset 4 and length 7 the range would end at 11, past the text: the string is
    // emptied and the copy fails.
    if (uint64_t{offset} + length > size) {
      size = 0;
      buffer[0] = 0;
      return false;
    }
    std::char_traits<CharT>::move(buffer, data, length);
    size = length;
    buffer[size] = 0;
    return true;
  }
  size = 0;
  buffer[0] = 0;
  if (data == nullptr) return length == 0;
  return Append(data, length);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Copy(const CharT* text) {
  return text != nullptr && Copy(text, TextLength(text));
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::CopyChar(int ch) {
  if (readOnly_) return false;
  size = 0;
  buffer[0] = 0;
  return AppendChar(ch);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::CopyRange(const CharT* src, unsigned srcLength, unsigned from, unsigned to) {
  if (readOnly_) return false;
  const bool valid = src != nullptr && RangeValid(from, to, srcLength);
  const unsigned lo = std::min(from, to);
  const unsigned n = RangeLength(from, to, srcLength);
  // Emptying the string first would zero the first character of a source that starts this same
  // buffer, so that case goes through Copy, which moves the range down.
  if (valid && Aliases(src)) {
    if (!Copy(src + lo, n)) return false;
  } else {
    size = 0;
    buffer[0] = 0;
    if (!valid || !Append(src + lo, n)) return false;
  }
  // from above to asks for the span backwards; it was copied in ascending order from lo and is
  // turned round here.
  if (to < from) std::reverse(buffer, buffer + size);
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::CopyRange(const BasicTString* src, unsigned from, unsigned to) {
  if (src == nullptr) return CopyRange(nullptr, 0, from, to);
  return CopyRange(src->buffer, src->size, from, to);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Assign(const BasicTString* other) {
  if (other == nullptr) return SetSize(0);
  return Copy(other);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Assign(const CharT* text) {
  if (text == nullptr) return SetSize(0);
  return Copy(text);
}

// --- adding characters -------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::AppendAliased(const CharT* data, unsigned length) {
  // The capacity request is already counted by Append.
  auto copy = Detach(data, length);
  // The characters are copied out before GrowCounted, because growing can free the buffer that
  // data points into.
  const uint64_t needed = uint64_t{size} + length;
  if (copy == nullptr || !GrowCounted(needed)) return false;
  std::char_traits<CharT>::copy(buffer + size, copy.get(), length);
  size = static_cast<unsigned>(needed);
  buffer[size] = 0;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Append(const BasicTString* other) {
  return other != nullptr && Append(other->buffer, other->size);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Append(const CharT* text) {
  return text != nullptr && Append(text, TextLength(text));
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::AppendFillChar(int ch, unsigned count) {
  if (!Reserve(uint64_t{size} + count)) return false;
  std::char_traits<CharT>::assign(buffer + size, count, static_cast<CharT>(ch));
  size += count;
  buffer[size] = 0;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::PrependFillChar(int ch, unsigned count) {
  if (count == 0) return true;
  if (!Reserve(uint64_t{size} + count)) return false;
  // The text moves up before the fill overwrites its old place: three '0' before "7" give "0007".
  // The ranges may overlap, hence move and not copy.
  std::char_traits<CharT>::move(buffer + count, buffer, size);
  std::char_traits<CharT>::assign(buffer, count, static_cast<CharT>(ch));
  size += count;
  buffer[size] = 0;
  return true;
}

// Replaces removeCount characters at pos by length characters of data (which must not alias the buffer).
TSTRING_TEMPLATE
bool TSTRING_CLASS::ReplaceSpan(unsigned pos, unsigned removeCount, const CharT* data, unsigned length) {
  // pos + removeCount must not exceed size, or the length of the tail wraps. For "abcdef" with pos
  // 1, removeCount 2 and data "X", newSize is 6 - 2 + 1 = 5, the tail "def" moves from 3 to 2, and
  // the result is "aXdef".
  const uint64_t newSize = uint64_t{size} - removeCount + length;
  if (length > removeCount && !Reserve(newSize)) return false;
  // Reserve is skipped when the text does not grow, so read-only strings need this check of their
  // own.
  if (readOnly_) return false;
  std::char_traits<CharT>::move(buffer + pos + length, buffer + pos + removeCount, size - pos - removeCount);
  std::char_traits<CharT>::copy(buffer + pos, data, length);
  size = static_cast<unsigned>(newSize);
  buffer[size] = 0;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Insert(const CharT* data, unsigned length, unsigned pos) {
  if (readOnly_ || pos > size || data == nullptr) return false;
  if (length == 0) return true;
  if (Aliases(data)) {
    auto copy = Detach(data, length);
    return copy != nullptr && ReplaceSpan(pos, 0, copy.get(), length);
  }
  return ReplaceSpan(pos, 0, data, length);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Insert(const BasicTString* other, unsigned pos) {
  return other != nullptr && Insert(other->buffer, other->size, pos);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Insert(const CharT* text, unsigned pos) {
  return Insert(text, TextLength(text), pos);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Overwrite(unsigned pos, const CharT* data, unsigned length) {
  // WriteRange takes an inclusive end, and a length of 0 would make pos + length - 1 name the
  // character before pos, or wrap at 0.
  if (length == 0) return !readOnly_ && pos <= size;
  if (uint64_t{pos} + length > kMaxCapacity) return false;
  return WriteRange(pos, pos + length - 1, data, length);
}

// Writes to the positions from through to, both included, and downwards when to lies below from:
// from 4 to 2, "abc" puts a at 4, b at 3 and c at 2. A range past the end lengthens the string.
TSTRING_TEMPLATE
bool TSTRING_CLASS::WriteRange(unsigned from, unsigned to, const CharT* src, unsigned srcLength) {
  if (readOnly_ || (src == nullptr && srcLength != 0)) return false;
  if (std::max(from, to) >= kMaxCapacity) return false;
  std::unique_ptr<CharT[]> copy;
  if (src != nullptr && Aliases(src)) {
    copy = Detach(src, srcLength);
    if (copy == nullptr) return false;
    src = copy.get();
  }
  const unsigned hi = std::max(from, to);
  const unsigned length = hi - std::min(from, to) + 1;
  if (uint64_t{hi} + 1 > size && !Reserve(uint64_t{hi} + 1)) return false;
  if (hi + 1 > size) {
    std::char_traits<CharT>::assign(buffer + size, hi + 1 - size, CharT(0));  // the gap reads as zeros
    size = hi + 1;
    buffer[size] = 0;
  }
  // A longer source is cut to the range. With a shorter one the remaining positions keep their old
  // characters, or the zeros written above where the string grew.
  const unsigned n = std::min(length, srcLength);
  if (to >= from) {
    std::char_traits<CharT>::copy(buffer + from, src, n);
  } else {
    for (unsigned i = 0; i < n; ++i) buffer[from - i] = src[i];
  }
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::WriteRange(unsigned from, unsigned to, const BasicTString* src) {
  return src != nullptr && WriteRange(from, to, src->buffer, src->size);
}

// --- integer fields ----------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::PutField(unsigned pos, uint32_t value, unsigned valueBytes, unsigned width) {
  // Writes value lowest byte first, one byte to a character even when characters are 16 bits wide,
  // and fills up to width with zeros: 0x1234 with valueBytes 2 and width 4 becomes 34 12 00 00.
  // valueBytes must not exceed 4, since shifting a 32-bit value by 32 or more is undefined.
  if (readOnly_ || pos >= 0x80000000u) return false;
  const uint64_t end = uint64_t{pos} + width;
  if (!Reserve(end)) return false;
  if (pos > size) std::char_traits<CharT>::assign(buffer + size, pos - size, CharT(0));
  for (unsigned i = 0; i < width; ++i) {
    buffer[pos + i] = i < valueBytes ? static_cast<CharT>((value >> (8 * i)) & 0xFF) : CharT(0);
  }
  if (end > size) {
    size = static_cast<unsigned>(end);
    buffer[size] = 0;
  }
  return true;
}

// --- reading out -------------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::GetUnits(unsigned pos, unsigned count, CharT* out, unsigned outCapacity) const {
  // Copies what there is but returns true only if the whole request lay inside: with size 5, pos
  // 3, count 4 and enough room in out, two characters are copied and the result is false. A count
  // cut down to outCapacity is not reported, and no closing zero is added.
  const unsigned n = std::min(count, outCapacity);
  const bool inside = uint64_t{pos} + n <= size;
  const unsigned available = pos < size ? std::min(n, size - pos) : 0;
  if (out != nullptr && available > 0) std::char_traits<CharT>::copy(out, buffer + pos, available);
  return inside && out != nullptr;
}

// max includes the closing zero: with max 4, "abcdef" gives "abc" and the result 3. A null out or
// max 0 writes nothing.
TSTRING_TEMPLATE
unsigned TSTRING_CLASS::CopyTo(CharT* out, unsigned max) const {
  if (out == nullptr || max == 0) return 0;
  const unsigned n = std::min(size, max - 1);
  std::char_traits<CharT>::copy(out, buffer, n);
  out[n] = 0;
  return n;
}

// out may be this string, as Copy recognises a source in its own buffer. pos equal to size gives
// empty text, and a count past the end is cut.
TSTRING_TEMPLATE
bool TSTRING_CLASS::Substring(unsigned pos, unsigned count, BasicTString* out) const {
  if (out == nullptr || pos > size) return false;
  return out->Copy(buffer + pos, std::min(count, size - pos));
}

// --- removing ----------------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::Remove(unsigned pos, unsigned count) {
  // The 64-bit sum catches a count so large that pos + count would wrap and look valid. A range
  // that runs past the end is refused, not cut.
  if (readOnly_ || uint64_t{pos} + count > size) return false;
  std::char_traits<CharT>::move(buffer + pos, buffer + pos + count, size - pos - count);
  size -= count;
  buffer[size] = 0;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::RemoveThrough(int ch) {
  int pos = 0;
  if (readOnly_ || !FindChar(ch, 0, &pos)) return false;
  return Remove(0, static_cast<unsigned>(pos) + 1);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::MoveBlock(unsigned from, unsigned to, unsigned count) {
  if (readOnly_) return false;
  if (count == 0) return true;
  if (uint64_t{from} + count > size || uint64_t{to} + count > size) return false;
  // The block changes places with the characters it passes, so the size stays the same and to is
  // its start after the move. In "abcdef", moving 2 characters from 1 to 3 rotates "bcde" into
  // "debc", giving "adebcf".
  if (to < from)
    std::rotate(buffer + to, buffer + from, buffer + from + count);
  else if (to > from)
    std::rotate(buffer + from, buffer + from + count, buffer + to + count);
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::RemoveWhiteSpace() {
  if (readOnly_) return false;
  CharT* end = std::remove_if(buffer, buffer + size, [](CharT c) { return IsTrimSpace(static_cast<Unit>(c)); });
  const unsigned kept = static_cast<unsigned>(end - buffer);
  // False is no sign of failure: a string without white space gives it as well as a read-only one.
  const bool removed = kept != size;
  size = kept;
  buffer[size] = 0;
  return removed;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::RemoveWhiteSpaceBefore(int ch) {
  int pos = 0;
  if (readOnly_ || !FindChar(ch, 0, &pos)) return false;
  const unsigned stop = static_cast<unsigned>(pos);
  // remove_if packs the kept characters of the front part and leaves unused places before stop,
  // which Remove then closes: for "a b =c" and '=', stop is 4, "ab" is kept, 2 places go, and
  // "ab=c" remains.
  CharT* end = std::remove_if(buffer, buffer + stop, [](CharT c) { return IsTrimSpace(static_cast<Unit>(c)); });
  const unsigned removed = stop - static_cast<unsigned>(end - buffer);
  if (removed == 0) return false;
  return Remove(static_cast<unsigned>(end - buffer), removed);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::TrimLeft() {
  if (readOnly_) return false;
  unsigned n = 0;
  while (n < size && IsTrimSpace(At(n))) ++n;
  return n > 0 && Remove(0, n);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::TrimRight() {
  if (readOnly_) return false;
  unsigned n = size;
  while (n > 0 && IsTrimSpace(At(n - 1))) --n;
  if (n == size) return false;
  size = n;
  buffer[size] = 0;
  return true;
}

// --- searching -----------------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::Contains(int ch) const {
  return std::char_traits<CharT>::find(buffer, size, static_cast<CharT>(ch)) != nullptr;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::FindChar(int ch, unsigned start, int* pos) const {
  // Without a hit pos is the size here, but -1 in the reverse searches.
  if (pos != nullptr) *pos = static_cast<int>(size);
  if (start >= size) return false;
  const CharT* hit = std::char_traits<CharT>::find(buffer + start, size - start, static_cast<CharT>(ch));
  if (hit == nullptr) return false;
  if (pos != nullptr) *pos = static_cast<int>(hit - buffer);
  return true;
}

// Searches from start down to 0. A start at or past the end is a miss and is not cut to the last
// character. The decrement inside the loop condition lets index 0 be tested without the unsigned
// counter wrapping first.
TSTRING_TEMPLATE
bool TSTRING_CLASS::FindCharReverse(int ch, unsigned start, int* pos) const {
  if (pos != nullptr) *pos = -1;
  if (start >= size) return false;
  for (unsigned i = start + 1; i-- > 0;) {
    if (buffer[i] == static_cast<CharT>(ch)) {
      if (pos != nullptr) *pos = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::FindOtherChar(int ch, unsigned start, int* pos) const {
  if (pos != nullptr) *pos = static_cast<int>(size);
  for (unsigned i = start; i < size; ++i) {
    if (buffer[i] != static_cast<CharT>(ch)) {
      if (pos != nullptr) *pos = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::FindOtherCharReverse(int ch, unsigned start, int* pos) const {
  if (pos != nullptr) *pos = -1;
  if (start >= size) return false;
  for (unsigned i = start + 1; i-- > 0;) {
    if (buffer[i] != static_cast<CharT>(ch)) {
      if (pos != nullptr) *pos = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// Occurrences never overlap: after a match the search goes on past it (forwards) or before it (backwards).
TSTRING_TEMPLATE
bool TSTRING_CLASS::FindIn(const CharT* hay, unsigned hayLength, const CharT* needle, unsigned needleLength, bool exact,
                           int occurrence, int* pos) {
  if (pos != nullptr) *pos = -1;
  // Positive occurrences count from the front, negative ones from the back, and 0 or an empty
  // needle never matches. The length check must come before last is computed, which would wrap
  // otherwise.
  if (occurrence == 0 || needle == nullptr || hay == nullptr || needleLength == 0 || needleLength > hayLength) {
    return false;
  }
  const unsigned last = hayLength - needleLength;  // last possible start
  const auto matchesAt = [&](unsigned p) { return CompareUnits(hay + p, needle, needleLength, exact) == 0; };
  int found = 0;
  const int wanted = occurrence > 0 ? occurrence : -occurrence;
  if (occurrence > 0) {
    unsigned p = 0;
    while (p <= last) {
      // An exact search can jump to the next place where the first character occurs; a case-blind
      // one tries each position, as that character may appear in either case.
      if (exact) {
        const CharT* hit = std::char_traits<CharT>::find(hay + p, last - p + 1, needle[0]);
        if (hit == nullptr) return false;
        p = static_cast<unsigned>(hit - hay);
      }
      if (matchesAt(p)) {
        if (++found == wanted) {
          if (pos != nullptr) *pos = static_cast<int>(p);
          return true;
        }
        p += needleLength;
      } else {
        ++p;
      }
    }
    return false;
  }
  // Counting from the back can pair characters differently: in "aaa", occurrence 1 of "aa" is at 0
  // but occurrence -1 is at 1.
  for (uint64_t p = uint64_t{last} + 1; p-- > 0;) {
    if (matchesAt(static_cast<unsigned>(p))) {
      if (++found == wanted) {
        if (pos != nullptr) *pos = static_cast<int>(p);
        return true;
      }
      if (p < needleLength) return false;
      p -= needleLength - 1;  // the loop's decrement removes the last one
    }
  }
  return false;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Find(const BasicTString* other, bool exact, int occurrence, int* pos) const {
  if (other == nullptr) return false;
  return Find(other->buffer, other->size, exact, occurrence, pos);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::FindIn(const BasicTString* text, bool exact, int occurrence, int* pos) const {
  if (text == nullptr) return false;
  return FindIn(text->buffer, text->size, exact, occurrence, pos);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ReplaceAll(const CharT* find, const CharT* replacement) {
  if (readOnly_ || find == nullptr) return false;
  const unsigned findLength = TextLength(find);
  const unsigned replacementLength = TextLength(replacement);
  if (findLength == 0) return true;
  std::unique_ptr<CharT[]> findCopy, replacementCopy;
  // Each replacement may shift or reallocate the buffer, so arguments lying in it are copied out
  // before the first one.
  if (Aliases(find)) {
    if (!(findCopy = Detach(find, findLength))) return false;
    find = findCopy.get();
  }
  if (replacementLength != 0 && Aliases(replacement)) {
    if (!(replacementCopy = Detach(replacement, replacementLength))) return false;
    replacement = replacementCopy.get();
  }
  unsigned p = 0;
  int hit = 0;
  while (p < size && FindIn(buffer + p, size - p, find, findLength, true, 1, &hit)) {
    // hit is relative to p. Going on after the inserted text keeps it from being searched again,
    // so replacing "a" by "aa" ends. If growing fails midway, the replacements made so far remain.
    const unsigned at = p + static_cast<unsigned>(hit);
    if (!ReplaceSpan(at, findLength, replacement, replacementLength)) return false;
    p = at + replacementLength;
  }
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ContainsInRanges(int lo0, int hi0, int lo1, int hi1, int lo2, int hi2, int lo3, int hi3, int lo4,
                                     int hi4, int lo5, int hi5, int lo6, int hi6, int lo7, int hi7, int lo8, int hi8,
                                     int lo9, int hi9, int lo10, int hi10, int lo11, int hi11, int lo12, int hi12,
                                     int lo13, int hi13, int lo14, int hi14) const {
  const int bounds[] = {lo0, hi0, lo1, hi1, lo2, hi2,  lo3,  hi3,  lo4,  hi4,  lo5,  hi5,  lo6,  hi6,  lo7,
                        hi7, lo8, hi8, lo9, hi9, lo10, hi10, lo11, hi11, lo12, hi12, lo13, hi13, lo14, hi14};
  return ContainsInRangeList(bounds, 15);
}

// Stops at the first pair whose first bound is negative, so a caller can pass fewer ranges than
// there are places, and pairs after it are not looked at. Both bounds belong to the range and may
// come in either order.
TSTRING_TEMPLATE
bool TSTRING_CLASS::ContainsInRangeList(const int* bounds, int pairs) const {
  for (int r = 0; r < pairs && bounds[2 * r] >= 0; ++r) {
    const long lo = std::min(bounds[2 * r], bounds[2 * r + 1]);
    const long hi = std::max(bounds[2 * r], bounds[2 * r + 1]);
    for (unsigned i = 0; i < size; ++i) {
      if (At(i) >= lo && At(i) <= hi) return true;
    }
  }
  return false;
}

// --- comparing -----------------------------------------------------------------------------------------------------

// Sign of theirs against mine at the first difference.
TSTRING_TEMPLATE
int TSTRING_CLASS::CompareUnits(const CharT* mine, const CharT* theirs, unsigned length, bool exact) {
  // The order is the reverse of strcmp(mine, theirs): mine "ab" against theirs "ac" gives 1. Exact
  // results are brought to -1, 0 or 1 because the traits promise only the sign.
  if (exact) {
    const int c = std::char_traits<CharT>::compare(theirs, mine, length);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  for (unsigned i = 0; i < length; ++i) {
    const Unit a = Fold(static_cast<Unit>(theirs[i]));
    const Unit b = Fold(static_cast<Unit>(mine[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

// Both positional comparisons; overlap compares only the characters up to this string's end.
TSTRING_TEMPLATE
int TSTRING_CLASS::CompareFrom(unsigned pos, const CharT* data, unsigned length, bool exact, bool overlap) const {
  // Two empty operands are equal, and null data with length 0 counts as empty. Otherwise a
  // position at or past the end gives 1 and an empty argument -1, before any character is read.
  if (pos == 0 && size == 0 && length == 0) return 0;
  if (pos >= size) return 1;
  if (length == 0 || data == nullptr) return -1;
  if (length > size - pos) {
    if (!overlap) return 1;
    length = size - pos;
  }
  return CompareUnits(buffer + pos, data, length, exact);
}

// Compare ranks a shorter string after the argument; CompareStart only asks whether this string begins with it.
TSTRING_TEMPLATE
int TSTRING_CLASS::CompareWhole(const CharT* data, unsigned length, bool exact, bool startOnly) const {
  // "abc" against "abcd" agrees over three characters and then gives 1; "abcd" against "abc" gives
  // -1, or 0 with startOnly. An empty argument gives -1 for a non-empty string even with
  // startOnly, so it does not count as a beginning.
  const int c = CompareFrom(0, data, length, exact, true);
  if (c != 0) return c;
  if (size < length) return 1;
  return (size > length && !startOnly) ? -1 : 0;
}

TSTRING_TEMPLATE
int TSTRING_CLASS::CompareAt(unsigned pos, const BasicTString* other, bool exact) const {
  return other == nullptr ? CompareAt(pos, nullptr, 0, exact) : CompareAt(pos, other->buffer, other->size, exact);
}

TSTRING_TEMPLATE
int TSTRING_CLASS::CompareOverlapAt(unsigned pos, const BasicTString* other, bool exact) const {
  return other == nullptr ? CompareOverlapAt(pos, nullptr, 0, exact)
                          : CompareOverlapAt(pos, other->buffer, other->size, exact);
}

TSTRING_TEMPLATE
int TSTRING_CLASS::Compare(const BasicTString* other, bool exact) const {
  return other == nullptr ? Compare(nullptr, 0u, exact) : Compare(other->buffer, other->size, exact);
}

TSTRING_TEMPLATE
int TSTRING_CLASS::Compare(const CharT* text, bool exact) const {
  return Compare(text, TextLength(text), exact);
}

TSTRING_TEMPLATE
int TSTRING_CLASS::CompareStart(const BasicTString* other, bool exact) const {
  return other == nullptr ? CompareStart(nullptr, 0u, exact) : CompareStart(other->buffer, other->size, exact);
}

TSTRING_TEMPLATE
int TSTRING_CLASS::CompareStart(const CharT* text, bool exact) const {
  return CompareStart(text, TextLength(text), exact);
}

// --- text forms ----------------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
unsigned TSTRING_CLASS::WriteHex(Unit c, CharT* out) {
  unsigned n = 0;
  // Highest digit first: the shift runs 4, 0 for bytes and 12, 8, 4, 0 for 16-bit characters.
  for (int shift = 8 * sizeof(CharT) - 4; shift >= 0; shift -= 4) out[n++] = HexDigit(c >> shift);
  return n;
}

// Bytes escape as a backslash and two hex digits; 16-bit characters as a backslash, 'u' and four hex digits.
TSTRING_TEMPLATE
unsigned TSTRING_CLASS::WriteEscape(Unit c, CharT* out) {
  unsigned n = 0;
  out[n++] = '\\';
  if constexpr (sizeof(CharT) > 1) out[n++] = 'u';
  return n + WriteHex(c, out + n);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::EscapeNonPrintable() {
  return ExpandInPlace([this](unsigned i, CharT* out) -> unsigned {
    const Unit c = At(i);
    // The backslash is doubled so that Unescape can tell it from the start of an escape. The
    // callback returns how many characters it wrote for position i.
    if (c == '\\') {
      out[0] = out[1] = '\\';
      return 2;
    }
    if (c >= 0x20 && c <= 0x7E) {
      out[0] = static_cast<CharT>(c);
      return 1;
    }
    return WriteEscape(c, out);
  });
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::EscapeAll() {
  return ExpandInPlace([this](unsigned i, CharT* out) -> unsigned { return WriteEscape(At(i), out); });
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::Unescape() {
  if (readOnly_) return false;
  // Reads exactly `digits` hex digits at p; -1 when they are not all there.
  const auto hexRun = [this](unsigned p, unsigned digits) -> long {
    if (uint64_t{p} + digits > size) return -1;
    long v = 0;
    for (unsigned k = 0; k < digits; ++k) {
      const int d = HexValue(At(p + k));
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  // Decoding runs in place: each escape takes at least two characters and writes one, so w never
  // passes r and no unread text is overwritten. A broken escape stops the loop; the text decoded
  // before it is kept and the rest is dropped.
  unsigned w = 0;
  unsigned r = 0;
  bool ok = true;
  while (r < size) {
    const Unit c = At(r);
    if (c != '\\') {
      buffer[w++] = buffer[r++];
      continue;
    }
    if (r + 1 >= size) {
      ok = false;
      break;
    }
    Unit next = At(r + 1);
    if (next == '\\') {
      buffer[w++] = '\\';
      r += 2;
      continue;
    }
    unsigned p = r + 1;
    unsigned digits = 2;
    if (sizeof(CharT) > 1 && (next == 'u' || next == 'U')) {
      ++p;
      digits = 4;
    } else if (next == 'x' || next == 'X') {
      ++p;
    }
    const long v = hexRun(p, digits);
    if (v < 0) {
      ok = false;
      break;
    }
    buffer[w++] = static_cast<CharT>(v);
    r = p + digits;
  }
  size = w;
  buffer[size] = 0;
  return ok;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ToHex() {
  return ExpandInPlace([this](unsigned i, CharT* out) -> unsigned { return WriteHex(At(i), out); });
}

// Hex digits in groups of one character's width; a shorter group at the very end still gives a character.
TSTRING_TEMPLATE
bool TSTRING_CLASS::FromHexImpl(bool quoted, bool* incomplete) {
  if (incomplete != nullptr) *incomplete = false;
  if (readOnly_) return false;
  constexpr unsigned kDigits = 2 * sizeof(CharT);
  unsigned w = 0;
  unsigned pending = 0;  // digits in the current group
  unsigned value = 0;
  // With quoted, text between double quotes is taken literally: for bytes, 41"xy"4 gives A, x, y
  // and the character 0x04 from the lone last digit.
  bool literal = false;
  bool ok = true;
  const auto flush = [&] {
    if (pending > 0) buffer[w++] = static_cast<CharT>(value);
    pending = 0;
    value = 0;
  };
  for (unsigned r = 0; r < size; ++r) {
    const Unit c = At(r);
    if (quoted && c == '"') {
      flush();
      literal = !literal;
      continue;
    }
    if (literal) {
      buffer[w++] = buffer[r];
      continue;
    }
    const int d = HexValue(c);
    if (d < 0) {
      pending = 0;  // an interrupted group is dropped with the rest
      ok = false;
      break;
    }
    value = value * 16 + static_cast<unsigned>(d);
    if (++pending == kDigits) flush();
  }
  // Must be worked out before the last flush, which clears pending. An unclosed quote counts as
  // incomplete as well; after a bad digit the flag stays false and the return value tells.
  if (incomplete != nullptr && ok) *incomplete = literal || pending > 0;
  if (ok) flush();
  size = w;
  buffer[size] = 0;
  return ok;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ToUpper() {
  if (readOnly_) return false;
  // Fold is also what the case-blind comparisons use, so texts that are equal to them become
  // identical here.
  for (unsigned i = 0; i < size; ++i) buffer[i] = static_cast<CharT>(Fold(At(i)));
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ToLower() {
  if (readOnly_) return false;
  for (unsigned i = 0; i < size; ++i) {
    if (At(i) >= 'A' && At(i) <= 'Z') buffer[i] = static_cast<CharT>(At(i) - 'A' + 'a');
  }
  return true;
}

// --- wildcards -----------------------------------------------------------------------------------------------------

// What the pattern after a '*' matches from each text position, shared by every step of one match or find. Each '*'
// searches for the last position from which the rest matches; without these results a pattern with several stars
// takes time exponential in their number.
template <typename CharT>
class WildcardStarMemo {
 public:
  WildcardStarMemo(const CharT* pattern, unsigned patternSize, unsigned textLength) : length_(textLength) {
    unsigned stars = 0;
    for (unsigned p = 0; p < patternSize; ++p) stars += pattern[p] == '*';
    constexpr uint64_t kMaxCells = uint64_t{1} << 22;
    // The table has one row a star and one cell a text position: four stars over 1,000,000
    // characters fit into the 4,194,304 cells, five do not. Without a table the matching gives the
    // same results, only slower.
    if (stars < 2 || uint64_t{stars} * textLength > kMaxCells) return;  // one star cannot nest
    rank_.reset(new (std::nothrow) unsigned[patternSize]);
    cells_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(stars) * textLength]());
    if (!rank_ || !cells_) {
      rank_.reset();
      cells_.reset();
      return;
    }
    unsigned seen = 0;
    for (unsigned p = 0; p < patternSize; ++p) {
      // rank_ turns a pattern position into a row: in "a*b*" the star at 1 gets row 0 and the one
      // at 3 row 1.
      rank_[p] = seen;
      seen += pattern[p] == '*';
    }
  }
  // The cell of the '*' at starPos and text position q: 0 unknown, 1 no match, m + 2 a match of m characters.
  uint32_t* Cell(unsigned starPos, unsigned q) {
    // Neither the text nor the case mode is part of the key, so a memo must serve only one text
    // compared in one way.
    return cells_ ? &cells_[static_cast<size_t>(rank_[starPos]) * length_ + q] : nullptr;
  }

 private:
  unsigned length_;
  std::unique_ptr<unsigned[]> rank_;
  std::unique_ptr<uint32_t[]> cells_;
};

TSTRING_TEMPLATE
bool TSTRING_CLASS::WildcardMatchAt(unsigned patternPos, const CharT* text, unsigned length, bool exact,
                                    unsigned* matched) const {
  // Empty pattern and empty text match, leaving matched as it was; WildcardMatches copes by
  // starting it at 0. Otherwise an empty side is a miss, so even "*" does not match empty text.
  if (patternPos == 0 && size == 0 && length == 0) return true;
  if (patternPos >= size || size == 0 || length == 0 || text == nullptr) return false;
  WildcardStarMemo<CharT> memo(buffer, size, length);
  unsigned end = 0;
  if (!WildcardRun(patternPos, text, length, 0, exact, &end, &memo)) return false;
  if (matched != nullptr) *matched = end;
  return true;
}

// Matches the pattern from position p against text[start, length) (start < length); *end is where the match ends.
TSTRING_TEMPLATE
bool TSTRING_CLASS::WildcardRun(unsigned p, const CharT* text, unsigned length, unsigned start, bool exact,
                                unsigned* end, WildcardStarMemo<CharT>* memo) const {
  // '?' takes any character, '#' a digit, '^' makes a following '^', '*', '?' or '#' literal, and
  // '*' hands the rest of the pattern to a recursive call, so calls nest no deeper than there are
  // stars.
  unsigned t = start;
  while (p < size && t < length) {
    const Unit pc = At(p);
    const Unit tc = static_cast<Unit>(text[t]);
    if (pc == '*') {
      if (p + 1 == size) {
        t = length;
        p = size;
        break;
      }
      // The last text position from which the rest of the pattern matches.
      bool found = false;
      // Trying from the back makes the star take as much as it can, yet the match may end before
      // the text does: "a*b" on "abxbz" fails at z, finds b at 3 and ends at 4.
      for (unsigned q = length; q-- > t;) {
        uint32_t* cell = memo->Cell(p, q);
        unsigned restEnd = 0;
        bool restMatches;
        if (cell != nullptr && *cell != 0) {
          // A stored 5 at q 3 means three characters matched, ending at 6. For a stored 1 the
          // subtraction wraps, but restEnd is read only after a match.
          restMatches = *cell > 1;
          restEnd = q + (*cell - 2);
        } else {
          restMatches = WildcardRun(p + 1, text, length, q, exact, &restEnd, memo);
          if (cell != nullptr) *cell = restMatches ? restEnd - q + 2 : 1;
        }
        if (restMatches) {
          t = restEnd;
          found = true;
          break;
        }
      }
      if (!found) return false;
      p = size;
      break;
    }
    if (pc == '?') {
      // any one character
    } else if (pc == '#') {
      if (tc < '0' || tc > '9') return false;
    } else if (pc == '^') {
      // A '^' at the end or before any other character makes the match fail; it does not stand for
      // itself.
      if (p + 1 >= size) return false;
      const Unit quotedChar = At(p + 1);
      if (quotedChar != '^' && quotedChar != '*' && quotedChar != '?' && quotedChar != '#') return false;
      if (tc != quotedChar) return false;
      ++p;
    } else if (exact ? pc != tc : Fold(pc) != Fold(tc)) {
      return false;
    }
    ++p;
    ++t;
  }
  // The text may end before the pattern; only stars may then remain, as they also match nothing:
  // "ab*" matches "ab".
  for (; p < size; ++p) {
    if (At(p) != '*') return false;
  }
  *end = t;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::WildcardMatches(const CharT* text, unsigned length, bool exact) const {
  unsigned matched = 0;
  return WildcardMatchAt(0, text, length, exact, &matched) && matched == length;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::WildcardMatches(const BasicTString* text, bool exact) const {
  return text != nullptr && WildcardMatches(text->buffer, text->size, exact);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::WildcardFind(const CharT* text, unsigned length, bool exact, int occurrence, int* pos) const {
  if (pos != nullptr) *pos = -1;
  // Stars need no text and a quoted pair needs one character, so "a*^#?" needs 3. Refusing shorter
  // texts also keeps length - step in the backward search from wrapping.
  unsigned minimum = 0;  // text characters the pattern needs at least
  for (unsigned p = 0; p < size; ++p) {
    if (At(p) == '*') continue;
    if (At(p) == '^' && p + 1 < size) ++p;
    ++minimum;
  }
  if (occurrence == 0 || text == nullptr || size == 0 || length < minimum || length == 0) return false;
  // Every start matches against the same text, so the results after each '*' serve all of them.
  WildcardStarMemo<CharT> memo(buffer, size, length);
  const auto matchFrom = [&](unsigned s, unsigned* m) {
    unsigned end = 0;
    if (!WildcardRun(0, text, length, s, exact, &end, &memo)) return false;
    *m = end - s;
    return true;
  };
  const int wanted = occurrence > 0 ? occurrence : -occurrence;
  int found = 0;
  if (occurrence > 0) {
    unsigned s = 0;
    while (s < length) {
      unsigned m = 0;
      if (matchFrom(s, &m)) {
        if (++found == wanted) {
          if (pos != nullptr) *pos = static_cast<int>(s);
          return true;
        }
        // The max keeps the search moving even if a match were empty.
        s += std::max(m, 1u);
      } else {
        ++s;
      }
    }
    return false;
  }
  // From the back, starts begin where the minimum still fits and, after a match, step back by that
  // minimum and not by the matched length. For "ab" in "ababab" the matches are at 4, 2 and 0.
  const unsigned step = std::max(minimum, 1u);
  for (uint64_t s = length - step + uint64_t{1}; s-- > 0;) {
    unsigned m = 0;
    if (matchFrom(static_cast<unsigned>(s), &m)) {
      if (++found == wanted) {
        if (pos != nullptr) *pos = static_cast<int>(s);
        return true;
      }
      if (s < step) return false;
      s -= step - 1;
    }
  }
  return false;
}

// --- numbers -------------------------------------------------------------------------------------------------------

TSTRING_TEMPLATE
bool TSTRING_CLASS::SkipWhiteSpace(unsigned start, int* pos) const {
  unsigned p = start;
  while (p < size && IsParseSpace(At(p))) ++p;
  if (pos != nullptr) *pos = static_cast<int>(p);
  return p < size;
}

// consumed is 0 on failure, which is what tells it from a parsed 0; otherwise it includes leading
// spaces and the sign. end is the last position that may be read, not one past it.
TSTRING_TEMPLATE
int TSTRING_CLASS::ParseDecimal(unsigned start, unsigned end, int* consumed) const {
  if (consumed != nullptr) *consumed = 0;
  if (start >= size) return 0;
  const uint64_t stop = uint64_t{std::min(end, size - 1)} + 1;  // one past the last usable position
  uint64_t p = start;
  while (p < stop && IsParseSpace(At(static_cast<unsigned>(p)))) ++p;
  bool negative = false;
  if (p < stop && (At(static_cast<unsigned>(p)) == '+' || At(static_cast<unsigned>(p)) == '-')) {
    negative = At(static_cast<unsigned>(p)) == '-';
    ++p;
    while (p < stop && IsParseSpace(At(static_cast<unsigned>(p)))) ++p;
  }
  uint64_t value = 0;
  unsigned digits = 0;
  // At most ten digits are read: of "12345678901" the last 1 stays behind and consumed is 10.
  while (p < stop && digits < 10 && At(static_cast<unsigned>(p)) >= '0' && At(static_cast<unsigned>(p)) <= '9') {
    value = value * 10 + (At(static_cast<unsigned>(p)) - '0');
    ++p;
    ++digits;
  }
  // The full 32-bit range is accepted and its bits returned as int, so "4294967295" gives -1,
  // while "4294967296" fails.
  if (digits == 0 || value > 0xFFFFFFFFull) return 0;
  if (consumed != nullptr) *consumed = static_cast<int>(p - start);
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int>(bits);
}

TSTRING_TEMPLATE
unsigned TSTRING_CLASS::ParseHex(unsigned start, unsigned end, int* consumed) const {
  if (consumed != nullptr) *consumed = 0;
  if (start >= size) return 0;
  const uint64_t stop = uint64_t{std::min(end, size - 1)} + 1;
  uint64_t p = start;
  while (p < stop && IsParseSpace(At(static_cast<unsigned>(p)))) ++p;
  uint32_t value = 0;
  unsigned digits = 0;
  // Eight digits fill 32 bits exactly, so value cannot overflow; a ninth digit is left unread.
  while (p < stop && digits < 8 && HexValue(At(static_cast<unsigned>(p))) >= 0) {
    value = value * 16 + static_cast<uint32_t>(HexValue(At(static_cast<unsigned>(p))));
    ++p;
    ++digits;
  }
  if (digits == 0) return 0;
  if (consumed != nullptr) *consumed = static_cast<int>(p - start);
  return value;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ParseDottedNumbers(const BasicTString* s, int* pos, int max, int* count, int* values) {
  unsigned p = 0;
  int n = 0;
  if (s != nullptr && values != nullptr) {
    while (n < max && p < s->size) {
      int used = 0;
      // The entry is stored and counted before the check, so a part that is no number adds a 0:
      // "1.x" gives 1 and 0, count 2, pos 2 and false. A dot at the end is taken, so "1." is
      // complete with one number.
      values[n++] = s->ParseDecimal(p, &used);
      if (used == 0) break;
      p += static_cast<unsigned>(used);
      if (p < s->size && s->At(p) == '.') ++p;
    }
  }
  if (count != nullptr) *count = n;
  if (pos != nullptr) *pos = static_cast<int>(p);
  return s != nullptr && p >= s->size;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::ParseDottedNumbers(const CharT* data, unsigned length, int* pos, int max, int* count, int* values) {
  const BasicTString view(ReadOnlyView{}, data, data == nullptr ? 0 : length);
  return ParseDottedNumbers(&view, pos, max, count, values);
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::TakeLeading(bool allowSign, uint32_t* out) {
  if (readOnly_) return false;
  // White space goes even when the call then fails; the number itself is removed only on success.
  // A comma right after it goes too, so repeated calls walk a list: "12,-3" gives 12 and leaves
  // "-3".
  TrimLeft();
  if (size == 0) return false;
  unsigned p = 0;
  bool negative = false;
  if (allowSign && (At(0) == '+' || At(0) == '-')) {
    negative = At(0) == '-';
    p = 1;
  }
  if (p >= size || At(p) < '0' || At(p) > '9') return false;
  uint64_t value = 0;
  while (p < size && At(p) >= '0' && At(p) <= '9') {
    value = value * 10 + (At(p) - '0');
    // Checked at each digit, so the 64-bit value cannot overflow however many digits follow.
    if (value > 0xFFFFFFFFull) return false;
    ++p;
  }
  if (p < size && At(p) == ',') ++p;
  Remove(0, p);
  uint32_t bits = static_cast<uint32_t>(value);
  // Negating the unsigned bits is defined where a signed overflow is not: 5 becomes 0xFFFFFFFB,
  // which TakeLeadingInt hands out as -5.
  if (negative) bits = 0u - bits;
  if (out != nullptr) *out = bits;
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::TakeLeadingInt(int* out) {
  uint32_t bits = 0;
  if (!TakeLeading(true, &bits)) return false;
  if (out != nullptr) *out = static_cast<int>(bits);
  return true;
}

TSTRING_TEMPLATE
bool TSTRING_CLASS::TakeLeadingUnsigned(unsigned* out) {
  uint32_t bits = 0;
  // A sign is refused here, so "+5" fails and stays in the string.
  if (!TakeLeading(false, &bits)) return false;
  if (out != nullptr) *out = bits;
  return true;
}

#undef TSTRING_CLASS
#undef TSTRING_TEMPLATE

// The templates above are defined in a source file, so other files can link only against the
// combinations instantiated here; another character type or increment needs its own line.
template class BasicTString<char, 200>;
template class BasicTString<char16_t, 40>;
