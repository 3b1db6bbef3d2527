// The logic shared by the byte string (TSTRING) and the 16-bit string (TWSTRING): an explicitly sized, growable
// buffer of characters that keeps a zero character after its contents, grows with an adaptive increment and can wrap
// a caller's buffer without copying. No operation throws; results are flags (or small documented integers).
//
// Lifetime of wrapped buffers: a string built with useCallerBuffer (or with ReadOnlyView) reads and writes the
// caller's memory directly and never frees it. The caller's buffer must outlive the string, or at least every use of
// it until a growth has moved the contents into a buffer the string owns. A writable wrapper writes a terminator at
// data[length], so the caller provides room for one character after the data. A read-only wrapper never writes into
// the caller's memory at all, so its buffer[size] is zero only when the caller's data is terminated there.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

template <typename CharT>
class WildcardStarMemo;

template <typename CharT, unsigned InitialIncrement>
class BasicTString {
 public:
  using Unit = std::make_unsigned_t<CharT>;

  static constexpr unsigned kInitialIncrement = InitialIncrement;
  static constexpr unsigned kMaxIncrement = 64000;
  static constexpr unsigned kDefaultCapacity = 200;
  // capacity + 2 characters must still be countable in 32 bits.
  static constexpr unsigned kMaxCapacity = 0xFFFFFFFFu - 2;

  // Tag of the constructor that wraps a caller's constant characters read-only (nothing is copied or written).
  struct ReadOnlyView {};

  BasicTString();
  explicit BasicTString(unsigned capacity, bool autoResize = true);
  explicit BasicTString(const CharT* text) : BasicTString(text, true, false) {}
  BasicTString(const CharT* text, bool autoResize, bool readOnly);
  BasicTString(CharT* text, bool autoResize, bool readOnly, bool useCallerBuffer);
  BasicTString(const CharT* data, unsigned length, bool autoResize = true, bool readOnly = false);
  BasicTString(CharT* data, unsigned length, bool autoResize, bool readOnly)
      : BasicTString(static_cast<const CharT*>(data), length, autoResize, readOnly) {}
  BasicTString(CharT* data, unsigned length, bool autoResize, bool readOnly, bool useCallerBuffer);
  BasicTString(const BasicTString* other, bool autoResize, bool readOnly);
  BasicTString(ReadOnlyView, const CharT* data, unsigned length);
  // A signed or wide length next to a mutable pointer would silently select the (text, flags...) constructor.
  template <std::integral I>
  requires(!std::same_as<I, unsigned> && !std::same_as<I, bool>) BasicTString(CharT*, I, bool, bool)
  = delete;

  // Copies are values: contents copied, auto-resize and read-only taken from the source, never external.
  BasicTString(const BasicTString& other);
  BasicTString& operator=(const BasicTString& other);
  ~BasicTString();

  // --- capacity and growth -----------------------------------------------------------------------------------
  // True when needed is below the capacity, and after every growth of an auto-resizing string, even one whose
  // reallocation failed: a caller that writes into the buffer itself checks GetCapacity() afterwards.
  bool EnsureCapacity(unsigned needed) {
    if (readOnly_) return false;
    ++requests_;  // wraps only after 2^32 requests without a growth; Grow treats 0 as 1
    if (needed < capacity_) return true;
    return Grow(needed);
  }
  bool Resize(unsigned newCapacity, bool allowShrink);
  bool SetSize(unsigned newSize);
  [[nodiscard]] unsigned GetCapacity() const { return capacity_; }
  void SetAutoResizeOn() { autoResize_ = true; }
  void SetAutoResizeOff() { autoResize_ = false; }
  [[nodiscard]] bool IsAutoResize() const { return autoResize_; }
  [[nodiscard]] bool IsReadOnly() const { return readOnly_; }
  [[nodiscard]] bool IsExternalBuffer() const { return external_; }
  void ResetGrowth() {
    increment_ = InitialIncrement;
    requests_ = 0;
    firstGrowthPending_ = true;
  }

