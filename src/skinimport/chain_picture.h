// The project picture of a masked texture's compressed chain. A masked texture is held as an
// 8-bit picture (index 0 the holes), so the many colours of the decoded chain must come down
// to a palette; made so that compiling the picture and opening the package again gives the
// very same picture, the round trip comes to rest after the first.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

// decoded: the chain's largest level (24-bit); alpha: its alpha, one value a pixel (a hole
// below half); palette: the texture's own 256 entries, entry 0 the masking colour. Each pixel
// that shows takes the nearest of the palette's other colours, and the picture is then
// compiled and decoded again, its pixels mapped anew, until that changes nothing (a few
// rounds at most): the picture compresses to blocks that decode back to it.
Bitmap MaskedChainPicture(const Bitmap& decoded, const std::vector<uint8_t>& alpha,
                          const Palette& palette);

}  // namespace korvane
