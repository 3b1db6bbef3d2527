#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "devicelink/image/group4.h"
#include "devicelink/image/group4_row.h"
#include "devicelink/image/group4_tables.h"

namespace {

using group4::Code;

// Reads bits most significant first; bits past the end read as 0 when peeked, and consuming them is an error.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t length) : data_(data), length_(length) {}

  // The next count (at most 24) bits, right-aligned.
  [[nodiscard]] std::uint32_t Peek(int count) const {
    const std::size_t byte = static_cast<std::size_t>(pos_ >> 3);
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 4; ++i) window = (window << 8) | (byte + i < length_ ? data_[byte + i] : 0u);
    return (window << (pos_ & 7)) >> (32 - count);
  }
  // True when fewer than count bits are left: a code that does not match may just be cut off.
  [[nodiscard]] bool FewerThan(int count) const {
    return std::uint64_t{length_} * 8 < pos_ + static_cast<unsigned>(count);
  }
  // False when the bits consumed run past the end of the data.
  bool Skip(int count) {
    pos_ += static_cast<unsigned>(count);
    return pos_ <= std::uint64_t{length_} * 8;
  }

 private:
  const unsigned char* data_;
  std::size_t length_;
  std::uint64_t pos_ = 0;
};

// Direct look-up of run codes by their next 13 bits (the longest run code).
constexpr int kRunLookupBits = 13;
struct RunEntry {
  std::int16_t run = -1;  // -1: no code starts with these bits
  std::uint8_t length = 0;
};
using RunTable = std::array<RunEntry, 1u << kRunLookupBits>;

void AddRunCode(RunTable& table, Code code, int run) {
  const unsigned shift = kRunLookupBits - code.length;
  const unsigned first = static_cast<unsigned>(code.bits) << shift;
  for (unsigned i = 0; i < (1u << shift); ++i) table[first + i] = {static_cast<std::int16_t>(run), code.length};
}

const std::array<RunTable, 2>& RunTables() {
  static const std::array<RunTable, 2> tables = [] {
    std::array<RunTable, 2> t{};
    for (int colour = 0; colour < 2; ++colour) {
      for (int run = 0; run < group4::kTerminatingCodes; ++run)
        AddRunCode(t[colour], group4::kTerminating[colour][run], run);
      for (int i = 0; i < group4::kMakeupCodes; ++i) AddRunCode(t[colour], group4::kMakeup[colour][i], 64 * (i + 1));
      for (int i = 0; i < group4::kExtendedMakeupCodes; ++i)
        AddRunCode(t[colour], group4::kExtendedMakeup[i], 64 * (group4::kMakeupCodes + 1 + i));
    }
    return t;
  }();
  return tables;
}

enum class Mode : std::uint8_t { kNone, kPass, kHorizontal, kVertical, kEol, kExtension };
constexpr int kModeLookupBits = 7;
struct ModeEntry {
  Mode mode = Mode::kNone;
  std::uint8_t length = 0;
  std::int8_t offset = 0;  // a1 - b1 of a vertical mode
};

const std::array<ModeEntry, 1u << kModeLookupBits>& ModeTable() {
  static const std::array<ModeEntry, 1u << kModeLookupBits> table = [] {
    std::array<ModeEntry, 1u << kModeLookupBits> t{};
    auto add = [&t](Code code, ModeEntry entry) {
      const unsigned shift = kModeLookupBits - code.length;
      for (unsigned i = 0; i < (1u << shift); ++i) t[(static_cast<unsigned>(code.bits) << shift) + i] = entry;
    };
    add(group4::kPassCode, {Mode::kPass, group4::kPassCode.length, 0});
    add(group4::kHorizontalCode, {Mode::kHorizontal, group4::kHorizontalCode.length, 0});
    for (int d = -3; d <= 3; ++d) {
      const Code code = group4::kVerticalCodes[d + 3];
      add(code, {Mode::kVertical, code.length, static_cast<std::int8_t>(d)});
    }
    // 0000001xxx introduces an extension (uncompressed mode); 0000000 can only begin an EOL.
    t[1] = {Mode::kExtension, 7, 0};
    t[0] = {Mode::kEol, 0, 0};
    return t;
  }();
  return table;
}

class RowDecoder {
 public:
  RowDecoder(BitReader& reader, int width) : reader_(reader), width_(width) {}

