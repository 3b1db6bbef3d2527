#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "devicelink/image/group4.h"
#include "devicelink/image/group4_row.h"
#include "devicelink/image/group4_tables.h"

namespace {

using group4::Code;

// Reads bits most significant first through a 64-bit window that is refilled eight bytes at a time. Bits past the
// end of the data read as 0; consuming them is an error, which Skip reports.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t length)
      : next_(data), end_(data + length), left_(static_cast<std::int64_t>(length) * 8) {
    Refill();
  }

  // Makes at least count (at most 56) bits available to Window.
  void Ensure(int count) {
    if (avail_ < count) Refill();
  }
  // The next bits, the first of them in the top bit.
  [[nodiscard]] std::uint64_t Window() const { return window_; }
  // The next count (at most the number made available) bits, right-aligned.
  [[nodiscard]] std::uint32_t Peek(int count) const { return static_cast<std::uint32_t>(window_ >> (64 - count)); }
  // True when fewer than count bits are left: a code that does not match may just be cut off.
  [[nodiscard]] bool FewerThan(int count) const { return left_ < count; }
  // False when the bits consumed run past the end of the data.
  bool Skip(int count) {
    window_ <<= count;
    avail_ -= count;
    left_ -= count;
    return left_ >= 0;
  }

 private:
  // Tops the window up to at least 56 bits. The bits below the counted ones already hold the data that follows, so
  // or-ing the next eight bytes in again changes nothing there.
  void Refill() {
    if (end_ - next_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next_, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      window_ |= word >> avail_;
      next_ += (63 - avail_) >> 3;
      avail_ |= 56;
      return;
    }
    while (avail_ <= 56) {
      const std::uint64_t byte = next_ < end_ ? *next_++ : 0u;
      window_ |= byte << (56 - avail_);
      avail_ += 8;
    }
  }

  const unsigned char* next_;
  const unsigned char* end_;
  std::uint64_t window_ = 0;
  std::int64_t avail_ = 0;  // bits counted in the window
  std::int64_t left_;       // bits of data not yet consumed; negative once consumption runs past the end
};

// Run codes are looked up in two steps: their first 8 bits index a primary table, which holds every code of up to 8
// bits (all white terminating codes, the black ones up to run 14) and, for the prefixes of longer codes, a small
// table indexed by the bits after the prefix.
constexpr int kRunPrimaryBits = 8;
struct RunEntry {
  std::uint16_t value = 0;  // the run; or, with sub set, where the prefix's table starts
  std::uint8_t length = 0;  // in bits; 0 where no code starts with these bits
  std::uint8_t sub = 0;     // the number of bits that index the prefix's table
};

class RunTable {
 public:
  RunTable() : entries_(1u << kRunPrimaryBits) {}

  void Build(const std::vector<std::pair<Code, int>>& codes) {
    std::array<int, 1u << kRunPrimaryBits> depth{};
    for (const auto& [code, run] : codes)
      if (code.length > kRunPrimaryBits) {
        const unsigned prefix = static_cast<unsigned>(code.bits) >> (code.length - kRunPrimaryBits);
        depth[prefix] = std::max(depth[prefix], code.length - kRunPrimaryBits);
      }
    for (unsigned prefix = 0; prefix < depth.size(); ++prefix)
      if (depth[prefix] > 0) {
        entries_[prefix] = {static_cast<std::uint16_t>(entries_.size()), 0, static_cast<std::uint8_t>(depth[prefix])};
        entries_.resize(entries_.size() + (1u << depth[prefix]));
      }
    for (const auto& [code, run] : codes) {
      const RunEntry entry{static_cast<std::uint16_t>(run), code.length, 0};
      if (code.length <= kRunPrimaryBits) {
        const unsigned shift = kRunPrimaryBits - code.length;
        const unsigned first = static_cast<unsigned>(code.bits) << shift;
        std::fill_n(entries_.begin() + first, 1u << shift, entry);
        continue;
      }
      const int rest = code.length - kRunPrimaryBits;
      const RunEntry& table = entries_[static_cast<unsigned>(code.bits) >> rest];
      const unsigned shift = table.sub - rest;
      const unsigned first = table.value + ((static_cast<unsigned>(code.bits) & ((1u << rest) - 1)) << shift);
      std::fill_n(entries_.begin() + first, 1u << shift, entry);
    }
  }

