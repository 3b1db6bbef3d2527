#include "devicelink/compression/adaptive_huffman.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace imvara::compression {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Model = CAdaptiveHuffmanModel;

// The properties the coder relies on: weights never increase down the list, an internal node weighs what its two
// children weigh, and parent and leaf links agree with the child links.
void ExpectSoundTree(const Model& model) {
  const auto nodes = model.Nodes();
  ASSERT_EQ(nodes[0].parent, -1);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      ASSERT_LE(nodes[i].weight, nodes[i - 1].weight);
    }
    if (nodes[i].childIsLeaf) {
      ASSERT_EQ(model.LeafOf(nodes[i].child), static_cast<int>(i));
    } else {
      const auto c = static_cast<std::size_t>(nodes[i].child);
      ASSERT_EQ(c % 2, 1u) << "siblings sit at an odd index and the next one";
      ASSERT_LT(c + 1, nodes.size());
      ASSERT_EQ(nodes[c].parent, static_cast<int>(i));
      ASSERT_EQ(nodes[c + 1].parent, static_cast<int>(i));
      ASSERT_EQ(nodes[i].weight, nodes[c].weight + nodes[c + 1].weight);
    }
  }
}

TEST(AdaptiveHuffman, HandWorkedStreams) {
  struct Case {
    const char* name;
    Bytes input;
    std::int32_t stride;
    Bytes stream;
  };
  const Case cases[] = {
      // header (length 0, stride 640), then the end leaf at node 1: bit 0
      {"empty", {}, 640, {0, 0, 0, 0, 0x80, 0x02, 0, 0, 0x00}},
      // escape leaf (node 2): bit 1, then 0x41; after the update the end leaf sits at node 2: bit 1
      {"one byte", {0x41}, 640, {1, 0, 0, 0, 0x80, 0x02, 0, 0, 0xA0, 0xC0}},
      // the second byte is coded as its delta 0x00 from the first: escape (0 0), 0x00, then the end leaf (0 1)
      {"delta", {0x41, 0x41}, 1, {2, 0, 0, 0, 1, 0, 0, 0, 0xA0, 0x80, 0x08}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    ASSERT_EQ(HuffmanCompress(c.input, c.stride, out), CompressionStatus::kOk);
    EXPECT_EQ(out, c.stream);
    Bytes back;
    ASSERT_EQ(HuffmanExpand(out, 1000, back), CompressionStatus::kOk);
    EXPECT_EQ(back, c.input);
  }
}

TEST(AdaptiveHuffman, FirstUpdatesSwapAsTheyShould) {
  Model model;
  Bytes sink;
  CMsbBitWriter bits(sink);
  model.EncodeSymbol('A', bits);
  // The lightest node (escape, 2) became internal over a copy of itself (3) and the new leaf (4).
  EXPECT_EQ(model.LeafOf(Model::kEscapeSymbol), 3);
  EXPECT_EQ(model.LeafOf('A'), 4);
  EXPECT_EQ(model.Nodes()[4].weight, 0u);
  model.Update('A');
  // The internal node, now of weight 2, moved before the end leaf.
  EXPECT_EQ(model.LeafOf(Model::kEndSymbol), 2);
  EXPECT_FALSE(model.Nodes()[1].childIsLeaf);
  EXPECT_EQ(model.Nodes()[0].weight, 3u);
  ExpectSoundTree(model);
}

TEST(AdaptiveHuffman, RebuildHalvesLeafWeightsAtTheLimitAndCodingGoesOn) {
  Model model;
  Bytes sink;
  CMsbBitWriter bits(sink);
  std::mt19937 rng(3);
  std::geometric_distribution<int> skewed(0.05);
  // Root weight = 2 + number of updates, so the rebuild comes with update number 0x8000 - 2 + 1.
  const int updatesBeforeLimit = static_cast<int>(Model::kMaxWeight) - 2;
  for (int n = 0; n < updatesBeforeLimit; ++n) {
    const int symbol = skewed(rng) % 256;
    model.EncodeSymbol(symbol, bits);
    model.Update(symbol);
    if (n % 4096 == 0) ExpectSoundTree(model);
  }
  ASSERT_EQ(model.Nodes()[0].weight, Model::kMaxWeight);
  std::map<int, unsigned> before;
  for (const auto& node : model.Nodes())
    if (node.childIsLeaf) before[node.child] = node.weight;

  const int next = 200;
  model.EncodeSymbol(next, bits);
  model.Update(next);
  ExpectSoundTree(model);
  unsigned total = 0;
  for (const auto& node : model.Nodes()) {
    if (!node.childIsLeaf) continue;
    const unsigned old = before.count(node.child) ? before[node.child] : 0;
    EXPECT_EQ(node.weight, (old + 1) / 2 + (node.child == next ? 1u : 0u)) << "symbol " << node.child;
    total += node.weight;
  }
  EXPECT_EQ(model.Nodes()[0].weight, total);
  EXPECT_LT(model.Nodes()[0].weight, Model::kMaxWeight / 2 + 260);
}

TEST(AdaptiveHuffman, RoundTripsPastSeveralRebuilds) {
  struct Case {
    const char* name;
    Bytes data;
    std::int32_t stride;
  };
  Bytes allValues(256 * 300);
  for (std::size_t i = 0; i < allValues.size(); ++i) allValues[i] = static_cast<std::uint8_t>(i * 7);
  std::mt19937 rng(5);
  Bytes skewed(200000);
  for (auto& b : skewed) b = static_cast<std::uint8_t>(rng() % 5 == 0 ? rng() : rng() % 4);
  const Case cases[] = {
      {"every byte value, tree full", allValues, 0},
      {"skewed, many rebuilds", skewed, 0},
      {"shorter than the stride", {1, 2, 3}, 640},
      {"negative stride leaves data as is", {9, 9, 9, 9}, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    ASSERT_EQ(HuffmanCompress(c.data, c.stride, stream), CompressionStatus::kOk);
    Bytes back;
    ASSERT_EQ(HuffmanExpand(stream, c.data.size(), back), CompressionStatus::kOk);
    EXPECT_EQ(back, c.data);
  }
}

TEST(AdaptiveHuffman, VerticalDeltaIsTheDifferenceFromTheRowAbove) {
  Bytes data = {10, 20, 30, 15, 25, 5, 255};
  ApplyVerticalDelta(data, 3);
  EXPECT_EQ(data, (Bytes{10, 20, 30, 5, 5, 231, 240}));
  RestoreVerticalDelta(data, 3);
  EXPECT_EQ(data, (Bytes{10, 20, 30, 15, 25, 5, 255}));
}

TEST(AdaptiveHuffman, DamagedStreamsFail) {
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t limit;
    CompressionStatus expected;
  };
  const Case cases[] = {
      {"header cut", {1, 0, 0, 0, 0}, 100, CompressionStatus::kTruncatedData},
      // escape 0x41, then an escape (path 0 0) naming 0x41 again
      {"escape of a present byte", {9, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x88, 0x20}, 100, CompressionStatus::kDamagedData},
      // one byte decoded, then the bits run out while 3 were announced
      {"bits end early", {3, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x80}, 100, CompressionStatus::kTruncatedData},
      {"output above the limit", {2, 0, 0, 0, 1, 0, 0, 0, 0xA0, 0x80, 0x08}, 1, CompressionStatus::kOutputTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(HuffmanExpand(c.stream, c.limit, out), c.expected);
  }
}

}  // namespace
}  // namespace imvara::compression
