/*
 * Turns an entry list or the pixels of a picture into a palette and finds the entry closest to a
 * colour. The quantizer feeds pixels one by one into an octree and merges branches as soon as
 * there are more leaves than allowed, so the result depends on pixel order. The average colour of
 * each remaining leaf becomes an entry, and the list goes through CreatePalette, which gives both
 * ways of building the same length check and grey detection.
 */
#include "imaging/mfx_palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace {

constexpr std::size_t kMaxPaletteEntries = 65536;

// The octree: nodes in one pool addressed by index, so that reductions recycle them without allocating.
class Octree {
 public:
  // One list head per level; the last one, for level colorBits, stays empty because nodes there
  // are leaves and are not linked.
  explicit Octree(int colorBits) : m_bits(colorBits), m_reducible(static_cast<std::size_t>(colorBits) + 1, kNone) {}

  // Walks down from the root until it meets a leaf, which is either a node at full depth or a
  // shallower one that Reduce has merged. Only that leaf's sums change.
  void Add(unsigned r, unsigned g, unsigned b) {
    const unsigned color = r << 16 | g << 8 | b;
    // The kNone test matters for a first black pixel, which equals the initial m_lastColor of 0,
    // and after Reduce has dropped the remembered leaf.
    if (color == m_lastColor && m_lastLeaf != kNone) {
      // Runs of one colour are common; their leaf is found again without walking the tree.
      Node& leaf = m_nodes[static_cast<std::size_t>(m_lastLeaf)];
      ++leaf.count;
      leaf.red += r;
      leaf.green += g;
      leaf.blue += b;
      return;
    }
    if (m_root == kNone) m_root = NewNode(0);
    int node = m_root;
    for (int level = 0;; ++level) {
      Node& n = m_nodes[static_cast<std::size_t>(node)];
      if (n.leaf) {
        ++n.count;
        n.red += r;
        n.green += g;
        n.blue += b;
        m_lastColor = color;
        m_lastLeaf = node;
        return;
      }
      // Each level takes the next bit of every channel, highest first. For (200, 100, 50), level 0
      // tests 0x80 and only red has it, giving child 4; level 1 tests 0x40, which red and green
      // have, giving child 6.
      const unsigned mask = 0x80u >> level;
      const unsigned child = ((r & mask) ? 4u : 0u) | ((g & mask) ? 2u : 0u) | ((b & mask) ? 1u : 0u);
      int next = n.children[child];
      if (next == kNone) {
        next = NewNode(level + 1);  // may move the pool: n is not used after this
        m_nodes[static_cast<std::size_t>(node)].children[child] = next;
      }
      node = next;
    }
  }

  // Merges the newest reducible node of the deepest level below the leaves into a leaf; false when none is left.
  bool Reduce() {
    // Every inner node is linked in its level's list, so the children of a node on the deepest
    // non-empty level are all leaves and can be summed directly.
    int level = m_bits - 1;
    while (level > 0 && m_reducible[static_cast<std::size_t>(level)] == kNone) --level;
    const int node = m_reducible[static_cast<std::size_t>(level)];
    if (node == kNone) return false;
    // The remembered leaf may be one of the children freed below, whose slot NewNode can hand out
    // again.
    m_lastLeaf = kNone;
    Node& n = m_nodes[static_cast<std::size_t>(node)];
    m_reducible[static_cast<std::size_t>(level)] = n.nextReducible;
    int children = 0;
    for (int& child : n.children) {
      if (child == kNone) continue;
      const Node& c = m_nodes[static_cast<std::size_t>(child)];
      n.count += c.count;
      n.red += c.red;
      n.green += c.green;
      n.blue += c.blue;
      m_free.push_back(child);
      child = kNone;
      ++children;
    }
    n.leaf = true;
    // The children go and one leaf comes: three children lower the count by 2, a single child by
    // 0, which is why the caller reduces in a loop.
    m_leaves -= children - 1;
    return true;
  }

  [[nodiscard]] int Leaves() const { return m_leaves; }

  // The leaves in depth-first order through children 0 to 7.
  void Collect(std::vector<PaletteEntry>& out) const {
    if (m_root != kNone) Collect(m_root, out);
  }

 private:
  static constexpr int kNone = -1;
  // Children are pool indexes, not pointers, so they survive growth of the vector. The 64-bit sums
  // leave room for very large pixel counts.
  struct Node {
    bool leaf = false;
    std::uint64_t count = 0, red = 0, green = 0, blue = 0;
    std::array<int, 8> children{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    int nextReducible = kNone;
  };

  // A new inner node goes to the head of its level's list, which makes the newest node the first
  // to be merged.
  int NewNode(int level) {
    int index;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
      // A recycled slot still holds the leaf flag and sums of its earlier use.
      m_nodes[static_cast<std::size_t>(index)] = Node{};
    } else {
      index = static_cast<int>(m_nodes.size());
      m_nodes.emplace_back();
    }
    Node& n = m_nodes[static_cast<std::size_t>(index)];
    if (level == m_bits) {
      n.leaf = true;
      ++m_leaves;
    } else {
      n.nextReducible = m_reducible[static_cast<std::size_t>(level)];
      m_reducible[static_cast<std::size_t>(level)] = index;
    }
    return index;
  }