  // --- range functions -----------------------------------------------------------------------------------------
  [[nodiscard]] static bool RangeValid(unsigned a, unsigned b, unsigned limit) { return a < limit && b < limit; }
  [[nodiscard]] static unsigned RangeLength(unsigned a, unsigned b, unsigned limit) {
    return RangeValid(a, b, limit) ? (a > b ? a - b : b - a) + 1 : 0;
  }
  [[nodiscard]] static int RangeDirection(unsigned a, unsigned b, unsigned limit) {
    return RangeValid(a, b, limit) ? (b < a ? -1 : 1) : 0;
  }
  [[nodiscard]] bool RangeValid(unsigned a, unsigned b) const { return RangeValid(a, b, size); }
  [[nodiscard]] unsigned RangeLength(unsigned a, unsigned b) const { return RangeLength(a, b, size); }
  [[nodiscard]] int RangeDirection(unsigned a, unsigned b) const { return RangeDirection(a, b, size); }

  // --- replacing the contents (emptied first; empty on failure) ----------------------------------------------
  bool Copy(const BasicTString* other);
  bool Copy(const CharT* data, unsigned length);
  bool Copy(const CharT* text);
  bool CopyChar(int ch);
  bool CopyRange(const CharT* src, unsigned srcLength, unsigned from, unsigned to);
  bool CopyRange(const BasicTString* src, unsigned from, unsigned to);
  bool Assign(const BasicTString* other);
  bool Assign(const CharT* text);

  // --- adding characters ---------------------------------------------------------------------------------------
  bool Append(const BasicTString* other);
  bool Append(const CharT* data, unsigned length) {
    if (readOnly_ || data == nullptr) return length == 0 && !readOnly_;
    // Locals keep the hot path free of reloads: character stores may alias the members.
    const unsigned n = size;
    const uint64_t needed = uint64_t{n} + length;
    ++requests_;
    if (needed >= capacity_) {
      // A growth frees the old buffer: own characters are copied aside first.
      if (Aliases(data)) return AppendAliased(data, length);
      if (!GrowCounted(needed)) return false;
    }
    CharT* end = buffer + n;
    std::char_traits<CharT>::move(end, data, length);  // data may lie in the unused tail of the buffer
    end[length] = 0;
    size = static_cast<unsigned>(needed);
    return true;
  }
  bool Append(const CharT* text);
  bool AppendChar(int ch) {
    const unsigned n = size;
    // One test for both slow cases (read-only, no room) keeps the common path short.
    if (readOnly_ | (n + uint64_t{1} >= capacity_)) {
      if (readOnly_) return false;
      ++requests_;
      if (!GrowCounted(n + uint64_t{1})) return false;
    } else {
      ++requests_;
    }
    CharT* b = buffer;
    b[n] = static_cast<CharT>(ch);
    b[n + 1] = 0;
    size = n + 1;
    return true;
  }
  bool AppendFillChar(int ch, unsigned count);
  bool PrependFillChar(int ch, unsigned count);
  // Inserts before pos, shifting the tail; false (nothing changed) when pos > size, read-only or no room.
  bool Insert(const CharT* data, unsigned length, unsigned pos);
  bool Insert(const BasicTString* other, unsigned pos);
  bool Insert(const CharT* text, unsigned pos);
  bool Overwrite(unsigned pos, const CharT* data, unsigned length);
  bool WriteRange(unsigned from, unsigned to, const CharT* src, unsigned srcLength);
  bool WriteRange(unsigned from, unsigned to, const BasicTString* src);

  // --- little-endian integer fields, one byte of the value per character -----------------------------------------
  bool PutInt8(unsigned pos, uint8_t value, unsigned width) { return PutField(pos, value, 1, width); }
  bool PutInt16(unsigned pos, uint16_t value, unsigned width) { return PutField(pos, value, 2, width); }
  bool PutInt32(unsigned pos, uint32_t value, unsigned width) { return PutField(pos, value, 4, width); }
  bool PutInt32(unsigned pos, int32_t value, unsigned width) {
    return PutField(pos, static_cast<uint32_t>(value), 4, width);
  }
  bool AppendInt8(uint8_t value, unsigned width) { return PutField(size, value, 1, width); }
  bool AppendInt16(uint16_t value, unsigned width) { return PutField(size, value, 2, width); }
  bool AppendInt32(uint32_t value, unsigned width) { return PutField(size, value, 4, width); }
  bool AppendInt32(int32_t value, unsigned width) { return PutField(size, static_cast<uint32_t>(value), 4, width); }
  bool GetInt8(unsigned pos, unsigned width, uint8_t* out) const { return GetField(pos, width, out); }
  bool GetInt8(unsigned pos, unsigned width, int8_t* out) const { return GetField(pos, width, out); }
  bool GetInt16(unsigned pos, unsigned width, uint16_t* out) const { return GetField(pos, width, out); }
  bool GetInt16(unsigned pos, unsigned width, int16_t* out) const { return GetField(pos, width, out); }
  bool GetInt32(unsigned pos, unsigned width, uint32_t* out) const { return GetField(pos, width, out); }
  bool GetInt32(unsigned pos, unsigned width, int32_t* out) const { return GetField(pos, width, out); }

