// Colour reduction: the octree quantizer (8 bits per channel, no reserved colours) and
// Floyd-Steinberg error diffusion against a given palette.
#pragma once

#include <vector>

#include "image/bitmap.h"

namespace korvane {

// An optimised palette of at most maxColors (255 or 256; up to 256) over every pixel of the
// images, padded with black to maxColors entries. Throws ImageError("Invalid bitmap list")
// for an empty list.
Palette OctreePalette(const std::vector<const Bitmap*>& images, int maxColors);
Palette OctreePalette(const Bitmap& image, int maxColors);

// The image (any format; converted to 24 bits first) reduced to an 8-bit bitmap over
// palette with Floyd-Steinberg error diffusion. The result's palette is palette (padded with
// black to 256 entries).
Bitmap ReduceFloydSteinberg(const Bitmap& image, const Palette& palette);

}  // namespace korvane
