#include "image/palette_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <utility>

#include "image/palette_search.h"
#include "image/quantize.h"
#include "image/resample.h"
#include "image/variance_split.h"

namespace korvane {

namespace {

// Sum of count * squared distance to the nearest entry; fills each colour's entry. One
// thread: spreading the colours over the cores (each with its own search to build) measured
// slower on a busy machine and hardly faster on an idle one.
uint64_t Assign(const std::vector<ColourCount>& colours, const Palette& palette,
                std::vector<uint8_t>& nearest) {
  PaletteSearch search(palette);
  uint64_t error = 0;
  for (size_t i = 0; i < colours.size(); ++i) {
    const int r = static_cast<int>(colours[i].Rgb >> 16),
              g = static_cast<int>((colours[i].Rgb >> 8) & 0xFF),
              b = static_cast<int>(colours[i].Rgb & 0xFF);
    const int n = search.Nearest(r, g, b);
    nearest[i] = static_cast<uint8_t>(n);
    const int dr = r - palette[static_cast<size_t>(n)].R,
              dg = g - palette[static_cast<size_t>(n)].G,
              db = b - palette[static_cast<size_t>(n)].B;
    error += static_cast<uint64_t>(dr * dr + dg * dg + db * db) * colours[i].Count;
  }
  return error;
}

uint64_t MappingError(const std::vector<ColourCount>& colours, const Palette& palette) {
  std::vector<uint8_t> nearest(colours.size());
  return Assign(colours, palette, nearest);
}

uint8_t Channel(uint32_t rgb, int shift) {
  return static_cast<uint8_t>((rgb >> shift) & 0xFF);
}

Rgb ColourOf(uint32_t rgb) {
  return Rgb{Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0)};
}

int DistanceSquared(uint32_t rgb, Rgb entry) {
  const int dr = Channel(rgb, 16) - entry.R, dg = Channel(rgb, 8) - entry.G,
            db = Channel(rgb, 0) - entry.B;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

std::vector<ColourCount> DistinctColours(const std::vector<const Bitmap*>& images, size_t limit) {
  // Open addressing in a table kept at most half full; a slot holds colour + 1, 0 when empty.
  size_t size = 1024;
  while (size < 2 * limit) size *= 2;
  std::vector<uint32_t> keys(size, 0), counts(size, 0);
  size_t used = 0;
  const size_t mask = size - 1;
  auto add = [&](uint32_t rgb, uint32_t n) {
    const uint32_t key = rgb + 1;
    size_t at = (key * 2654435761u) & mask;
    while (keys[at] != 0 && keys[at] != key) at = (at + 1) & mask;
    if (keys[at] == 0) {
      keys[at] = key;
      ++used;
    }
    counts[at] += n;
  };
  std::vector<uint8_t> row;
  for (const Bitmap* image : images) {
    if (!image) continue;
    row.resize(static_cast<size_t>(image->Width()) * 3);
    for (int y = 0; y < image->Height(); ++y) {
      const uint8_t* p = image->ScanLine(y);
      if (image->Format() != PixelFormat::Bits24) {
        for (int x = 0; x < image->Width(); ++x) {
          const Rgb c = image->Pixel(x, y);
          row[3 * static_cast<size_t>(x)] = c.B, row[3 * static_cast<size_t>(x) + 1] = c.G,
                  row[3 * static_cast<size_t>(x) + 2] = c.R;
        }
        p = row.data();
      }
      // Runs of one colour, common in flat art, go in as one.
      const uint8_t* end = p + 3 * static_cast<size_t>(image->Width());
      while (p < end) {
        const uint8_t* run = p + 3;
        while (run < end && run[0] == p[0] && run[1] == p[1] && run[2] == p[2]) run += 3;
        add(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0],
            static_cast<uint32_t>((run - p) / 3));
        if (used > limit) return {};
        p = run;
      }
    }
  }
  std::vector<ColourCount> out;
  out.reserve(used);
  for (size_t i = 0; i < size; ++i)
    if (keys[i] != 0) out.push_back({keys[i] - 1, counts[i]});
  std::sort(out.begin(), out.end(),
            [](const ColourCount& a, const ColourCount& b) { return a.Rgb < b.Rgb; });
  return out;
}

Palette FillUnusedEntries(const std::vector<ColourCount>& colours, const Palette& palette) {
  if (palette.empty() || palette.size() > 256 || colours.empty()) return palette;
  Palette out = palette;
  std::vector<uint8_t> nearest(colours.size());
  Assign(colours, out, nearest);
  std::vector<bool> reached(out.size(), false);
  for (uint8_t n : nearest) reached[n] = true;
  std::vector<size_t> free;
  for (size_t k = 0; k < out.size(); ++k)
    if (!reached[k]) free.push_back(k);
  if (free.empty()) return out;
  // Each free entry goes to the colour that costs most where it is (count times squared
  // distance to its entry); the colours it then serves better cost that much less.
  std::vector<uint64_t> cost(colours.size());
  for (size_t i = 0; i < colours.size(); ++i)
    cost[i] =
        static_cast<uint64_t>(DistanceSquared(colours[i].Rgb, out[nearest[i]])) * colours[i].Count;
  for (size_t k : free) {
    const size_t worst =
        static_cast<size_t>(std::max_element(cost.begin(), cost.end()) - cost.begin());
    if (cost[worst] == 0) break;  // every colour is exact already
    out[k] = ColourOf(colours[worst].Rgb);
    for (size_t i = 0; i < colours.size(); ++i)
      cost[i] = std::min(cost[i], static_cast<uint64_t>(DistanceSquared(colours[i].Rgb, out[k])) *
                                      colours[i].Count);
  }
  return out;
}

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

Palette RefinePalette(const std::vector<ColourCount>& colours, const Palette& start,
                      int maxPasses) {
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

Palette OptimisedPalette(const std::vector<const Bitmap*>& images, int maxColors, bool refine,
                         Diffusion diffusion) {
  std::optional<PaletteSearch> unused;
  return OptimisedPalette(images, maxColors, refine, unused, diffusion);
}

namespace {

// Each picture at half size or less, at most 256x256, nearest pixels; all of them together at
// most four times that: dithered in a few milliseconds, close enough to the whole to choose
// between palettes.
std::vector<Bitmap> DitherSamples(const std::vector<const Bitmap*>& images) {
  constexpr int64_t kMaxSample = 65536, kMaxSamples = 4 * kMaxSample;
  std::vector<const Bitmap*> sources;
  for (const Bitmap* image : images)
    if (image && !image->Empty()) sources.push_back(image);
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
  return samples;
}

std::vector<const Bitmap*> PointersTo(const std::vector<Bitmap>& bitmaps) {
  std::vector<const Bitmap*> out;
  for (const Bitmap& b : bitmaps) out.push_back(&b);
  return out;
}

// The tuning on samples already made; error gets the samples' dithered error with the
// returned palette.
Palette TuneOnSamples(const std::vector<const Bitmap*>& sampled, const Palette& palette,
                      std::optional<PaletteSearch>& search, Diffusion diffusion, uint64_t& error) {
  PaletteSearch before(palette);
  const DitherTally seen = TallyFloydSteinberg(sampled, palette, before, diffusion);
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
  const uint64_t tunedError = TallyFloydSteinberg(sampled, tuned, after, diffusion).Error;
  if (tunedError < seen.Error) {
    search.emplace(std::move(after));
    error = tunedError;
    return tuned;
  }
  search.emplace(std::move(before));
  error = seen.Error;
  return palette;
}

}  // namespace

Palette OptimisedPalette(const std::vector<const Bitmap*>& images, int maxColors, bool refine,
                         std::optional<PaletteSearch>& search, Diffusion diffusion) {
  search.reset();
  if (!refine) return OctreePalette(images, maxColors);
  // Passes from the octree's palette end 0.3 to 0.5 dB short of where they end from the
  // variance splits on smooth pictures, so those are the start; the octree's own palette is
  // the yardstick the result must not fall behind. All three read every pixel once, so they
  // read side by side.
  std::future<Palette> start =
      std::async(std::launch::async, [&] { return VarianceSplitPalette(images, maxColors); });
  std::future<Palette> octree =
      std::async(std::launch::async, [&] { return OctreePalette(images, maxColors); });
  // Exact colours where there are few enough: flat-shaded art then keeps its flat colours
  // exactly (an entry a level off dithers every pixel of the area); photographs, of hundreds
  // of thousands, in cells.
  std::vector<ColourCount> colours = DistinctColours(images, kMaxExactColours);
  if (colours.empty()) colours = CountColours(images);
  Palette splits = start.get();
  Palette plain = octree.get();
  // Few colours: the octree holds every one exactly.
  if (colours.size() <= static_cast<size_t>(maxColors)) return plain;
  // The splits stop where no box can be cut at their 32 levels per channel, leaving entries
  // unused on flat-shaded art of a few thousand colours: those go to the colours served
  // worst, before the passes and again after them (passes may leave an entry that no colour
  // is nearest to). After the tuning, passes beyond 8 gained at most 0.02 dB.
  Palette refined = RefinePalette(colours, FillUnusedEntries(colours, splits), 8);
  // Flat-shaded art of a few thousand colours: a palette grown entry by entry from the mean,
  // each new one at the colour served worst so far, keeps far more of the flat colours
  // exactly (2 to 3 dB on resampled skins); on smooth pictures the splits start better. The
  // passes' own measure chooses.
  if (colours.size() <= kMaxSeededColours) {
    uint64_t sum[3] = {0, 0, 0}, pixels = 0;
    for (const ColourCount& c : colours) {
      sum[0] += (c.Rgb >> 16) * uint64_t{c.Count};
      sum[1] += ((c.Rgb >> 8) & 0xFF) * uint64_t{c.Count};
      sum[2] += (c.Rgb & 0xFF) * uint64_t{c.Count};
      pixels += c.Count;
    }
    auto mean = [pixels](uint64_t v) { return static_cast<uint8_t>((v + pixels / 2) / pixels); };
    const Palette grown(static_cast<size_t>(maxColors),
                        Rgb{mean(sum[0]), mean(sum[1]), mean(sum[2])});
    Palette seeded = RefinePalette(colours, FillUnusedEntries(colours, grown), 8);
    if (MappingError(colours, seeded) < MappingError(colours, refined)) refined = std::move(seeded);
  }
  if (Palette filled = FillUnusedEntries(colours, refined); filled != refined)
    refined = RefinePalette(colours, filled, 4);
  const std::vector<Bitmap> samples = DitherSamples(images);
  const std::vector<const Bitmap*> sampled = PointersTo(samples);
  if (sampled.empty()) return refined;
  uint64_t refinedError = 0;
  Palette tuned = TuneOnSamples(sampled, refined, search, diffusion, refinedError);
  PaletteSearch plainSearch(plain);
  if (TallyFloydSteinberg(sampled, plain, plainSearch, diffusion).Error < refinedError) {
    search.emplace(std::move(plainSearch));
    return plain;
  }
  return tuned;
}

Palette TuneForDithering(const std::vector<const Bitmap*>& images, const Palette& palette,
                         Diffusion diffusion) {
  std::optional<PaletteSearch> unused;
  return TuneForDithering(images, palette, unused, diffusion);
}

Palette TuneForDithering(const std::vector<const Bitmap*>& images, const Palette& palette,
                         std::optional<PaletteSearch>& search, Diffusion diffusion) {
  search.reset();
  const std::vector<Bitmap> samples = DitherSamples(images);
  if (samples.empty() || palette.empty()) return palette;
  uint64_t error = 0;
  return TuneOnSamples(PointersTo(samples), palette, search, diffusion, error);
}

}  // namespace korvane
