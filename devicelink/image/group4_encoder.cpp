/*
 * Encodes a packed bitmap as Group 4 data: each row becomes a list of colour changes and is coded
 * by its differences from the row above, the first against an imaginary white row. EncodeGroup4
 * goes row by row, CodeRow picks a mode for each step, PutRun spells out run lengths, and all
 * three send codes to one BitWriter. Finish must come last, since up to 31 bits and a part-filled
 * block wait in the writer until then.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "devicelink/image/group4.h"
#include "devicelink/image/group4_row.h"
#include "devicelink/image/group4_tables.h"

namespace {

using group4::Code;

// Collects codes in a 64-bit accumulator and hands whole bytes to the output in blocks, so a code costs a shift and
// an or rather than a call per bit.
class BitWriter {
 public:
  explicit BitWriter(TSTRING* out) : out_(out) {}

  // Fewer than 32 bits are pending on entry and a code has at most 13, so at most 44 are live and
  // the accumulator cannot lose one. Bits already written stay above them and drop out in the
  // casts.
  void Put(Code code) {
    acc_ = (acc_ << code.length) | code.bits;
    bits_ += code.length;
    if (bits_ >= 32) {
      bits_ -= 32;
      const auto word = static_cast<std::uint32_t>(acc_ >> bits_);
      if (used_ + 4 > sizeof(block_)) FlushBlock();
      block_[used_++] = static_cast<unsigned char>(word >> 24);
      block_[used_++] = static_cast<unsigned char>(word >> 16);
      block_[used_++] = static_cast<unsigned char>(word >> 8);
      block_[used_++] = static_cast<unsigned char>(word);
    }
  }

  // Writes out the partial byte completed with 0 bits; false when the output could not grow at any point.
  bool Finish() {
    while (bits_ > 0) {
      const int take = bits_ >= 8 ? 8 : bits_;
      const auto byte = static_cast<unsigned char>((acc_ >> (bits_ - take)) << (8 - take));
      bits_ -= take;
      if (used_ + 1 > sizeof(block_)) FlushBlock();
      block_[used_++] = byte;
    }
    FlushBlock();
    return ok_;
  }

  [[nodiscard]] std::uint64_t BytesWritten() const { return written_; }

 private:
  // After a failed append ok_ stays false and nothing more is appended, though written_ goes on
  // counting; the count holds only when Finish returns true.
  void FlushBlock() {
    if (ok_ && used_ > 0) ok_ = out_->Append(reinterpret_cast<const char*>(block_), static_cast<unsigned>(used_));
    written_ += used_;
    used_ = 0;
  }

  TSTRING* out_;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
  unsigned char block_[8192];
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  bool ok_ = true;
};

// A terminating code closes every run, even with nothing left: 2560 gives the code for 2560 and
// then terminating 0.
void PutRun(BitWriter& writer, int colour, int run) {
  while (run >= group4::kLongestMakeup) {
    writer.Put(group4::kExtendedMakeup[group4::kExtendedMakeupCodes - 1]);
    run -= group4::kLongestMakeup;
  }
  if (run >= 64) {
    writer.Put(group4::MakeupCode(colour, run & ~63));
    run &= 63;
  }
  writer.Put(group4::kTerminating[colour][run]);
}

// Codes one row, given as changing elements, against the reference row.
void CodeRow(const std::int32_t* cur, const std::int32_t* ref, int width, BitWriter& writer) {
  int a0 = -1;
  int colour = group4::kWhite;
  int ia1 = 1;
  int ib1 = group4::FindB1(ref, 1, a0, colour);
  while (a0 < width) {
    const int a1 = cur[ia1];
    const int b1 = ref[ib1];
    const int b2 = ref[ib1 + 1];
    // The reference run ends before a1 and has no counterpart in this row. The colour stays the
    // same, so b1 moves on by two to keep its parity.
    if (b2 < a1) {
      writer.Put(group4::kPassCode);
      a0 = b2;
      ib1 += 2;
      continue;
    }
    const int d = a1 - b1;
    if (d >= -3 && d <= 3) {
      writer.Put(group4::kVerticalCodes[d + 3]);
      a0 = a1;
      colour ^= 1;
      ++ia1;
    } else {
      const int a2 = cur[ia1 + 1];
      writer.Put(group4::kHorizontalCode);
      // a0 is -1 at the row start, where the run must count from pixel 0.
      PutRun(writer, colour, a1 - std::max(a0, 0));
      PutRun(writer, colour ^ 1, a2 - a1);
      a0 = a2;
      ia1 += 2;
    }
    // At a0 == width no element lies further right, and the search in FindB1 would run off the
    // array.
    if (a0 < width) ib1 = group4::FindB1(ref, ib1, a0, colour);
  }
}

}  // namespace

unsigned EncodeGroup4(const TSTRING* rows, int width, int height, TSTRING* out) {
  if (rows == nullptr || out == nullptr || width <= 0 || height <= 0 || width > kGroup4MaxDimension ||
      height > kGroup4MaxDimension)
    return 0;
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  if (rows->size < static_cast<std::uint64_t>(stride) * static_cast<unsigned>(height)) return 0;
  const unsigned oldSize = out->size;
  try {
    std::vector<std::int32_t> refLine(group4::ChangeArrayLength(width));
    std::vector<std::int32_t> curLine(group4::ChangeArrayLength(width));
    group4::SetWhiteRow(refLine.data(), width);
    BitWriter writer(out);
    const auto* pixels = reinterpret_cast<const unsigned char*>(rows->buffer);
    for (int y = 0; y < height; ++y) {
      group4::FindChanges(pixels + stride * static_cast<unsigned>(y), stride, width, curLine.data());
      CodeRow(curLine.data(), refLine.data(), width, writer);
      // The row just coded becomes the reference; the next FindChanges overwrites the older array.
      curLine.swap(refLine);
    }
    writer.Put(group4::kEolCode);
    writer.Put(group4::kEolCode);
    if (!writer.Finish() || writer.BytesWritten() > 0xFFFFFFFFu) {
      out->SetSize(oldSize);
      return 0;
    }
    return static_cast<unsigned>(writer.BytesWritten());
  } catch (const std::bad_alloc&) {
    out->SetSize(oldSize);
    return 0;
  }
}
