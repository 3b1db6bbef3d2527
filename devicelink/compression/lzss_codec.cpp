/*
 * Packs bytes into a bit stream of literals and back-references and expands it again. Both
 * directions keep a 4096-byte circular window that starts filling at position 1 and advance it in
 * step, so a match can be sent as a plain window position. The compressor searches a binary tree
 * whose nodes are window positions; for each byte consumed it removes the string about to be
 * overwritten, loads the new byte and then adds the next string, in that order. Position 0 stays
 * out of the tree, which frees its number to mark the end.
 */
#include "devicelink/compression/lzss_codec.h"

#include <array>
#include <limits>
#include <memory>

#include "devicelink/compression/bit_stream.h"

namespace imvara::compression {

namespace {

constexpr unsigned kIndexBits = 12;
constexpr unsigned kLengthBits = 4;
constexpr int kWindowSize = 1 << kIndexBits;
constexpr int kLookAhead = (1 << kLengthBits) + 1;  // 17: matches of 2..17 bytes
// A match costs 1 + 12 + 4 = 17 bits and two literals cost 2 * 9 = 18, so two bytes is the
// shortest length that pays.
constexpr int kMinMatch = 2;
constexpr int kTreeRoot = kWindowSize;  // extra node whose larger child is the tree's top
constexpr int kUnused = 0;              // position 0 is never a string, so it doubles as "no node"
constexpr int kEndOfStream = 0;

constexpr int ModWindow(int a) {
  return a & (kWindowSize - 1);
}

// Window and binary search tree of one compression.
class CLzssEncoder {
 public:
  // Hangs the first string under the extra node. AddString starts from an existing top node, so
  // this has to run before it.
  void InitTree(int r) {
    m_tree[kTreeRoot].larger = r;
    m_tree[r] = {kTreeRoot, kUnused, kUnused};
  }

  // Adds the string at newNode; returns the longest match length and its position.
  int AddString(int newNode, int& matchPosition) {
    if (newNode == kEndOfStream) return 0;
    int testNode = m_tree[kTreeRoot].larger;
    int matchLength = 0;
    for (;;) {
      int i = 0;
      int delta = 0;
      for (; i < kLookAhead; ++i) {
        delta = int{window[ModWindow(newNode + i)]} - int{window[ModWindow(testNode + i)]};
        if (delta != 0) break;
      }
      if (i >= matchLength) {
        matchLength = i;
        matchPosition = testNode;
        // All 17 bytes are equal, so the new position takes over the old node: the tree gets no
        // duplicate and keeps the string that stays in the window longer.
        if (matchLength >= kLookAhead) {
          ReplaceNode(testNode, newNode);
          return matchLength;
        }
      }
      int& child = delta >= 0 ? m_tree[testNode].larger : m_tree[testNode].smaller;
      if (child == kUnused) {
        child = newNode;
        m_tree[newNode] = {testNode, kUnused, kUnused};
        return matchLength;
      }
      testNode = child;
    }
  }

  void DeleteString(int p) {
    if (m_tree[p].parent == kUnused) return;
    if (m_tree[p].larger == kUnused) {
      ContractNode(p, m_tree[p].smaller);
    } else if (m_tree[p].smaller == kUnused) {
      ContractNode(p, m_tree[p].larger);
    } else {
      // The predecessor has no larger child, so the recursion ends in a contraction after one
      // level. It must be unlinked before ReplaceNode copies p's links, or a predecessor that is
      // p's own child would end up linked to itself.
      const int replacement = FindPredecessor(p);
      DeleteString(replacement);
      ReplaceNode(p, replacement);
    }
  }

  std::array<std::uint8_t, kWindowSize> window{};

 private:
  struct Node {
    int parent = kUnused;
    int smaller = kUnused;
    int larger = kUnused;
  };

  void ContractNode(int oldNode, int newNode) {
    const int parent = m_tree[oldNode].parent;
    m_tree[newNode].parent = parent;
    if (m_tree[parent].larger == oldNode)
      m_tree[parent].larger = newNode;
    else
      m_tree[parent].smaller = newNode;
    m_tree[oldNode].parent = kUnused;
  }

  void ReplaceNode(int oldNode, int newNode) {
    const int parent = m_tree[oldNode].parent;
    if (m_tree[parent].smaller == oldNode)
      m_tree[parent].smaller = newNode;
    else
      m_tree[parent].larger = newNode;
    m_tree[newNode] = m_tree[oldNode];
    m_tree[m_tree[newNode].smaller].parent = newNode;
    m_tree[m_tree[newNode].larger].parent = newNode;
    m_tree[oldNode].parent = kUnused;
  }