  // Decodes one row into cur against ref.
  Group4Error Decode(const std::int32_t* ref, std::int32_t* cur) {
    const auto& modes = ModeTable();
    cur_ = cur;
    n_ = 1;
    cur[0] = -1;
    int a0 = -1;
    int colour = group4::kWhite;
    int ib1 = 1;
    while (a0 < width_) {
      ib1 = group4::FindB1(ref, ib1, a0, colour);
      const ModeEntry entry = modes[reader_.Peek(kModeLookupBits)];
      switch (entry.mode) {
        case Mode::kPass: {
          const int b2 = ref[ib1 + 1];
          if (b2 >= width_) return Group4Error::kBadPosition;
          if (!reader_.Skip(entry.length)) return Group4Error::kShortData;
          a0 = b2;
          break;
        }
        case Mode::kVertical: {
          const int a1 = ref[ib1] + entry.offset;
          if (a1 <= a0 || a1 > width_) return Group4Error::kBadPosition;
          if (!reader_.Skip(entry.length)) return Group4Error::kShortData;
          AddChange(a1);
          a0 = a1;
          colour ^= 1;
          break;
        }
        case Mode::kHorizontal: {
          if (!reader_.Skip(entry.length)) return Group4Error::kShortData;
          const int start = std::max(a0, 0);
          int run1 = 0;
          int run2 = 0;
          if (Group4Error e = ReadRun(colour, width_ - start, &run1); e != Group4Error::kNone) return e;
          if (Group4Error e = ReadRun(colour ^ 1, width_ - start - run1, &run2); e != Group4Error::kNone) return e;
          AddChange(start + run1);
          AddChange(start + run1 + run2);
          a0 = start + run1 + run2;
          break;
        }
        case Mode::kEol:
          if (reader_.Peek(12) != group4::kEolCode.bits)
            return reader_.FewerThan(12) ? Group4Error::kShortData : Group4Error::kBadCode;
          // An EOL where a row begins is the end-of-facsimile block: the image ended early.
          return a0 < 0 ? Group4Error::kShortData : Group4Error::kBadCode;
        case Mode::kExtension:
          return Group4Error::kUnsupported;
        case Mode::kNone:
          return Group4Error::kBadCode;
      }
    }
    while (n_ > 1 && cur[n_ - 1] >= width_) --n_;
    cur[n_] = cur[n_ + 1] = cur[n_ + 2] = width_;
    return Group4Error::kNone;
  }

  // Index just past the last change (before the terminators) of the row last decoded.
  [[nodiscard]] std::size_t Count() const { return n_; }

 private:
  // Two changes at one position cancel (a zero-length run); positions never decrease.
  void AddChange(int position) {
    if (n_ > 1 && cur_[n_ - 1] == position)
      --n_;
    else
      cur_[n_++] = position;
  }

  Group4Error ReadRun(int colour, int room, int* run) {
    const RunTable& table = RunTables()[colour];
    int total = 0;
    for (;;) {
      const RunEntry entry = table[reader_.Peek(kRunLookupBits)];
      if (entry.run < 0) return reader_.FewerThan(kRunLookupBits) ? Group4Error::kShortData : Group4Error::kBadCode;
      if (!reader_.Skip(entry.length)) return Group4Error::kShortData;
      total += entry.run;
      if (total > room) return Group4Error::kBadPosition;
      if (entry.run < 64) break;
    }
    *run = total;
    return Group4Error::kNone;
  }

  BitReader& reader_;
  int width_;
  std::int32_t* cur_ = nullptr;
  std::size_t n_ = 0;
};

// Sets bits [from, to) of a packed row.
void SetBits(unsigned char* row, int from, int to) {
  while (from < to && (from & 7) != 0) {
    row[from >> 3] = static_cast<unsigned char>(row[from >> 3] | (0x80u >> (from & 7)));
    ++from;
  }
  const int wholeEnd = to & ~7;
  if (from < wholeEnd) {
    std::fill(row + (from >> 3), row + (wholeEnd >> 3), static_cast<unsigned char>(0xFF));
    from = wholeEnd;
  }
  for (; from < to; ++from) row[from >> 3] = static_cast<unsigned char>(row[from >> 3] | (0x80u >> (from & 7)));
}

Group4Error DecodeInto(const unsigned char* code, std::size_t length, int width, int height, unsigned char* out,
                       std::size_t stride) {
  std::vector<std::int32_t> refLine(group4::ChangeArrayLength(width));
  std::vector<std::int32_t> curLine(group4::ChangeArrayLength(width));
  group4::SetWhiteRow(refLine.data(), width);
  BitReader reader(code, length);
  RowDecoder decoder(reader, width);
  for (int y = 0; y < height; ++y) {
    if (Group4Error e = decoder.Decode(refLine.data(), curLine.data()); e != Group4Error::kNone) return e;
    unsigned char* row = out + stride * static_cast<unsigned>(y);
    for (std::size_t k = 1; k < decoder.Count(); k += 2) SetBits(row, curLine[k], curLine[k + 1]);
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
