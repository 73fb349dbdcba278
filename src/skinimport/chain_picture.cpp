#include "skinimport/chain_picture.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "compiler/compressed_chain.h"
#include "image/block_exact_fit.h"
#include "project/palettes.h"
#include "project/project_options.h"
#include "unrealpackage/ut_texture_decode.h"

namespace korvane {

namespace {

// Whole compiles of the picture, and rounds of settling the blocks that change between them.
constexpr int kMostPasses = 3;
constexpr int kMostRounds = 12;

uint32_t Packed(Rgb c) {
  return static_cast<uint32_t>(c.R) << 16 | static_cast<uint32_t>(c.G) << 8 | c.B;
}

// The palette's entries after the first that differ from it, once each, in the order of their
// values: what a pixel that shows may take, whatever order the palette has.
std::vector<Rgb> ShowingColours(const Palette& palette) {
  std::vector<Rgb> out;
  const Rgb masking = palette.empty() ? Rgb{} : palette[0];
  for (size_t i = 1; i < palette.size(); ++i)
    if (palette[i] != masking) out.push_back(palette[i]);
  std::sort(out.begin(), out.end(), [](Rgb a, Rgb b) { return Packed(a) < Packed(b); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

int Distance(Rgb a, Rgb b) {
  const int dr = a.R - b.R, dg = a.G - b.G, db = a.B - b.B;
  return dr * dr + dg * dg + db * db;
}

// The nearest of colours to c (squared distance; the first on ties).
Rgb NearestColour(Rgb c, const std::vector<Rgb>& colours) {
  int best = -1;
  Rgb out = c;
  for (const Rgb& k : colours)
    if (best < 0 || Distance(c, k) < best) best = Distance(c, k), out = k;
  return out;
}

// The colours of picture's pixels that show, each the nearest of colours (squared distance;
// ties to the lower value); holes keep theirs.
Bitmap Nearest(const Bitmap& picture, const std::vector<bool>& holes,
               const std::vector<Rgb>& colours) {
  Bitmap out = picture.ConvertedTo24();
  std::unordered_map<uint32_t, Rgb> nearest;
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      if (holes[static_cast<size_t>(y) * static_cast<size_t>(out.Width()) + x]) continue;
      const Rgb c = out.Pixel(x, y);
      auto [it, added] = nearest.try_emplace(Packed(c), c);
      if (added) it->second = NearestColour(c, colours);
      out.SetPixel(x, y, it->second);
    }
  return out;
}

// The 8-bit picture of colour (at most 255 colours where it shows): index 0, the masking
// colour, at the holes, the colours that show after it in the order of their values.
Bitmap Paletted(const Bitmap& colour, const std::vector<bool>& holes, Rgb masking) {
  const int w = colour.Width();
  std::vector<uint32_t> used;
  for (int y = 0; y < colour.Height(); ++y)
    for (int x = 0; x < w; ++x)
      if (!holes[static_cast<size_t>(y) * static_cast<size_t>(w) + x])
        used.push_back(Packed(colour.Pixel(x, y)));
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  used.resize(std::min<size_t>(used.size(), 255));
  Bitmap out(w, colour.Height(), PixelFormat::Bits8);
  Palette& entries = out.Colors();
  entries.assign(256, Rgb{});
  entries[0] = masking;
  for (size_t i = 0; i < used.size(); ++i)
    entries[i + 1] = Rgb{static_cast<uint8_t>(used[i] >> 16), static_cast<uint8_t>(used[i] >> 8),
                         static_cast<uint8_t>(used[i])};
  for (int y = 0; y < colour.Height(); ++y)
    for (int x = 0; x < w; ++x) {
      if (holes[static_cast<size_t>(y) * static_cast<size_t>(w) + x]) {
        out.SetIndex(x, y, 0);
        continue;
      }
      const auto at = std::lower_bound(used.begin(), used.end(), Packed(colour.Pixel(x, y)));
      out.SetIndex(x, y, static_cast<uint8_t>(1 + std::min<ptrdiff_t>(at - used.begin(), 254)));
    }
  return out;
}

// Whether a block of colour c alone decodes to exactly c.
bool FlatComesBack(Rgb c, BlockFormat format) {
  uint8_t block[64], fitted[8];
  for (int p = 0; p < 16; ++p)
    block[4 * p] = c.R, block[4 * p + 1] = c.G, block[4 * p + 2] = c.B, block[4 * p + 3] = 255;
  return FitColourBlockExactly(block, format == BlockFormat::Dxt5, fitted);
}

// The block's pixels that show all take one colour: of those allowed that a flat block gives
// back exactly, the nearest to the mean of what the chain showed there.
template <typename Shows>
void Flatten(Bitmap& colour, const Bitmap& decoded, Shows shows, int x0, int y0, int x1, int y1,
             const std::vector<Rgb>& allowed, BlockFormat format) {
  int sum[3] = {0, 0, 0}, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (shows(x, y)) {
        const Rgb d = decoded.Pixel(x, y);
        sum[0] += d.R, sum[1] += d.G, sum[2] += d.B, ++n;
      }
  if (n == 0) return;
  const Rgb mean{static_cast<uint8_t>((sum[0] + n / 2) / n),
                 static_cast<uint8_t>((sum[1] + n / 2) / n),
                 static_cast<uint8_t>((sum[2] + n / 2) / n)};
  int best = -1;
  Rgb flat = mean;
  for (const Rgb& k : allowed)
    if ((best < 0 || Distance(mean, k) < best) && FlatComesBack(k, format))
      best = Distance(mean, k), flat = k;
  if (best < 0) return;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (shows(x, y)) colour.SetPixel(x, y, flat);
}

// Calls visit(x0, y0, x1, y1) for each 4x4 block, as the compressor divides the picture.
template <typename Visit>
void ForEachBlock(const Bitmap& picture, Visit visit) {
  for (int by = 0; by < picture.Height(); by += 4)
    for (int bx = 0; bx < picture.Width(); bx += 4)
      visit(bx, by, std::min(bx + 4, picture.Width()), std::min(by + 4, picture.Height()));
}

// Rounds in which a block that changes is taken as the compiler gives it back; after them, it
// shows one colour alone (of those a flat block gives back exactly, the nearest to the mean of
// what the chain showed there).
constexpr int kRoundsTakingBlocks = 8;

}  // namespace

Bitmap MaskedChainPicture(const Bitmap& decoded, const std::vector<uint8_t>& alpha,
                          const Palette& palette) {
  const int w = decoded.Width();
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(decoded.Height());
  std::vector<bool> holes(pixels, false);
  bool any = false;
  for (size_t i = 0; i < pixels && i < alpha.size(); ++i)
    if (alpha[i] < kHoleAlphaBelow) holes[i] = any = true;
  const std::vector<Rgb> colours = ShowingColours(palette);
  if (!any || alpha.size() != pixels || colours.empty()) return PictureWithHoles(decoded, alpha);
  const Rgb masking = palette[0];
  auto shows = [&](int x, int y) { return !holes[static_cast<size_t>(y) * w + x]; };
  Bitmap colour = Nearest(decoded, holes, colours);
  std::unordered_map<uint32_t, Rgb> nearest;
  auto nearestOf = [&](Rgb c, const std::vector<Rgb>& allowed) {
    auto [it, added] = nearest.try_emplace(Packed(c), c);
    if (added) it->second = NearestColour(c, allowed);
    return it->second;
  };
  // Blocks are compressed each on its own: once the whole picture has been compiled, the
  // blocks that change are settled one by one, and the whole compiled again to be sure.
  const bool whole = w % 4 == 0 && decoded.Height() % 4 == 0;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    // What the compiler makes of the picture (its palette, its chain's largest level), mapped
    // as the next opening maps it.
    const auto processed = ProcessedPicture(Paletted(colour, holes, masking), ProjectOptions{});
    const CompressedChain chain = BuildCompressedChains({{processed.get(), true, true}})[0];
    if (chain.Levels.empty()) break;
    const CompressedLevel& top = chain.Levels[0];
    const BlockFormat format =
        chain.Format == kCompFormatAlpha ? BlockFormat::Dxt5 : BlockFormat::Dxt1;
    const std::vector<Rgb> allowed = ShowingColours(processed->Colors());
    nearest.clear();
    Bitmap next = Nearest(ToBitmap(DecompressBlocks(top.Data, top.Width, top.Height, format)),
                          holes, allowed);
    std::vector<std::array<int, 4>> unsettled;
    ForEachBlock(colour, [&](int x0, int y0, int x1, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (shows(x, y) && colour.Pixel(x, y) != next.Pixel(x, y)) {
            unsettled.push_back({x0, y0, x1, y1});
            return;
          }
    });
    if (unsettled.empty()) break;
    for (int round = 0; round < kMostRounds && !unsettled.empty(); ++round) {
      std::vector<std::array<int, 4>> still;
      for (const auto& [x0, y0, x1, y1] : unsettled) {
        if (round < kRoundsTakingBlocks) {
          for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
              if (shows(x, y)) colour.SetPixel(x, y, next.Pixel(x, y));
        } else {
          Flatten(colour, decoded, shows, x0, y0, x1, y1, allowed, format);
        }
        if (!whole) continue;
        // The block as the compiler compresses it: its holes take the mean of what shows.
        RgbaPicture block{4, 4, std::vector<uint8_t>(64)};
        int sum[3] = {0, 0, 0}, n = 0;
        for (int i = 0; i < 16; ++i) {
          const int x = x0 + i % 4, y = y0 + i / 4;
          if (!shows(x, y)) continue;
          const Rgb c = colour.Pixel(x, y);
          sum[0] += c.R, sum[1] += c.G, sum[2] += c.B, ++n;
          block.Pixels[4 * i] = c.R, block.Pixels[4 * i + 1] = c.G, block.Pixels[4 * i + 2] = c.B;
          block.Pixels[4 * i + 3] = 255;
        }
        for (int i = 0; i < 16; ++i)
          if (!shows(x0 + i % 4, y0 + i / 4))
            for (int ch = 0; ch < 3; ++ch)
              block.Pixels[4 * i + ch] = static_cast<uint8_t>((sum[ch] + n / 2) / n);
        const RgbaPicture back = DecompressBlocks(CompressBlocks(block, format), 4, 4, format);
        bool same = true;
        for (int i = 0; i < 16; ++i) {
          const int x = x0 + i % 4, y = y0 + i / 4;
          if (!shows(x, y)) continue;
          const Rgb got = nearestOf(
              Rgb{back.Pixels[4 * i], back.Pixels[4 * i + 1], back.Pixels[4 * i + 2]}, allowed);
          next.SetPixel(x, y, got);
          same = same && got == colour.Pixel(x, y);
        }
        if (!same) still.push_back({x0, y0, x1, y1});
      }
      if (!whole) break;
      unsettled = std::move(still);
    }
  }
  return Paletted(colour, holes, masking);
}

}  // namespace korvane