  void Collect(int index, std::vector<PaletteEntry>& out) const {
    const Node& n = m_nodes[static_cast<std::size_t>(index)];
    if (n.leaf) {
      // The lower bound of 1 keeps the division defined. Averages round down: a red sum of 23 over
      // 2 pixels gives 11.
      const std::uint64_t c = std::max<std::uint64_t>(n.count, 1);
      out.push_back({static_cast<std::uint8_t>(n.red / c), static_cast<std::uint8_t>(n.green / c),
                     static_cast<std::uint8_t>(n.blue / c), 0});
      return;
    }
    for (const int child : n.children)
      if (child != kNone) Collect(child, out);
  }

  int m_bits;
  std::vector<Node> m_nodes;
  std::vector<int> m_free;
  std::vector<int> m_reducible;  // head of each level's list
  int m_root = kNone;
  int m_leaves = 0;
  unsigned m_lastColor = 0;
  int m_lastLeaf = kNone;
};

}  // namespace

void CMfxPalette::DeleteObject() {
  m_bCreated = false;
  m_entries.clear();
  m_bIdentityGrey = false;
}

bool CMfxPalette::CreatePalette(const LogPalette& palette) {
  // The old palette goes before the new one is checked, so a refused list leaves no palette at
  // all.
  DeleteObject();
  if (palette.entries.empty() || palette.entries.size() > kMaxPaletteEntries) return false;
  m_entries = palette.entries;
  m_bCreated = true;
  m_bIdentityGrey = m_entries.size() == 256;
  for (std::size_t i = 0; m_bIdentityGrey && i < 256; ++i) {
    const PaletteEntry& e = m_entries[i];
    m_bIdentityGrey = e.red == i && e.green == i && e.blue == i;
  }
  return true;
}

int CMfxPalette::GetNearestPaletteIndex(COLORREF color) const {
  const int r = static_cast<int>(RedOf(color)), g = static_cast<int>(GreenOf(color)),
            b = static_cast<int>(BlueOf(color));
  // Entry r is then an exact match, so the search can be skipped.
  if (m_bIdentityGrey && r == g && g == b) return r;
  int best = -1;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const PaletteEntry& e = m_entries[i];
    const int dr = r - e.red, dg = g - e.green, db = b - e.blue;
    // At most 3 * 255 * 255 = 195075, well within an int.
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

int CMfxPalette::GetPaletteEntries(int start, int count, PaletteEntry* entries) const {
  if (entries == nullptr || start < 0 || count <= 0 || start >= GetEntryCount()) return 0;
  // With 256 entries, start 250 and count 10, only 6 are copied.
  const int n = std::min(count, GetEntryCount() - start);
  std::copy_n(m_entries.begin() + start, n, entries);
  return n;
}

bool CMfxPalette::Reset(int value) {
  DeleteObject();
  m_nResetValue = value;
  return true;
}

bool CMfxPalette::CreateOctreePalette(int width, int height, int bitsPerPixel, const std::uint8_t* pixels,
                                      std::size_t stride, int maxColors, int colorBits) {
  // Refused arguments, like a tree that stays too large, return before CreatePalette and leave the
  // existing palette in place.
  if (colorBits < 1 || colorBits > 8 || pixels == nullptr || width < 1 || height < 1) return false;
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  Octree tree(colorBits);
  const auto w = static_cast<std::size_t>(width);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
    for (std::size_t x = 0; x < w; ++x) {
      unsigned r, g, b;
      if (bitsPerPixel == 16) {
        const unsigned v = row[2 * x] | (unsigned{row[2 * x + 1]} << 8);
        // Five-bit channels are moved to the top of the byte with zeros below: a full red of 31
        // becomes 31 << 3 = 248, not 255.
        r = ((v & 0x7C00u) >> LowestBitIndex(0x7C00u)) << ShiftToEightBits(0x7C00u);
        g = ((v & 0x03E0u) >> LowestBitIndex(0x03E0u)) << ShiftToEightBits(0x03E0u);
        b = (v & 0x001Fu) << ShiftToEightBits(0x001Fu);
      } else {
        const std::size_t step = static_cast<std::size_t>(bitsPerPixel) / 8;
        b = row[step * x];
        g = row[step * x + 1];
        r = row[step * x + 2];
      }
      tree.Add(r, g, b);
      // Reducing after every pixel keeps the tree small throughout. A merge may remove no leaf,
      // hence the loop; it ends at the latest when the root itself is a leaf.
      while (tree.Leaves() > maxColors)
        if (!tree.Reduce()) break;
    }
  }
  if (tree.Leaves() > maxColors) return false;
  LogPalette palette;
  tree.Collect(palette.entries);
  return CreatePalette(palette);
}

int LowestBitIndex(std::uint32_t mask) {
  return mask == 0 ? -1 : std::countr_zero(mask);
}

int ShiftToEightBits(std::uint32_t mask) {
  return 8 - std::popcount(mask);
}
