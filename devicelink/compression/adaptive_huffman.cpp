/*
 * Packs bytes with a Huffman code whose tree adapts to the data seen so far, after replacing each
 * row below the first by its difference from the row above. Encoder and decoder start from the
 * same small tree and change it by the same steps after each byte, so no code table travels in the
 * stream. A byte new to the tree goes out as the escape code and its eight plain bits. The nodes
 * sit in one array by falling weight, with siblings side by side; updating and rebuilding must
 * keep that order.
 */
#include "devicelink/compression/adaptive_huffman.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace imvara::compression {

CAdaptiveHuffmanModel::CAdaptiveHuffmanModel() {
  m_leaf.fill(-1);
  // The root at 0 has its children at 1 and 2, so sibling pairs begin at odd positions from here
  // on. Byte values stay at -1 in m_leaf until their first use.
  m_nodes[0] = {2, -1, false, 1};
  m_nodes[1] = {1, 0, true, kEndSymbol};
  m_nodes[2] = {1, 0, true, kEscapeSymbol};
  m_leaf[kEndSymbol] = 1;
  m_leaf[kEscapeSymbol] = 2;
  m_used = 3;
}

void CAdaptiveHuffmanModel::EncodeSymbol(int symbol, CMsbBitWriter& bits) {
  const bool present = m_leaf[static_cast<std::size_t>(symbol)] != -1;
  int node = present ? m_leaf[static_cast<std::size_t>(symbol)] : m_leaf[kEscapeSymbol];
  // The path is collected leaf first and written root first; the tree is at most kMaxNodes deep.
  std::array<std::uint8_t, kMaxNodes> path;
  int depth = 0;
  while (node != 0) {
    // The first sibling has an odd position and stands for bit 0, the second for bit 1, matching
    // child + bit in DecodeSymbol. In a new model the escape sits at 2, so a first byte 0x41 is
    // sent as 1 and then 01000001.
    path[static_cast<std::size_t>(depth++)] = (node & 1) == 0 ? 1 : 0;
    node = m_nodes[static_cast<std::size_t>(node)].parent;
  }
  while (depth > 0) bits.PutBits(path[static_cast<std::size_t>(--depth)], 1);
  if (!present) {
    bits.PutBits(static_cast<std::uint32_t>(symbol), 8);
    AddSymbol(symbol);
  }
}

CompressionStatus CAdaptiveHuffmanModel::DecodeSymbol(CMsbBitReader& bits, int& symbol) {
  int node = 0;
  // Children always follow their parent, so a walk longer than the list cannot happen in a sound tree.
  for (int steps = 0; !m_nodes[static_cast<std::size_t>(node)].childIsLeaf; ++steps) {
    unsigned bit = 0;
    if (!bits.GetBit(bit)) return CompressionStatus::kTruncatedData;
    node = m_nodes[static_cast<std::size_t>(node)].child + static_cast<int>(bit);
    if (node >= m_used || steps >= kMaxNodes) return CompressionStatus::kDamagedData;
  }
  symbol = m_nodes[static_cast<std::size_t>(node)].child;
  if (symbol == kEscapeSymbol) {
    std::uint32_t value = 0;
    if (!bits.GetBits(8, value)) return CompressionStatus::kTruncatedData;
    symbol = static_cast<int>(value);
    // An escape for a byte already in the tree cannot come from a sound encoder and would overfill the list.
    if (m_leaf[value] != -1) return CompressionStatus::kDamagedData;
    // The leaf must join at the same point as in EncodeSymbol, otherwise the next code would be
    // read from a different tree.
    AddSymbol(symbol);
  }
  return CompressionStatus::kOk;
}

