// Rescaling: the separable two-pass Lanczos3 filter (support 3.0) and the plain stretch.
#pragma once

#include "image/bitmap.h"

namespace korvane {

// Resamples source (any format) into a new 24-bit bitmap of width x height: each target
// pixel a normalised weighted sum of the source pixels within the kernel's support, the
// kernel widened by the size ratio when shrinking. Horizontal pass first, then vertical;
// target centre i maps to source position (i + 0.5) * source / target - 0.5; pixels beyond
// the edges are left out and the remaining weights renormalised; results rounded (ties to
// even) and clamped to 0..255. Throws ImageError for empty sizes and for a size whose
// intermediate image (width x source height) would exceed kMaxImagePixels.
Bitmap ResampleLanczos3(const Bitmap& source, int width, int height);

// Nearest-neighbour stretch: target (x, y) takes source (x*sw/tw, y*sh/th). Keeps the
// source's pixel format and palette. Throws ImageError for empty sizes.
Bitmap StretchNearest(const Bitmap& source, int width, int height);

}  // namespace korvane
