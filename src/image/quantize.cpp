#include "image/quantize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/dither_kernel.h"
#include "image/dither_schedule.h"
#include "image/palette_search.h"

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

// Quarters of its received error each pixel of row y takes with Diffusion::EdgeAware: 3 where
// the picture is smooth around it, 1 where one of its four neighbours differs from it by more
// than kEdgeContrast levels in a channel. scratch holds three widened rows for paletted
// pictures and each byte's contrast.
constexpr int kEdgeContrast = 6;
void EdgeShares(const Bitmap& image, int y, std::vector<uint8_t>& scratch, uint8_t* out) {
  const int width = image.Width();
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  scratch.resize(4 * rowBytes);
  const uint8_t* lines[3];
  for (int k = 0; k < 3; ++k) {
    const int at = std::clamp(y + k - 1, 0, image.Height() - 1);
    if (image.Format() == PixelFormat::Bits24) {
      lines[k] = image.ScanLine(at);
    } else {
      RowTo24(image, at, scratch.data() + static_cast<size_t>(k) * rowBytes);
      lines[k] = scratch.data() + static_cast<size_t>(k) * rowBytes;
    }
  }
  const uint8_t *up = lines[0], *mid = lines[1], *down = lines[2];
  // Per byte, the largest difference from the same channel of the four neighbours (the first
  // and last pixels are their own left and right neighbours).
  uint8_t* contrast = scratch.data() + 3 * rowBytes;
  auto oneByte = [&](size_t i) {
    const int v = mid[i];
    const size_t left = i >= 3 ? i - 3 : i, right = i + 3 < rowBytes ? i + 3 : i;
    contrast[i] = static_cast<uint8_t>(std::max({std::abs(v - mid[left]), std::abs(v - mid[right]),
                                                 std::abs(v - up[i]), std::abs(v - down[i])}));
  };
  size_t i = 0;
  for (; i < std::min<size_t>(3, rowBytes); ++i) oneByte(i);
#if defined(__SSE2__)
  auto absDiff = [](__m128i a, __m128i b) {
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
  };
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 16 + 3 <= rowBytes; i += 16) {
    const __m128i v = load(mid + i);
    const __m128i m =
        _mm_max_epu8(_mm_max_epu8(absDiff(v, load(mid + i - 3)), absDiff(v, load(mid + i + 3))),
                     _mm_max_epu8(absDiff(v, load(up + i)), absDiff(v, load(down + i))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(contrast + i), m);
  }
#endif
  for (; i < rowBytes; ++i) oneByte(i);
  for (int x = 0; x < width; ++x) {
    const uint8_t* c = contrast + 3 * static_cast<size_t>(x);
    out[x] = std::max({c[0], c[1], c[2]}) > kEdgeContrast ? 1 : 3;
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

namespace {

// The reduction with a search made by the caller, which the first thread uses; the others
// copy it when it was built (and may hold many cells already), else build their own. A tally,
// when given, gets this picture's counts and error added, and makes the work one thread's.
Bitmap Reduce(Diffusion diffusion, const Bitmap& image, const Palette& palette,
              const PaletteSearch& first, bool built, int maxThreads, DitherTally* tally) {
  Bitmap out(image.Width(), image.Height(), PixelFormat::Bits8);
  out.Colors().assign(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(first.Size()));
  out.Colors().resize(256, Rgb{});
  if (image.Empty()) return out;
  const Bitmap& src = image;
  const int width = src.Width(), height = src.Height();
  alignas(16) int pal[256][kDitherErrorLanes] = {};
  for (int i = 0; i < first.Size(); ++i) {
    pal[i][0] = palette[i].B;
    pal[i][1] = palette[i].G;
    pal[i][2] = palette[i].R;
  }
  const DitherPass pass{pal, tally};
  const DitherSpan span = DitherSpanFor(diffusion, tally != nullptr);
  const bool edgeAware = diffusion == Diffusion::EdgeAware;

  // Each pixel waits for the colour chosen for its left neighbour, so one row is one long
  // chain of dependent steps; rows run side by side instead, in groups (dither_kernel.h).
  // Groups go round the threads, each group's first row following the previous group's last.
  // Every pixel sees exactly the errors it would in row order, so the bytes never depend on
  // the thread count.
  constexpr int kRows = kDitherRows, kChunk = 32;
  const int groups = (height + kRows - 1) / kRows;
  const int threads =
      tally ? 1 : DitherThreadCount(maxThreads, kMaxDitherThreads, width, height, groups);
  if (tally) tally->Entries.resize(static_cast<size_t>(first.Size()));
  // A group reads its first row's errors from ring slot g and writes its last row's to slot
  // g + 1; slots come round again only after every group that used them has finished.
  const size_t stride = static_cast<size_t>(width + 2) * kDitherErrorLanes;
  const int ring = 2 * threads + 2;
  std::vector<int> shared(static_cast<size_t>(ring) * stride, 0);
  RowProgress done(groups, width);

  auto work = [&](int thread, const PaletteSearch& search) {
    std::vector<int> own(static_cast<size_t>(kRows - 1) * stride);
    // Paletted pictures are widened one row at a time, never as a whole 24-bit copy.
    std::vector<uint8_t> wide(src.IsPaletted() ? static_cast<size_t>(width) * 3 * kRows : 0);
    std::vector<uint8_t> shares(edgeAware ? static_cast<size_t>(width) * kRows : 0), edgeScratch;
    DitherRow rows[kRows];
    for (int g = thread; g < groups; g += threads) {
      const int y0 = g * kRows, count = std::min(kRows, height - y0);
      int* input = shared.data() + static_cast<size_t>(g % ring) * stride;
      int* output = shared.data() + static_cast<size_t>((g + 1) % ring) * stride;
      for (int j = 0; j < count; ++j) {
        const uint8_t* in = src.ScanLine(y0 + j);
        if (src.IsPaletted()) {
          uint8_t* line = wide.data() + static_cast<size_t>(width) * 3 * j;
          RowTo24(src, y0 + j, line);
          in = line;
        }
        int* below = j + 1 == count ? output : own.data() + static_cast<size_t>(j) * stride;
        std::fill_n(below, stride, 0);
        const int* above = j == 0 ? input : own.data() + static_cast<size_t>(j - 1) * stride;
        uint8_t* share = nullptr;
        if (edgeAware) {
          share = shares.data() + static_cast<size_t>(width) * j;
          EdgeShares(src, y0 + j, edgeScratch, share);
        }
        rows[j] = DitherRow{in,
                            out.ScanLine(y0 + j),
                            above + kDitherErrorLanes,
                            below + kDitherErrorLanes,
                            {0, 0, 0},
                            -1,
                            0,
                            share};
      }
      const int spread = kDitherLag * (count - 1);
      for (int i0 = 0; i0 < width + spread; i0 += kChunk) {
        const int i1 = std::min(i0 + kChunk, width + spread);
        if (g > 0) done.WaitFor(g - 1, std::min(i1 + 1, width));
        span(rows, count, i0, i1, width, search, pass);
        done.Publish(g, std::clamp(i1 - spread, 0, width));
      }
    }
  };
  // A search is filled as it is used, so each thread has its own; copies are made before the
  // first thread starts filling the caller's.
  std::vector<PaletteSearch> copies;
  if (built) copies.assign(static_cast<size_t>(threads - 1), first);
  RunOnThreads(threads, [&](int thread) {
    if (thread == 0) {
      work(0, first);
    } else if (built) {
      work(thread, copies[static_cast<size_t>(thread - 1)]);
    } else {
      const PaletteSearch search(palette);
      work(thread, search);
    }
  });
  return out;
}

}  // namespace

Bitmap ReduceFloydSteinberg(const Bitmap& image, const Palette& palette, int maxThreads,
                            Diffusion diffusion) {
  return Reduce(diffusion, image, palette, PaletteSearch(palette), false, maxThreads, nullptr);
}

Bitmap ReduceFloydSteinberg(const Bitmap& image, const Palette& palette, int maxThreads,
                            const PaletteSearch& built, Diffusion diffusion) {
  if (!built.Serves(palette)) return ReduceFloydSteinberg(image, palette, maxThreads, diffusion);
  return Reduce(diffusion, image, palette, built, true, maxThreads, nullptr);
}

DitherTally TallyFloydSteinberg(const std::vector<const Bitmap*>& images, const Palette& palette,
                                Diffusion diffusion) {
  return TallyFloydSteinberg(images, palette, PaletteSearch(palette), diffusion);
}

DitherTally TallyFloydSteinberg(const std::vector<const Bitmap*>& images, const Palette& palette,
                                const PaletteSearch& search, Diffusion diffusion) {
  if (!search.Serves(palette)) return TallyFloydSteinberg(images, palette, diffusion);
  DitherTally tally;
  for (const Bitmap* image : images)
    if (image) Reduce(diffusion, *image, palette, search, false, 1, &tally);
  return tally;
}

}  // namespace korvane
