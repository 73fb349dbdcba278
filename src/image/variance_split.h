// Wu's colour quantizer: the colour cube, binned 32 levels per channel with the count, sums and
// sum of squares of every cell, is split greedily, always cutting the box whose variance is
// largest at the plane that leaves the least variance on both sides. A better start for the
// refinement passes than the octree, whose fixed cell boundaries band smooth gradients.
#pragma once

#include <vector>

#include "image/bitmap.h"

namespace korvane {

// At most maxColors (1..256) entries, each the mean of its box's pixels, padded with black to
// maxColors. Throws ImageError("Invalid bitmap list") for an empty list or a null entry.
Palette VarianceSplitPalette(const std::vector<const Bitmap*>& images, int maxColors);

}  // namespace korvane