  int FindPredecessor(int node) const {
    int next = m_tree[node].smaller;
    while (m_tree[next].larger != kUnused) next = m_tree[next].larger;
    return next;
  }

  std::array<Node, kWindowSize + 1> m_tree{};
};

}  // namespace

CompressionStatus LzssCompress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  out.clear();
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) return CompressionStatus::kBadArguments;
  out.reserve(data.size() / 2 + 16);
  PutLe32(out, static_cast<std::uint32_t>(data.size()));
  CMsbBitWriter bits(out);
  auto encoder = std::make_unique<CLzssEncoder>();
  auto& window = encoder->window;

  std::size_t next = 0;  // next data byte to load into the window
  int position = 1;
  int lookAhead = 0;
  while (lookAhead < kLookAhead && next < data.size()) window[position + lookAhead++] = data[next++];
  encoder->InitTree(position);
  int matchLength = 0;
  int matchPosition = 0;
  while (lookAhead > 0) {
    // Near the end of the data the search also compares window bytes beyond the input, so the
    // length is cut to what is really left.
    if (matchLength > lookAhead) matchLength = lookAhead;
    int replaceCount;
    if (matchLength < kMinMatch) {
      replaceCount = 1;
      bits.PutBits(1, 1);
      bits.PutBits(window[position], 8);
    } else {
      bits.PutBits(0, 1);
      bits.PutBits(static_cast<std::uint32_t>(matchPosition), kIndexBits);
      bits.PutBits(static_cast<std::uint32_t>(matchLength - kMinMatch), kLengthBits);
      replaceCount = matchLength;
    }
    for (int i = 0; i < replaceCount; ++i) {
      const int incoming = ModWindow(position + kLookAhead);
      // The byte at incoming is about to change, which would leave this string in the wrong place
      // of the ordered tree.
      encoder->DeleteString(incoming);
      if (next < data.size())
        window[incoming] = data[next++];
      else
        --lookAhead;
      position = ModWindow(position + 1);
      // Positions inside a match enter the tree too; only the result for the last one serves the
      // next token.
      if (lookAhead > 0) matchLength = encoder->AddString(position, matchPosition);
    }
  }
  bits.PutBits(0, 1);
  bits.PutBits(kEndOfStream, kIndexBits);
  bits.Flush();
  return CompressionStatus::kOk;
}

CompressionStatus LzssExpand(std::span<const std::uint8_t> stream, std::size_t limit, std::vector<std::uint8_t>& out) {
  out.clear();
  if (stream.size() < 4) return CompressionStatus::kTruncatedData;
  const std::uint32_t announced = GetLe32(stream);
  CMsbBitReader bits(stream.subspan(4));
  std::array<std::uint8_t, kWindowSize> window{};
  int position = 1;
  auto emit = [&](std::uint8_t c) {
    out.push_back(c);
    window[position] = c;
    position = ModWindow(position + 1);
  };
  for (;;) {
    std::uint32_t flag = 0;
    std::uint32_t value = 0;
    if (!bits.GetBits(1, flag)) break;
    if (flag != 0) {
      if (!bits.GetBits(8, value)) break;
      if (out.size() >= limit) return CompressionStatus::kOutputTooLarge;
      emit(static_cast<std::uint8_t>(value));
      continue;
    }
    if (!bits.GetBits(kIndexBits, value)) break;
    if (value == kEndOfStream) return CompressionStatus::kOk;
    const int matchPosition = static_cast<int>(value);
    if (!bits.GetBits(kLengthBits, value)) break;
    const int matchLength = static_cast<int>(value) + kMinMatch;
    // out never exceeds limit, so the subtraction cannot wrap. A match that does not fit whole is
    // refused before any of its bytes is written.
    if (limit - out.size() < static_cast<std::size_t>(matchLength)) return CompressionStatus::kOutputTooLarge;
    // Copying byte by byte lets a match read what it has just written: after one literal at
    // position 1, a match at position 1 of length 17 repeats that byte 17 times.
    for (int i = 0; i < matchLength; ++i) emit(window[ModWindow(matchPosition + i)]);
  }
  // The bits ran out before the end marker: complete only if the announced length was reached.
  return out.size() == announced ? CompressionStatus::kOk : CompressionStatus::kTruncatedData;
}

}  // namespace imvara::compression