// Splits the last node, which is a leaf because children come after their parents: it becomes an
// internal node over its old content and the new symbol. From three nodes, position 2 turns
// internal, the escape moves to 3 and the new byte takes 4. Its weight of 0 keeps the parent's sum
// and the falling order right until Update counts it.
void CAdaptiveHuffmanModel::AddSymbol(int symbol) {
  const int lightest = m_used - 1;
  const int copy = m_used;
  const int fresh = m_used + 1;
  m_used += 2;
  auto& nodes = m_nodes;
  nodes[static_cast<std::size_t>(copy)] = nodes[static_cast<std::size_t>(lightest)];
  nodes[static_cast<std::size_t>(copy)].parent = lightest;
  m_leaf[static_cast<std::size_t>(nodes[static_cast<std::size_t>(copy)].child)] = copy;
  nodes[static_cast<std::size_t>(lightest)].child = copy;
  nodes[static_cast<std::size_t>(lightest)].childIsLeaf = false;
  nodes[static_cast<std::size_t>(fresh)] = {0, lightest, true, symbol};
  m_leaf[static_cast<std::size_t>(symbol)] = fresh;
}

// Raises the weight of the symbol's leaf, then climbs to the root. A node now heavier than those
// just before it trades places with the foremost of them, and the climb goes on from the new
// place. After a first byte the internal node at 2 grows to 2 and passes the leaf of weight 1 at
// position 1; the root becomes 3.
void CAdaptiveHuffmanModel::Update(int symbol) {
  if (m_nodes[0].weight >= kMaxWeight) Rebuild();
  // Looked up after a possible Rebuild, because that moves the leaves.
  int current = m_leaf[static_cast<std::size_t>(symbol)];
  while (current != -1) {
    auto& node = m_nodes[static_cast<std::size_t>(current)];
    ++node.weight;
    int target = current;
    while (target > 0 && m_nodes[static_cast<std::size_t>(target - 1)].weight < node.weight) --target;
    if (target != current) {
      SwapNodes(current, target);
      current = target;
    }
    current = m_nodes[static_cast<std::size_t>(current)].parent;
  }
}

void CAdaptiveHuffmanModel::SwapNodes(int i, int j) {
  auto relink = [this](int from, int to) {
    const Node& n = m_nodes[static_cast<std::size_t>(from)];
    if (n.childIsLeaf) {
      m_leaf[static_cast<std::size_t>(n.child)] = to;
    } else {
      m_nodes[static_cast<std::size_t>(n.child)].parent = to;
      m_nodes[static_cast<std::size_t>(n.child + 1)].parent = to;
    }
  };
  // Both calls must come before the swap, since they read each node's children from its old
  // position.
  relink(i, j);
  relink(j, i);
  // Nodes trade places; each position keeps its parent.
  Node& a = m_nodes[static_cast<std::size_t>(i)];
  Node& b = m_nodes[static_cast<std::size_t>(j)];
  std::swap(a, b);
  std::swap(a.parent, b.parent);
}

// Halves the counts, so that newer data weighs more against old. Rounding makes the old internal
// sums wrong, so the tree above the leaves is built anew.
void CAdaptiveHuffmanModel::Rebuild() {
  // Leaves move to the end of the list, in their order, with halved weights (rounded up).
  int j = m_used - 1;
  for (int i = j; i >= 0; --i) {
    if (m_nodes[static_cast<std::size_t>(i)].childIsLeaf) {
      Node& dst = m_nodes[static_cast<std::size_t>(j)];
      dst = m_nodes[static_cast<std::size_t>(i)];
      // Rounding up keeps a counted leaf from falling to 0: 1 stays 1, 5 becomes 3.
      dst.weight = (dst.weight + 1) / 2;
      --j;
    }
  }
  // Internal nodes are recreated from the back, each over the next two unpaired nodes, and slid into weight order.
  for (int i = m_used - 2; j >= 0; i -= 2, --j) {
    const unsigned weight =
        m_nodes[static_cast<std::size_t>(i)].weight + m_nodes[static_cast<std::size_t>(i + 1)].weight;
    // Finds the last node heavier than the sum, or j itself if there is none. The sum is at least
    // the weight of node i, so the search stops there at the latest and the pair just joined is
    // not shifted.
    int k = j + 1;
    while (weight < m_nodes[static_cast<std::size_t>(k)].weight) ++k;
    --k;
    std::memmove(&m_nodes[static_cast<std::size_t>(j)], &m_nodes[static_cast<std::size_t>(j + 1)],
                 static_cast<std::size_t>(k - j) * sizeof(Node));
    // The parent stays open while nodes still shift; the last pass sets it along with m_leaf.
    m_nodes[static_cast<std::size_t>(k)] = {weight, -1, false, i};
  }
  for (int i = m_used - 1; i >= 0; --i) {
    const Node& n = m_nodes[static_cast<std::size_t>(i)];
    if (n.childIsLeaf) {
      m_leaf[static_cast<std::size_t>(n.child)] = i;
    } else {
      m_nodes[static_cast<std::size_t>(n.child)].parent = i;
      m_nodes[static_cast<std::size_t>(n.child + 1)].parent = i;
    }
  }
  m_nodes[0].parent = -1;
}

