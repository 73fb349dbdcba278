// Palette refinement: a few weighted k-means (Lloyd) passes that move an octree palette's
// entries to the means of the colours nearest to them, so smooth gradients lose the banding
// the octree's fixed cell boundaries leave.
#pragma once

#include <optional>
#include <vector>

#include "image/bitmap.h"
#include "image/palette_search.h"
#include "image/quantize.h"

namespace korvane {

// The colours of the images (any format) gathered in cells of 4 levels per channel: each
// non-empty cell's rounded mean colour and pixel count, cells in ascending order of their
// red, green, blue bits. The passes then cost the same for a picture of a million colours
// as for one of a few thousand, for a loss too small to see.
struct ColourCount {
  uint32_t Rgb;
  uint32_t Count;
};
std::vector<ColourCount> CountColours(const std::vector<const Bitmap*>& images);
// Every distinct colour of the images with its pixel count, in ascending order of red, green,
// blue; empty when there are more than limit (the caller then counts in cells).
std::vector<ColourCount> DistinctColours(const std::vector<const Bitmap*>& images, size_t limit);
// Where a picture has more colours than entries, 64K is the most counted exactly: flat-shaded
// art and its resampled edges stay well below, photographs go far beyond.
inline constexpr size_t kMaxExactColours = 65536;
// Up to this many colours a palette is also grown from the mean (see OptimisedPalette), at a
// cost of a few milliseconds.
inline constexpr size_t kMaxSeededColours = 16384;

// The palette with every entry that no colour is nearest to (black padding, duplicates) moved,
// one by one, to the colour that costs most where it is (count times squared distance to its
// nearest entry); entries stay where they are once every colour is exact.
Palette FillUnusedEntries(const std::vector<ColourCount>& colours, const Palette& palette);

// Passes over the colours: each colour goes to its exact nearest entry (squared RGB
// distance, lowest index on ties); each entry that received colours moves to their
// count-weighted mean, rounded. Stops when the total squared error falls by less than one
// part in a thousand, or after maxPasses; the palette with the lowest error is returned.
// Entries that no colour reaches are kept as they were; the entry count never changes.
Palette RefinePalette(const std::vector<ColourCount>& colours, const Palette& start,
                      int maxPasses = 12);

// The octree palette of maxColors entries; refined, the variance-split palette (see
// variance_split.h) with its unused entries filled, or for pictures of at most
// kMaxSeededColours the palette grown from their mean colour by FillUnusedEntries where the
// passes leave that one closer, after the passes and TuneForDithering,
// except for images of no more colours than entries, which keep the octree's exact colours;
// and the octree's palette instead wherever that dithers the samples (with diffusion, as the
// result will be) with less error. What every palette of the compiler, the preview and
// `image reduce` comes from.
Palette OptimisedPalette(const std::vector<const Bitmap*>& images, int maxColors, bool refine,
                         Diffusion diffusion = Diffusion::Full);
// The same; when the making dithered samples, search gets the search for the returned palette
// it used, its cells built, for ReduceFloydSteinberg to start from (else it is left empty).
Palette OptimisedPalette(const std::vector<const Bitmap*>& images, int maxColors, bool refine,
                         std::optional<PaletteSearch>& search,
                         Diffusion diffusion = Diffusion::Full);

// The palette moved for Floyd-Steinberg error diffusion: the images are reduced at a small
// size, each entry moves a quarter of the way towards the mean of the colours (pixel plus
// received error) that chose it, and the moved palette is kept only if it reduces the samples
// with less squared error. The passes minimise the error of plain mapping; on smooth pictures
// where the samples show a gain, it is 0.1 to 0.6 dB once dithered, while flat art, where the
// step would lose, keeps its palette.
Palette TuneForDithering(const std::vector<const Bitmap*>& images, const Palette& palette,
                         Diffusion diffusion = Diffusion::Full);
// The same; search gets the search for the returned palette, when samples were dithered.
Palette TuneForDithering(const std::vector<const Bitmap*>& images, const Palette& palette,
                         std::optional<PaletteSearch>& search,
                         Diffusion diffusion = Diffusion::Full);

}  // namespace korvane