  // The code at the top of window; its length is 0 when there is none.
  [[nodiscard]] RunEntry Find(std::uint64_t window) const {
    RunEntry entry = entries_[window >> (64 - kRunPrimaryBits)];
    if (entry.sub != 0) entry = entries_[entry.value + ((window << kRunPrimaryBits) >> (64 - entry.sub))];
    return entry;
  }

 private:
  std::vector<RunEntry> entries_;
};

struct RunTables {
  RunTable colour[2];
};

const RunTables& Runs() {
  static const RunTables tables = [] {
    RunTables t;
    for (int colour = 0; colour < 2; ++colour) {
      std::vector<std::pair<Code, int>> codes;
      for (int run = 0; run < group4::kTerminatingCodes; ++run)
        codes.emplace_back(group4::kTerminating[colour][run], run);
      for (int i = 0; i < group4::kMakeupCodes; ++i) codes.emplace_back(group4::kMakeup[colour][i], 64 * (i + 1));
      for (int i = 0; i < group4::kExtendedMakeupCodes; ++i)
        codes.emplace_back(group4::kExtendedMakeup[i], 64 * (group4::kMakeupCodes + 1 + i));
      t.colour[colour].Build(codes);
    }
    return t;
  }();
  return tables;
}

// The longest run code.
constexpr int kLongestRunCode = 13;

enum class Mode : std::uint8_t { kNone, kPass, kHorizontal, kVertical, kEol, kExtension };
constexpr int kModeLookupBits = 7;
struct ModeEntry {
  Mode mode = Mode::kNone;
  std::uint8_t length = 0;
  std::int8_t offset = 0;  // a1 - b1 of a vertical mode
};

constexpr std::array<ModeEntry, 1u << kModeLookupBits> kModes = [] {
  std::array<ModeEntry, 1u << kModeLookupBits> t{};
  auto add = [&t](Code code, ModeEntry entry) {
    const unsigned shift = kModeLookupBits - code.length;
    for (unsigned i = 0; i < (1u << shift); ++i) t[(static_cast<unsigned>(code.bits) << shift) + i] = entry;
  };
  add(group4::kPassCode, {Mode::kPass, group4::kPassCode.length, 0});
  add(group4::kHorizontalCode, {Mode::kHorizontal, group4::kHorizontalCode.length, 0});
  for (int d = -3; d <= 3; ++d) {
    const Code code = group4::kVerticalCodes[static_cast<std::size_t>(d + 3)];
    add(code, {Mode::kVertical, code.length, static_cast<std::int8_t>(d)});
  }
  // 0000001xxx introduces an extension (uncompressed mode); 0000000 can only begin an EOL.
  t[1] = {Mode::kExtension, 7, 0};
  t[0] = {Mode::kEol, 0, 0};
  return t;
}();

// Reads one run of colour: make-up codes, then a terminating code. room is what is left of the row. The window holds
// at least kLongestRunCode bits on entry.
inline Group4Error ReadRun(BitReader& reader, const RunTable& table, int room, int* run) {
  int total = 0;
  for (;;) {
    const RunEntry entry = table.Find(reader.Window());
    if (entry.length == 0) return reader.FewerThan(kLongestRunCode) ? Group4Error::kShortData : Group4Error::kBadCode;
    if (!reader.Skip(entry.length)) return Group4Error::kShortData;
    total += entry.value;
    if (total > room) return Group4Error::kBadPosition;
    if (entry.value < 64) break;
    reader.Ensure(kLongestRunCode);
  }
  *run = total;
  return Group4Error::kNone;
}

