#include "image/quantize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

namespace {

constexpr int kLevels = 8;  // one level per bit of each 8-bit channel

// The classic octree quantizer: every colour walks down one level per bit (red, green, blue
// bits picking one of eight children); whenever the tree holds more leaves than colours
// wanted, the most recently created node of the deepest level that still has children
// absorbs them and becomes a leaf.
class Octree {
 public:
  explicit Octree(int maxColors) : maxColors_(maxColors) {
    for (int& head : reducible_) head = -1;
    NewNode(0);
  }

  // count copies of one colour in a row: the same as adding it count times, since the copies
  // after the first reach the same leaf and create no node, so no reduction falls between.
  void Add(int r, int g, int b, uint64_t count = 1) {
    int32_t n = 0;
    for (int level = 0;; ++level) {
      if (nodes_[n].Leaf) {
        Node& leaf = nodes_[n];
        leaf.R += static_cast<uint64_t>(r) * count;
        leaf.G += static_cast<uint64_t>(g) * count;
        leaf.B += static_cast<uint64_t>(b) * count;
        leaf.Count += count;
        break;
      }
      int shift = 7 - level;
      int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
      int32_t child = nodes_[n].Child[i];
      if (child < 0) {
        child = NewNode(level + 1);
        nodes_[n].Child[i] = child;
      }
      n = child;
    }
    while (leaves_ > maxColors_ && Reduce()) {
    }
  }

  // Leaf colours in tree order (children 0..7, depth first), each the rounded mean of the
  // colours that reached it.
  Palette Colors() const {
    Palette out;
    Collect(0, out);
    return out;
  }

 private:
  struct Node {
    int32_t Child[8];
    uint64_t R, G, B;
    uint64_t Count;
    int32_t Next;  // next node of the same level's reducible list
    bool Leaf;
  };

  int32_t NewNode(int level) {
    int32_t n;
    if (!free_.empty()) {
      n = free_.back();
      free_.pop_back();
    } else {
      n = static_cast<int32_t>(nodes_.size());
      nodes_.emplace_back();
    }
    Node& node = nodes_[n];
    for (int32_t& c : node.Child) c = -1;
    node.R = node.G = node.B = node.Count = 0;
    node.Leaf = level == kLevels;
    node.Next = -1;
    if (node.Leaf) {
      ++leaves_;
    } else {
      node.Next = reducible_[level];
      reducible_[level] = n;
    }
    return n;
  }

  bool Reduce() {
    int level = kLevels - 1;
    while (level > 0 && reducible_[level] < 0) --level;
    int32_t n = reducible_[level];
    if (n < 0) return false;  // only the root is left, and it is a leaf
    reducible_[level] = nodes_[n].Next;
    Node& node = nodes_[n];
    // Deepest first means every child here is a leaf.
    for (int32_t& c : node.Child) {
      if (c < 0) continue;
      const Node& child = nodes_[c];
      node.R += child.R;
      node.G += child.G;
      node.B += child.B;
      node.Count += child.Count;
      free_.push_back(c);
      --leaves_;
      c = -1;
    }
    node.Leaf = true;
    ++leaves_;
    return true;
  }

  void Collect(int32_t n, Palette& out) const {
    const Node& node = nodes_[n];
    if (node.Leaf) {
      if (node.Count == 0) return;
      double count = static_cast<double>(node.Count);
      auto mean = [count](uint64_t sum) {
        return static_cast<uint8_t>(std::nearbyint(static_cast<double>(sum) / count));
      };
      out.push_back(Rgb{mean(node.R), mean(node.G), mean(node.B)});
      return;
    }
    for (int32_t c : node.Child)
      if (c >= 0) Collect(c, out);
  }

  int maxColors_;
  int leaves_ = 0;
  int32_t reducible_[kLevels];
  std::vector<Node> nodes_;
  std::vector<int32_t> free_;
};

// One row of any format as 24-bit blue, green, red.
void RowTo24(const Bitmap& image, int y, uint8_t* out) {
  if (image.Format() == PixelFormat::Bits24) {
    std::copy_n(image.ScanLine(y), static_cast<size_t>(image.Width()) * 3, out);
    return;
  }
  if (image.Format() == PixelFormat::Bits8) {
    const Palette& colors = image.Colors();
    const uint8_t* in = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x, out += 3) {
      Rgb c = in[x] < colors.size() ? colors[in[x]] : Rgb{};
      out[0] = c.B, out[1] = c.G, out[2] = c.R;
    }
    return;
  }
  for (int x = 0; x < image.Width(); ++x, out += 3) {
    Rgb c = image.Pixel(x, y);
    out[0] = c.B, out[1] = c.G, out[2] = c.R;
  }
}

