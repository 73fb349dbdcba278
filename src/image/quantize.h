// Colour reduction: the octree quantizer (8 bits per channel, no reserved colours) and
// Floyd-Steinberg error diffusion against a given palette.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

class PaletteSearch;

// An optimised palette of at most maxColors (255 or 256; up to 256) over every pixel of the
// images, padded with black to maxColors entries. Throws ImageError("Invalid bitmap list")
// for an empty list (or a null entry), ImageError for maxColors outside 1..256.
// Images with no more distinct colours than maxColors get exactly those colours. Entries come
// in octree order (red, green, blue bits from the top), each the rounded mean of its pixels.
Palette OctreePalette(const std::vector<const Bitmap*>& images, int maxColors);
Palette OctreePalette(const Bitmap& image, int maxColors);

// The image (any format; converted to 24 bits first) reduced to an 8-bit bitmap over
// palette with Floyd-Steinberg error diffusion. The result's palette is palette (padded with
// black to 256 entries).
// Every row runs left to right (no serpentine order); the error goes 7/16 to the right,
// 3/16, 5/16 and 1/16 to the row below; a pixel plus its received error is clamped to 0..255
// before the nearest entry (exact, lowest index on ties) is chosen. Throws ImageError for an
// empty palette; only the first 256 entries count.
// Large pictures are shared among up to maxThreads threads (0: the processors this process may
// use that are idle now, at most kMaxDitherThreads; see dither_schedule.h); the result is the
// same whatever the count. Callers that already run one job per core pass 1.
// 8: on a quiet machine a 1024x1024 picture dithers a sixth faster than on 4; more threads
// than a picture has 128K-pixel parts never start.
inline constexpr int kMaxDitherThreads = 8;
// How much of the error a pixel receives it takes. Full: all of it, the classic weights above;
// what the compiler and the preview use. EdgeAware: three quarters where the picture is smooth
// around the pixel, one quarter where a neighbour differs from it by more than 6 levels in a
// channel. The whole error makes noise around every colour the palette lacks, costing 1 to 3 dB
// against the picture, while gradients need only part of it to stay free of bands and next to
// edges the noise only adds error; what `image reduce` uses with refined palettes.
enum class Diffusion { Full, EdgeAware };
Bitmap ReduceFloydSteinberg(const Bitmap& image, const Palette& palette, int maxThreads = 1,
                            Diffusion diffusion = Diffusion::Full);
// The same with the caller's search for palette, whose cells may already be built (by the
// palette's own making, or by the levels above in a mip chain): the first thread uses it and
// builds further cells in it, the others start from copies. It must not be in use by another
// thread meanwhile. A search for another palette is ignored.
Bitmap ReduceFloydSteinberg(const Bitmap& image, const Palette& palette, int maxThreads,
                            const PaletteSearch& built, Diffusion diffusion = Diffusion::Full);

// What ReduceFloydSteinberg does to the images (on one thread, one search for all): per
// palette entry, the count of pixels that chose it and the sums of the red, green and blue
// they chose it for (pixel plus received error, clamped); and the total squared error of the
// results against the images.
struct DitherTally {
  struct Entry {
    uint64_t Count = 0, R = 0, G = 0, B = 0;
  };
  std::vector<Entry> Entries;  // one per palette entry (at most 256)
  uint64_t Error = 0;
};
DitherTally TallyFloydSteinberg(const std::vector<const Bitmap*>& images, const Palette& palette,
                                Diffusion diffusion = Diffusion::Full);
// The same with the caller's search for palette, whose cells stay built for later use.
DitherTally TallyFloydSteinberg(const std::vector<const Bitmap*>& images, const Palette& palette,
                                const PaletteSearch& search, Diffusion diffusion = Diffusion::Full);

}  // namespace korvane