// Decodes one row into the changing elements cur against ref; *count is set to the index just past the last change
// (before the terminators). The reader is a local copy while the row is decoded, so its state stays in registers.
Group4Error DecodeRow(BitReader& sharedReader, const RunTables& runs, int width, const std::int32_t* ref,
                      std::int32_t* cur, std::size_t* count) {
  BitReader reader = sharedReader;
  std::size_t n = 1;
  cur[0] = -1;
  int a0 = -1;
  int colour = group4::kWhite;
  int ib1 = 1;
  Group4Error error = Group4Error::kNone;
  // Two changes at one position cancel (a zero-length run); positions never decrease.
  auto addChange = [&](int position) {
    if (n > 1 && cur[n - 1] == position)
      --n;
    else
      cur[n++] = position;
  };
  while (a0 < width) {
    reader.Ensure(32);
    if (const std::uint64_t window = reader.Window(); (window >> 63) != 0) {
      // V0 codes, most often several in a row. Each puts a1 on b1, and as the colours alternate along the reference
      // line, the b1 after it is the next element there: the codes copy consecutive elements up to the row's end.
      // b1 lies right of a0 and never past the width, so a V0 code is always in place.
      ib1 = group4::FindB1(ref, ib1, a0, colour);
      const int ones = std::min(std::countl_one(window), 32);
      int k = 0;
      int a1 = 0;
      do {
        a1 = ref[ib1 + k];
        cur[n++] = a1;
        ++k;
      } while (k < ones && a1 < width);
      reader.Skip(k);  // 1 bits are never past the end
      ib1 += k;
      a0 = a1;
      colour ^= k & 1;
      continue;
    }
    const ModeEntry entry = kModes[reader.Peek(kModeLookupBits)];
    if (entry.mode == Mode::kVertical) {
      ib1 = group4::FindB1(ref, ib1, a0, colour);
      const int a1 = ref[ib1] + entry.offset;
      if (a1 <= a0 || a1 > width) {
        error = Group4Error::kBadPosition;
        break;
      }
      if (!reader.Skip(entry.length)) {
        error = Group4Error::kShortData;
        break;
      }
      // a1 lies right of a0, which is at or after the last change: nothing to cancel.
      cur[n++] = a1;
      a0 = a1;
      colour ^= 1;
    } else if (entry.mode == Mode::kHorizontal) {
      if (!reader.Skip(entry.length)) {
        error = Group4Error::kShortData;
        break;
      }
      const int start = std::max(a0, 0);
      int run1 = 0;
      int run2 = 0;
      // The mode code took 3 of at least 32 bits: room for two run codes unless make-up codes come first.
      if (error = ReadRun(reader, runs.colour[colour], width - start, &run1); error != Group4Error::kNone) break;
      reader.Ensure(kLongestRunCode);
      if (error = ReadRun(reader, runs.colour[colour ^ 1], width - start - run1, &run2); error != Group4Error::kNone)
        break;
      addChange(start + run1);
      addChange(start + run1 + run2);
      a0 = start + run1 + run2;
    } else if (entry.mode == Mode::kPass) {
      ib1 = group4::FindB1(ref, ib1, a0, colour);
      const int b2 = ref[ib1 + 1];
      if (b2 >= width) {
        error = Group4Error::kBadPosition;
        break;
      }
      if (!reader.Skip(entry.length)) {
        error = Group4Error::kShortData;
        break;
      }
      a0 = b2;
    } else if (entry.mode == Mode::kEol) {
      if (reader.Peek(12) != group4::kEolCode.bits)
        error = reader.FewerThan(12) ? Group4Error::kShortData : Group4Error::kBadCode;
      else  // an EOL where a row begins is the end-of-facsimile block: the image ended early
        error = a0 < 0 ? Group4Error::kShortData : Group4Error::kBadCode;
      break;
    } else {
      error = entry.mode == Mode::kExtension ? Group4Error::kUnsupported : Group4Error::kBadCode;
      break;
    }
  }
  sharedReader = reader;
  if (error != Group4Error::kNone) return error;
  while (n > 1 && cur[n - 1] >= width) --n;
  cur[n] = cur[n + 1] = cur[n + 2] = width;
  *count = n;
  return Group4Error::kNone;
}

