#include "image/palette_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <utility>

#include "image/quantize.h"
#include "image/resample.h"
#include "image/palette_search.h"
#include "image/variance_split.h"

namespace korvane {

namespace {

// Sum of count * squared distance to the nearest entry; fills each colour's entry. One
// thread: spreading the colours over the cores (each with its own search to build) measured
// slower on a busy machine and hardly faster on an idle one.
uint64_t Assign(const std::vector<ColourCount>& colours, const Palette& palette, std::vector<uint8_t>& nearest) {
  PaletteSearch search(palette);
  uint64_t error = 0;
  for (size_t i = 0; i < colours.size(); ++i) {
    const int r = static_cast<int>(colours[i].Rgb >> 16), g = static_cast<int>((colours[i].Rgb >> 8) & 0xFF),
              b = static_cast<int>(colours[i].Rgb & 0xFF);
    const int n = search.Nearest(r, g, b);
    nearest[i] = static_cast<uint8_t>(n);
    const int dr = r - palette[static_cast<size_t>(n)].R, dg = g - palette[static_cast<size_t>(n)].G,
              db = b - palette[static_cast<size_t>(n)].B;
    error += static_cast<uint64_t>(dr * dr + dg * dg + db * db) * colours[i].Count;
  }
  return error;
}

}  // namespace

std::vector<ColourCount> CountColours(const std::vector<const Bitmap*>& images) {
  constexpr int kBits = 6, kShift = 8 - kBits;
  // Two passes over the pixels: counts per cell first, then sums only for the cells that
  // occur. A table of full sums for every cell would be eight times the size, and a fresh
  // process spends more time faulting its pages in than counting.
  auto cellOf = [](uint32_t r, uint32_t g, uint32_t b) {
    return (r >> kShift) << (2 * kBits) | (g >> kShift) << kBits | (b >> kShift);
  };
  auto eachPixel = [&images](auto&& visit) {
    for (const Bitmap* image : images) {
      if (!image) continue;
      for (int y = 0; y < image->Height(); ++y) {
        if (image->Format() == PixelFormat::Bits24) {
          const uint8_t* p = image->ScanLine(y);
          for (int x = 0; x < image->Width(); ++x, p += 3) visit(p[2], p[1], p[0]);
        } else {
          for (int x = 0; x < image->Width(); ++x) {
            const Rgb c = image->Pixel(x, y);
            visit(c.R, c.G, c.B);
          }
        }
      }
    }
  };
  std::vector<uint32_t> slot(size_t{1} << (3 * kBits), 0);
  eachPixel([&](uint32_t r, uint32_t g, uint32_t b) { ++slot[cellOf(r, g, b)]; });
  // Each occupied cell's count becomes its place in the list, cells in ascending order.
  struct Cell {
    uint64_t N = 0, R = 0, G = 0, B = 0;
  };
  std::vector<Cell> cells;
  for (uint32_t& s : slot) {
    if (s == 0) continue;
    s = static_cast<uint32_t>(cells.size());
    cells.emplace_back();
  }
  eachPixel([&](uint32_t r, uint32_t g, uint32_t b) {
    Cell& c = cells[slot[cellOf(r, g, b)]];
    ++c.N;
    c.R += r;
    c.G += g;
    c.B += b;
  });
  std::vector<ColourCount> out;
  out.reserve(cells.size());
  for (const Cell& c : cells) {
    auto mean = [&c](uint64_t v) { return static_cast<uint32_t>((v + c.N / 2) / c.N); };
    out.push_back({mean(c.R) << 16 | mean(c.G) << 8 | mean(c.B), static_cast<uint32_t>(c.N)});
  }
  return out;
}

Palette RefinePalette(const std::vector<ColourCount>& colours, const Palette& start, int maxPasses) {
  if (start.empty() || start.size() > 256 || colours.empty()) return start;
  Palette palette = start;
  std::vector<uint8_t> nearest(colours.size());
  uint64_t error = Assign(colours, palette, nearest);
  Palette best = palette;
  uint64_t bestError = error;
  for (int pass = 0; pass < maxPasses && bestError > 0; ++pass) {
    struct Sum {
      uint64_t R = 0, G = 0, B = 0, N = 0;
    };
    std::vector<Sum> sums(palette.size());
    for (size_t i = 0; i < colours.size(); ++i) {
      Sum& s = sums[nearest[i]];
      const uint64_t n = colours[i].Count;
      s.R += (colours[i].Rgb >> 16) * n;
      s.G += ((colours[i].Rgb >> 8) & 0xFF) * n;
      s.B += (colours[i].Rgb & 0xFF) * n;
      s.N += n;
    }
    for (size_t k = 0; k < palette.size(); ++k) {
      const Sum& s = sums[k];
      if (s.N == 0) continue;
      auto mean = [&s](uint64_t v) { return static_cast<uint8_t>((v + s.N / 2) / s.N); };
      palette[k] = Rgb{mean(s.R), mean(s.G), mean(s.B)};
    }
    error = Assign(colours, palette, nearest);
    const bool better = error < bestError;
    const bool enough = !better || bestError - error < bestError / 1000;
    if (better) {
      best = palette;
      bestError = error;
    }
    if (enough) break;
  }
  return best;
}

Palette OptimisedPalette(const std::vector<const Bitmap*>& images, int maxColors, bool refine) {
  std::optional<PaletteSearch> unused;
  return OptimisedPalette(images, maxColors, refine, unused);
}

Palette OptimisedPalette(const std::vector<const Bitmap*>& images, int maxColors, bool refine,
                         std::optional<PaletteSearch>& search) {
  search.reset();
  if (!refine) return OctreePalette(images, maxColors);
  // Passes from the octree's palette end 0.3 to 0.5 dB short of where they end from the
  // variance splits on smooth pictures, so those are the start. Both read every pixel once,
  // so they read side by side.
  std::future<Palette> start = std::async(std::launch::async, [&] { return VarianceSplitPalette(images, maxColors); });
  std::vector<ColourCount> colours = CountColours(images);
  Palette splits = start.get();
  // Few colours: the octree holds every one exactly.
  if (colours.size() <= static_cast<size_t>(maxColors)) return OctreePalette(images, maxColors);
  // After the tuning, passes beyond 8 gained at most 0.02 dB.
  return TuneForDithering(images, RefinePalette(colours, splits, 8), search);
}

Palette TuneForDithering(const std::vector<const Bitmap*>& images, const Palette& palette) {
  std::optional<PaletteSearch> unused;
  return TuneForDithering(images, palette, unused);
}

Palette TuneForDithering(const std::vector<const Bitmap*>& images, const Palette& palette,
                         std::optional<PaletteSearch>& search) {
  search.reset();
  // Samples: each picture at half size or less, at most 256x256, nearest pixels; all of them
  // together at most four times that.
  constexpr int64_t kMaxSample = 65536, kMaxSamples = 4 * kMaxSample;
  std::vector<const Bitmap*> sources;
  for (const Bitmap* image : images)
    if (image && !image->Empty()) sources.push_back(image);
  if (sources.empty() || palette.empty()) return palette;
  int shrink = 2;
  auto sampleSize = [&shrink](const Bitmap& image) {
    int w = std::max(1, image.Width() / shrink), h = std::max(1, image.Height() / shrink);
    while (int64_t{w} * h > kMaxSample) w = std::max(1, w / 2), h = std::max(1, h / 2);
    return std::pair{w, h};
  };
  for (;; shrink *= 2) {
    int64_t total = 0;
    for (const Bitmap* image : sources) {
      const auto [w, h] = sampleSize(*image);
      total += int64_t{w} * h;
    }
    if (total <= kMaxSamples || shrink >= kMaxImageDimension) break;
  }
  std::vector<Bitmap> samples;
  for (const Bitmap* image : sources) {
    const auto [w, h] = sampleSize(*image);
    samples.push_back(StretchNearest(*image, w, h));
  }
  std::vector<const Bitmap*> sampled;
  for (const Bitmap& sample : samples) sampled.push_back(&sample);

  PaletteSearch before(palette);
  const DitherTally seen = TallyFloydSteinberg(sampled, palette, before);
  // A quarter of the way from each entry to the mean of the colours that chose it. The
  // diffused error spreads those colours beyond the picture's own, so the entries spread too
  // and the dither needs less noise to reach the picture's extremes; a full step overshoots.
  Palette tuned = palette;
  for (size_t k = 0; k < seen.Entries.size() && k < tuned.size(); ++k) {
    const DitherTally::Entry& e = seen.Entries[k];
    if (e.Count == 0) continue;
    auto step = [&e](uint64_t sum, uint8_t now) {
      const double target = static_cast<double>(sum) / static_cast<double>(e.Count);
      return static_cast<uint8_t>(std::clamp(std::lround(now + (target - now) / 4), 0L, 255L));
    };
    tuned[k] = Rgb{step(e.R, tuned[k].R), step(e.G, tuned[k].G), step(e.B, tuned[k].B)};
  }
  PaletteSearch after(tuned);
  if (TallyFloydSteinberg(sampled, tuned, after).Error < seen.Error) {
    search.emplace(std::move(after));
    return tuned;
  }
  search.emplace(std::move(before));
  return palette;
}

}  // namespace korvane
