// Mode 2: vertical delta followed by adaptive Huffman coding, behind a 4-byte length and a 4-byte stride.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/compression/bit_stream.h"
#include "devicelink/compression/compression_status.h"

namespace imvara::compression {

// The adaptive model: a node list in order of non-increasing weight, root at 0, siblings at (child, child + 1).
class CAdaptiveHuffmanModel {
 public:
  static constexpr int kEndSymbol = 256;
  static constexpr int kEscapeSymbol = 257;
  static constexpr int kSymbolCount = 258;
  static constexpr int kMaxNodes = 2 * kSymbolCount - 1;  // 515
  static constexpr unsigned kMaxWeight = 0x8000;          // root weight that triggers a rebuild

  struct Node {
    unsigned weight = 0;
    int parent = -1;
    bool childIsLeaf = false;
    int child = 0;  // symbol of a leaf, first child of an internal node
  };

  CAdaptiveHuffmanModel();

  // Writes the code of symbol (escape code and 8-bit value when absent, adding it to the tree).
  void EncodeSymbol(int symbol, CMsbBitWriter& bits);
  // Reads one symbol; false when the bits run out or the stream names a symbol it cannot (damaged).
  [[nodiscard]] CompressionStatus DecodeSymbol(CMsbBitReader& bits, int& symbol);
  // Counts one more occurrence of a byte symbol, rebuilding first when the root has reached kMaxWeight.
  void Update(int symbol);

  [[nodiscard]] std::span<const Node> Nodes() const { return {m_nodes.data(), static_cast<std::size_t>(m_used)}; }
  [[nodiscard]] int LeafOf(int symbol) const { return m_leaf[static_cast<std::size_t>(symbol)]; }

 private:
  void AddSymbol(int symbol);
  void SwapNodes(int i, int j);
  void Rebuild();

  std::array<Node, kMaxNodes> m_nodes{};
  std::array<int, kSymbolCount> m_leaf{};
  int m_used = 0;
};

// Replaces every byte at p >= stride by its difference from the original byte at p - stride; Restore undoes it.
void ApplyVerticalDelta(std::span<std::uint8_t> data, std::int64_t stride);
void RestoreVerticalDelta(std::span<std::uint8_t> data, std::int64_t stride);

[[nodiscard]] CompressionStatus HuffmanCompress(std::span<const std::uint8_t> data, std::int32_t stride,
                                                std::vector<std::uint8_t>& out);
// Expands a mode 2 stream; output beyond limit fails. Bits that end before the end symbol are accepted only when the
// output has the length in the header.
[[nodiscard]] CompressionStatus HuffmanExpand(std::span<const std::uint8_t> stream, std::size_t limit,
                                              std::vector<std::uint8_t>& out);

}  // namespace imvara::compression