void ApplyVerticalDelta(std::span<std::uint8_t> data, std::int64_t stride) {
  if (stride <= 0 || data.size() < static_cast<std::uint64_t>(stride)) return;
  const auto s = static_cast<std::size_t>(stride);
  // Runs backwards so that the row above is still unchanged when it is subtracted. With stride 2,
  // the bytes 10, 20, 13, 19 become 10, 20, 3, 255.
  for (std::size_t p = data.size(); p-- > s;) data[p] = static_cast<std::uint8_t>(data[p] - data[p - s]);
}

void RestoreVerticalDelta(std::span<std::uint8_t> data, std::int64_t stride) {
  if (stride <= 0 || data.size() < static_cast<std::uint64_t>(stride)) return;
  const auto s = static_cast<std::size_t>(stride);
  // Runs forwards because each byte needs the restored one above it: 255 + 20 wraps to 19.
  for (std::size_t p = s; p < data.size(); ++p) data[p] = static_cast<std::uint8_t>(data[p] + data[p - s]);
}

CompressionStatus HuffmanCompress(std::span<const std::uint8_t> data, std::int32_t stride,
                                  std::vector<std::uint8_t>& out) {
  out.clear();
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) return CompressionStatus::kBadArguments;
  std::vector<std::uint8_t> delta(data.begin(), data.end());
  ApplyVerticalDelta(delta, stride);
  out.reserve(data.size() / 2 + 16);
  // The length and the stride form the 8-byte header that HuffmanExpand reads before the bits.
  PutLe32(out, static_cast<std::uint32_t>(data.size()));
  PutLe32(out, static_cast<std::uint32_t>(stride));
  CMsbBitWriter bits(out);
  auto model = std::make_unique<CAdaptiveHuffmanModel>();
  for (std::uint8_t c : delta) {
    model->EncodeSymbol(c, bits);
    // Must follow the coding of the byte, since the decoder can adapt its tree only once it knows
    // that byte.
    model->Update(c);
  }
  model->EncodeSymbol(CAdaptiveHuffmanModel::kEndSymbol, bits);
  bits.Flush();
  return CompressionStatus::kOk;
}

CompressionStatus HuffmanExpand(std::span<const std::uint8_t> stream, std::size_t limit,
                                std::vector<std::uint8_t>& out) {
  out.clear();
  if (stream.size() < 8) return CompressionStatus::kTruncatedData;
  const std::uint32_t announced = GetLe32(stream);
  const auto stride = static_cast<std::int32_t>(GetLe32(stream.subspan(4)));
  CMsbBitReader bits(stream.subspan(8));
  auto model = std::make_unique<CAdaptiveHuffmanModel>();
  for (;;) {
    int symbol = 0;
    const CompressionStatus status = model->DecodeSymbol(bits, symbol);
    if (status == CompressionStatus::kTruncatedData) {
      // The bits ran out before the end symbol: complete only if the announced length was reached.
      if (out.size() != announced) return status;
      break;
    }
    if (status != CompressionStatus::kOk) return status;
    if (symbol == CAdaptiveHuffmanModel::kEndSymbol) break;
    // Checked after the end symbol, so output of exactly limit bytes is still accepted. On an
    // error return, out holds the bytes decoded so far, still as differences.
    if (out.size() >= limit) return CompressionStatus::kOutputTooLarge;
    out.push_back(static_cast<std::uint8_t>(symbol));
    model->Update(symbol);
  }
  RestoreVerticalDelta(out, stride);
  return CompressionStatus::kOk;
}

}  // namespace imvara::compression