// Writes a decoded row over the zeroed packed row of stride bytes from its changes, changes[1..count) (all below
// width, changes[count] the width). Each change flips the colour, so the pixels of a 64-bit word are the prefix XOR
// of its change bits, continued from the colour the word before ended in. With an odd number of changes the width
// itself flips the colour back, so that the pad bits stay white.
inline void WriteRow(const std::int32_t* changes, std::size_t count, unsigned char* row, std::size_t stride) {
  if (count == 1) return;  // all white
  const std::size_t end = count + ((count - 1) & 1);
  std::uint64_t carry = 0;  // all ones while the word before ended black
  std::size_t k = 1;
  for (std::size_t byte = 0; byte < stride; byte += 8) {
    const auto limit = static_cast<std::int32_t>(byte * 8 + 64);
    std::uint64_t x = 0;
    for (; k < end && changes[k] < limit; ++k) x |= std::uint64_t{1} << (63 - (changes[k] & 63));
    if (x != 0) {
      x ^= x >> 1;
      x ^= x >> 2;
      x ^= x >> 4;
      x ^= x >> 8;
      x ^= x >> 16;
      x ^= x >> 32;
    }
    x ^= carry;
    carry = 0 - (x & 1);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    std::memcpy(row + byte, &x, std::min<std::size_t>(8, stride - byte));
  }
}

Group4Error DecodeInto(const unsigned char* code, std::size_t length, int width, int height, unsigned char* out,
                       std::size_t stride) {
  const RunTables& runs = Runs();
  std::vector<std::int32_t> refLine(group4::ChangeArrayLength(width));
  std::vector<std::int32_t> curLine(group4::ChangeArrayLength(width));
  group4::SetWhiteRow(refLine.data(), width);
  BitReader reader(code, length);
  for (int y = 0; y < height; ++y) {
    std::size_t count = 0;
    if (Group4Error e = DecodeRow(reader, runs, width, refLine.data(), curLine.data(), &count); e != Group4Error::kNone)
      return e;
    unsigned char* row = out + stride * static_cast<unsigned>(y);
    WriteRow(curLine.data(), count, row, stride);
    curLine.swap(refLine);
  }
  return Group4Error::kNone;
}

}  // namespace

const char* Group4ErrorText(Group4Error error) {
  switch (error) {
    case Group4Error::kNone:
      return "no error";
    case Group4Error::kBadArgument:
      return "width or height out of range";
    case Group4Error::kNoRoom:
      return "no room for the decoded rows";
    case Group4Error::kShortData:
      return "the Group 4 code ends before the last row";
    case Group4Error::kBadCode:
      return "invalid Group 4 code";
    case Group4Error::kBadPosition:
      return "a Group 4 code runs outside the row";
    case Group4Error::kUnsupported:
      return "Group 4 uncompressed mode is not supported";
  }
  return "unknown error";
}

bool DecodeGroup4(const unsigned char* code, std::size_t length, int width, int height, TSTRING* out,
                  Group4Error* error) {
  auto fail = [error](Group4Error e) {
    if (error != nullptr) *error = e;
    return false;
  };
  if (out == nullptr || width <= 0 || height <= 0 || width > kGroup4MaxDimension || height > kGroup4MaxDimension ||
      (code == nullptr && length > 0))
    return fail(Group4Error::kBadArgument);
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  const std::uint64_t total = std::uint64_t{stride} * static_cast<unsigned>(height);
  if (total > TSTRING::kMaxCapacity || !out->SetSize(0) || !out->SetSize(static_cast<unsigned>(total)))
    return fail(Group4Error::kNoRoom);
  try {
    const Group4Error e =
        DecodeInto(code, length, width, height, reinterpret_cast<unsigned char*>(out->buffer), stride);
    if (e != Group4Error::kNone) return fail(e);
  } catch (const std::bad_alloc&) {
    return fail(Group4Error::kNoRoom);
  }
  if (error != nullptr) *error = Group4Error::kNone;
  return true;
}
