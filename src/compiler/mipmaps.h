// The mip chain of a texture: each level reduced against the texture's palette.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

class PaletteSearch;

// One level reduced against palette with error diffusion. Masked: the texels that holes
// marks (1, one byte a texel; empty for none) get index 0, the game's transparent one, and
// every other is reduced against entries 1-255; the holes first take the colour of what shows
// beside them, so the masking colour's error never spreads into the texels around them.
// search, when given, is one for MipLevelEntries(palette, masked), shared by the levels of a
// chain (and by no other thread meanwhile) so that each level uses the cells the others built.
Bitmap ReduceMipLevel(const Bitmap& colour, const std::vector<uint8_t>& holes,
                      const Palette& palette, bool masked, const PaletteSearch* search = nullptr);
// The entries a level is reduced against: palette padded to 256, without entry 0 when masked.
Palette MipLevelEntries(const Palette& palette, bool masked);

// 8-bit levels, largest first, each reduced against palette with error diffusion; level k is
// (width >> k) x (height >> k), stretched from the level above. In a masked section the holes
// are the pixels at index 0 of a paletted image, or those holes gives (at image's size) for a
// picture that was resampled with its mask.
std::vector<Bitmap> MakeMipmaps(const Bitmap& image, const Palette& palette, int levels,
                                bool masked = false, const std::vector<uint8_t>* holes = nullptr);
// 1 when one mipmap is asked for; else trunc(log2(min(width, height))) + 1.
int MipLevelCount(int width, int height, bool justOne);

}  // namespace korvane