  // --- reading out -----------------------------------------------------------------------------------------------
  // Copies at most max - 1 characters and always terminates (when max > 0); returns the characters copied.
  unsigned CopyTo(CharT* out, unsigned max) const;
  bool CopyTo(BasicTString* out) const { return out != nullptr && out->Copy(this); }
  bool Substring(unsigned pos, unsigned count, BasicTString* out) const;

  // --- removing ------------------------------------------------------------------------------------------------
  bool Remove(unsigned pos, unsigned count);
  bool RemoveThrough(int ch);
  bool MoveBlock(unsigned from, unsigned to, unsigned count);
  bool RemoveWhiteSpace();
  bool RemoveWhiteSpaceBefore(int ch);
  bool TrimLeft();
  bool TrimRight();

  // --- searching -----------------------------------------------------------------------------------------------
  [[nodiscard]] bool Contains(int ch) const;
  bool FindChar(int ch, unsigned start, int* pos) const;
  bool FindCharReverse(int ch, unsigned start, int* pos) const;
  bool FindOtherChar(int ch, unsigned start, int* pos) const;
  bool FindOtherCharReverse(int ch, unsigned start, int* pos) const;
  bool Find(const CharT* data, unsigned length, bool exact, int occurrence, int* pos) const {
    return FindIn(buffer, size, data, length, exact, occurrence, pos);
  }
  bool Find(const BasicTString* other, bool exact, int occurrence, int* pos) const;
  bool FindIn(const CharT* text, unsigned length, bool exact, int occurrence, int* pos) const {
    return FindIn(text, length, buffer, size, exact, occurrence, pos);
  }
  bool FindIn(const BasicTString* text, bool exact, int occurrence, int* pos) const;
  bool ReplaceAll(const CharT* find, const CharT* replacement);
  // Pairs low, high (swapped when high < low); the list ends at the first negative low bound.
  [[nodiscard]] bool ContainsInRanges(int lo0, int hi0, int lo1 = -1, int hi1 = -1, int lo2 = -1, int hi2 = -1,
                                      int lo3 = -1, int hi3 = -1, int lo4 = -1, int hi4 = -1, int lo5 = -1,
                                      int hi5 = -1, int lo6 = -1, int hi6 = -1, int lo7 = -1, int hi7 = -1,
                                      int lo8 = -1, int hi8 = -1, int lo9 = -1, int hi9 = -1, int lo10 = -1,
                                      int hi10 = -1, int lo11 = -1, int hi11 = -1, int lo12 = -1, int hi12 = -1,
                                      int lo13 = -1, int hi13 = -1, int lo14 = -1, int hi14 = -1) const;

  // --- comparing: -1 when the argument sorts before this string, +1 after, 0 equal --------------------------------
  [[nodiscard]] int CompareAt(unsigned pos, const CharT* data, unsigned length, bool exact) const {
    return CompareFrom(pos, data, length, exact, false);
  }
  [[nodiscard]] int CompareAt(const CharT* data, unsigned length, bool exact) const {
    return CompareAt(0, data, length, exact);
  }
  [[nodiscard]] int CompareAt(unsigned pos, const BasicTString* other, bool exact) const;
  [[nodiscard]] int CompareAt(const BasicTString* other, bool exact) const { return CompareAt(0u, other, exact); }
  [[nodiscard]] int CompareOverlapAt(unsigned pos, const CharT* data, unsigned length, bool exact) const {
    return CompareFrom(pos, data, length, exact, true);
  }
  [[nodiscard]] int CompareOverlapAt(const CharT* data, unsigned length, bool exact) const {
    return CompareOverlapAt(0, data, length, exact);
  }
  [[nodiscard]] int CompareOverlapAt(unsigned pos, const BasicTString* other, bool exact) const;
  [[nodiscard]] int CompareOverlapAt(const BasicTString* other, bool exact) const {
    return CompareOverlapAt(0u, other, exact);
  }
  [[nodiscard]] int Compare(const CharT* data, unsigned length, bool exact) const {
    return CompareWhole(data, length, exact, false);
  }
  [[nodiscard]] int Compare(const BasicTString* other, bool exact) const;
  [[nodiscard]] int Compare(const CharT* text, bool exact) const;
  [[nodiscard]] int CompareStart(const CharT* data, unsigned length, bool exact) const {
    return CompareWhole(data, length, exact, true);
  }
  [[nodiscard]] int CompareStart(const BasicTString* other, bool exact) const;
  [[nodiscard]] int CompareStart(const CharT* text, bool exact) const;