// Runs of equal pixels go in as one weighted add: large flat areas cost little.
void AddImage(Octree& tree, const Bitmap& image) {
  std::vector<uint8_t> row(static_cast<size_t>(image.Width()) * 3);
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* p = row.data();
    if (image.Format() == PixelFormat::Bits24) {
      p = image.ScanLine(y);
    } else {
      RowTo24(image, y, row.data());
    }
    const uint8_t* end = p + row.size();
    while (p < end) {
      const uint8_t* run = p + 3;
      while (run < end && run[0] == p[0] && run[1] == p[1] && run[2] == p[2]) run += 3;
      tree.Add(p[2], p[1], p[0], static_cast<uint64_t>(run - p) / 3);
      p = run;
    }
  }
}

}  // namespace

Palette OctreePalette(const std::vector<const Bitmap*>& images, int maxColors) {
  if (images.empty()) throw ImageError("Invalid bitmap list");
  if (maxColors < 1 || maxColors > 256)
    throw ImageError("A palette holds 1 to 256 colours, not " + std::to_string(maxColors));
  Octree tree(maxColors);
  for (const Bitmap* image : images) {
    if (!image) throw ImageError("Invalid bitmap list");
    AddImage(tree, *image);
  }
  Palette palette = tree.Colors();
  palette.resize(static_cast<size_t>(maxColors), Rgb{});
  return palette;
}

Palette OctreePalette(const Bitmap& image, int maxColors) {
  return OctreePalette(std::vector<const Bitmap*>{&image}, maxColors);
}

Bitmap ReduceFloydSteinberg(const Bitmap& image, const Palette& palette) {
  PaletteSearch search(palette);
  Bitmap out(image.Width(), image.Height(), PixelFormat::Bits8);
  out.Colors().assign(palette.begin(),
                      palette.begin() + static_cast<std::ptrdiff_t>(search.Size()));
  out.Colors().resize(256, Rgb{});
  if (image.Empty()) return out;
  // Paletted pictures are widened one row at a time, never as a whole 24-bit copy.
  const Bitmap& src = image;
  std::vector<uint8_t> wide(src.IsPaletted() ? static_cast<size_t>(src.Width()) * 3 : 0);
  const int width = src.Width();
  int pal[256][3];
  for (int i = 0; i < search.Size(); ++i) {
    pal[i][0] = palette[i].B;
    pal[i][1] = palette[i].G;
    pal[i][2] = palette[i].R;
  }

  // Errors are carried in sixteenths: from the left neighbour in a local, from the row above
  // in a buffer with one slot of padding on each side. Every row runs left to right (no
  // serpentine order).
  std::vector<int> cur(static_cast<size_t>(width + 2) * 3, 0);
  std::vector<int> next(cur.size(), 0);
  int lastKey = -1, lastIndex = 0;
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* in = src.ScanLine(y);
    if (src.IsPaletted()) {
      RowTo24(src, y, wide.data());
      in = wide.data();
    }
    uint8_t* dst = out.ScanLine(y);
    const int* above = cur.data() + 3;
    int* below = next.data() + 3;
    int carry0 = 0, carry1 = 0, carry2 = 0;
    // The pixel plus the error it received, kept within the colour range so that the error
    // passed on stays bounded.
    auto withError = [](int value, int sixteenths) {
      value += (sixteenths + 8) >> 4;
      return value < 0 ? 0 : (value > 255 ? 255 : value);
    };
    for (int x = 0; x < width; ++x, in += 3, above += 3, below += 3) {
      const int v0 = withError(in[0], above[0] + carry0);
      const int v1 = withError(in[1], above[1] + carry1);
      const int v2 = withError(in[2], above[2] + carry2);
      // Flat areas ask for the same colour again and again.
      const int key = (v2 << 16) | (v1 << 8) | v0;
      if (key != lastKey) lastKey = key, lastIndex = search.Nearest(v2, v1, v0);
      const int index = lastIndex;
      dst[x] = static_cast<uint8_t>(index);
      const int e0 = v0 - pal[index][0], e1 = v1 - pal[index][1], e2 = v2 - pal[index][2];
      carry0 = 7 * e0;
      carry1 = 7 * e1;
      carry2 = 7 * e2;
      below[-3] += 3 * e0;
      below[-2] += 3 * e1;
      below[-1] += 3 * e2;
      below[0] += 5 * e0;
      below[1] += 5 * e1;
      below[2] += 5 * e2;
      below[3] += e0;
      below[4] += e1;
      below[5] += e2;
    }
    std::swap(cur, next);
    std::fill(next.begin(), next.end(), 0);
  }
  return out;
}

}  // namespace korvane
