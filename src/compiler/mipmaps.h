// The mip chain of a texture: each level reduced against the texture's palette.
#pragma once

#include <vector>

#include "image/bitmap.h"

namespace korvane {

// 8-bit levels, largest first, each reduced against palette with error diffusion; level k is
// (width >> k) x (height >> k). In a masked section only the pixels at index 0 of a paletted
// image get index 0 (the game's transparent one); all others are reduced against 1-255.
std::vector<Bitmap> MakeMipmaps(const Bitmap& image, const Palette& palette, int levels,
                                bool masked = false);
// 1 when one mipmap is asked for; else trunc(log2(min(width, height))) + 1.
int MipLevelCount(int width, int height, bool justOne);

}  // namespace korvane