  // --- text forms ------------------------------------------------------------------------------------------------
  bool EscapeNonPrintable();
  bool EscapeAll();
  bool Unescape();
  bool ToHex();
  bool FromHex() { return FromHexImpl(false, nullptr); }
  bool FromQuotedHex(bool* incomplete = nullptr) { return FromHexImpl(true, incomplete); }
  bool ToUpper();
  bool ToLower();

  // --- wildcards: this string is the pattern ('?', '*', '#', '^' quoting) -----------------------------------------
  bool WildcardMatchAt(unsigned patternPos, const CharT* text, unsigned length, bool exact, unsigned* matched) const;
  bool WildcardMatch(const CharT* text, unsigned length, bool exact, unsigned* matched) const {
    return WildcardMatchAt(0, text, length, exact, matched);
  }
  [[nodiscard]] bool WildcardMatches(const CharT* text, unsigned length, bool exact) const;
  [[nodiscard]] bool WildcardMatches(const BasicTString* text, bool exact) const;
  bool WildcardFind(const CharT* text, unsigned length, bool exact, int occurrence, int* pos) const;

  // --- numbers ---------------------------------------------------------------------------------------------------
  bool SkipWhiteSpace(unsigned start, int* pos) const;
  // At most 10 digits; a value above 2^32 - 1 is no number (0, nothing consumed). Values from 2^31 keep their bit
  // pattern.
  int ParseDecimal(unsigned start, unsigned end, int* consumed) const;
  int ParseDecimal(unsigned start, int* consumed) const { return ParseDecimal(start, 0xFFFFFFFFu, consumed); }
  unsigned ParseHex(unsigned start, unsigned end, int* consumed) const;
  unsigned ParseHex(unsigned start, int* consumed) const { return ParseHex(start, 0xFFFFFFFFu, consumed); }
  static bool ParseDottedNumbers(const BasicTString* s, int* pos, int max, int* count, int* values);
  static bool ParseDottedNumbers(const CharT* data, unsigned length, int* pos, int max, int* count, int* values);
  // False, with nothing but leading white space removed, on a bad start or a value above 2^32 - 1.
  bool TakeLeadingInt(int* out);
  bool TakeLeadingUnsigned(unsigned* out);

 private:
  bool Grow(unsigned needed);
  // The slow path of an append whose capacity request has been counted: grow, then check the capacity.
  bool GrowCounted(uint64_t needed) {
    if (needed > kMaxCapacity) return false;
    if (needed >= capacity_) Grow(static_cast<unsigned>(needed));
    return needed <= capacity_;
  }
  bool AppendAliased(const CharT* data, unsigned length);
  bool ReplaceSpan(unsigned pos, unsigned removeCount, const CharT* data, unsigned length);
  bool PutField(unsigned pos, uint32_t value, unsigned valueBytes, unsigned width);
  template <typename T>
  bool GetField(unsigned pos, unsigned width, T* out) const {
    using U = std::make_unsigned_t<T>;
    U value = 0;
    bool inside = true;
    const unsigned n = width < sizeof(T) ? width : unsigned{sizeof(T)};
    for (unsigned i = 0; i < n; ++i) {
      if (uint64_t{pos} + i < size) {
        value = static_cast<U>(value | (static_cast<U>(At(pos + i) & 0xFF) << (8 * i)));
      } else {
        inside = false;
      }
    }
    if (out != nullptr) *out = static_cast<T>(value);
    return inside;
  }
  bool FromHexImpl(bool quoted, bool* incomplete);
  bool WildcardRun(unsigned p, const CharT* text, unsigned length, unsigned start, bool exact, unsigned* end,
                   WildcardStarMemo<CharT>* memo) const;
  bool TakeLeading(bool allowSign, uint32_t* out);
  bool ContainsInRangeList(const int* bounds, int pairs) const;
  static bool FindIn(const CharT* hay, unsigned hayLength, const CharT* needle, unsigned needleLength, bool exact,
                     int occurrence, int* pos);
  static int CompareUnits(const CharT* mine, const CharT* theirs, unsigned length, bool exact);
  int CompareFrom(unsigned pos, const CharT* data, unsigned length, bool exact, bool overlap) const;
  int CompareWhole(const CharT* data, unsigned length, bool exact, bool startOnly) const;
  static unsigned WriteHex(Unit c, CharT* out);
  static unsigned WriteEscape(Unit c, CharT* out);

 protected:
  static constexpr unsigned kMaxForm = 8;

  static Unit Fold(Unit c) { return (c >= 'a' && c <= 'z') ? static_cast<Unit>(c - 'a' + 'A') : c; }
  static bool IsTrimSpace(Unit c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }
  static bool IsParseSpace(Unit c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
  static int HexValue(Unit c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }
  static CharT HexDigit(unsigned v) { return static_cast<CharT>("0123456789ABCDEF"[v & 0xF]); }
  Unit At(unsigned i) const { return static_cast<Unit>(buffer[i]); }

  // True when p points into this string's buffer (the source of a write would move or be overwritten).
  bool Aliases(const void* p) const {
    const auto* c = static_cast<const CharT*>(p);
    return buffer != nullptr && !std::less<const CharT*>{}(c, buffer) &&
           std::less<const CharT*>{}(c, buffer + capacity_ + 2);
  }

  // Asks EnsureCapacity for needed characters, then checks the capacity itself.
  bool Reserve(uint64_t needed) {
    if (readOnly_ || needed > kMaxCapacity) return false;
    EnsureCapacity(static_cast<unsigned>(needed));
    return needed <= capacity_;
  }

  // Rewrites every character i as the form(i, out) characters it writes (1 to kMaxForm), left to right, in place.
  // When the whole result does not fit, only the leading characters whose forms fit are rewritten and the rest is
  // left as it was; the result is then false. form reads only characters at or before i, which stay unchanged
  // until they are rewritten.
  template <typename Form>
  bool ExpandInPlace(Form&& form) {
    if (readOnly_) return false;
    CharT scratch[kMaxForm];
    uint64_t total = 0;
    for (unsigned i = 0; i < size; ++i) total += form(i, scratch);
    if (total > kMaxCapacity)
      total = kMaxCapacity + uint64_t{1};
    else
      EnsureCapacity(static_cast<unsigned>(total));
    unsigned cut = size;
    uint64_t newSize = total;
    bool ok = true;
    if (total > capacity_) {
      ok = false;
      uint64_t converted = 0;
      cut = 0;
      while (cut < size) {
        uint64_t next = converted + form(cut, scratch);
        if (next + (size - cut - 1) > capacity_) break;
        converted = next;
        ++cut;
      }
      newSize = converted + (size - cut);
    }
    unsigned dest = static_cast<unsigned>(newSize - (size - cut));
    std::char_traits<CharT>::move(buffer + dest, buffer + cut, size - cut);
    for (unsigned i = cut; i-- > 0;) {
      unsigned n = form(i, scratch);
      dest -= n;
      std::char_traits<CharT>::copy(buffer + dest, scratch, n);
    }
    size = static_cast<unsigned>(newSize);
    buffer[size] = 0;
    return ok;
  }

  // Copies min(count, outCapacity) characters from pos; true when they all lie inside the size.
  bool GetUnits(unsigned pos, unsigned count, CharT* out, unsigned outCapacity) const;

 private:
  unsigned increment_ = InitialIncrement;
  unsigned requests_ = 0;
  bool firstGrowthPending_ = true;
  bool autoResize_ = true;
  bool readOnly_ = false;
  bool external_ = false;
  unsigned capacity_ = 0;

 public:
  CharT* buffer = nullptr;  // capacity + 2 characters; buffer[size] is zero
  unsigned size = 0;        // number of content characters
};

extern template class BasicTString<char, 200>;
extern template class BasicTString<char16_t, 40>;
