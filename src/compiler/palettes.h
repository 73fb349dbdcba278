// Post-processing (brightness, saturation) and the palettes every texture is reduced
// against, in the project's three palette modes, plus the mip chain of a texture.
#pragma once

#include <vector>

#include "image/bitmap.h"
#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class Workspace;

// 0 for 50; else min(255, max(0, trunc(|p - 50| * 255 / 50))).
int AdjustAmount(int setting);
// 24-bit image in place: towards white above 50, black below.
void AdjustBrightness(Bitmap& image, int setting);
// 24-bit image in place: towards grey (no saturation) below 50, full saturation above.
void AdjustSaturation(Bitmap& image, int setting);

// Rebuilds every texture's Processed image, Palette and PaletteGroup. Shows "Generating
// palettes..." and lets events run once per node; the caller holds the busy lock.
// Paletted (8-bit) textures always keep a palette of their own with their transparent colour
// at index 0, also in the shared modes; a skin without textures gets no palette.
void GeneratePalettes(ArbolTexturas& tree, const ProjectOptions& options, Dialogs& dialogs);

// GeneratePalettes over the workspace's project under its busy lock: what every edit, load,
// refresh and option change runs.
void RegeneratePalettes(Workspace& ws, Dialogs& dialogs);

// 8-bit levels, largest first, each reduced against palette with error diffusion; level k is
// (width >> k) x (height >> k). In a masked section only the pixels at index 0 of a paletted
// image get index 0 (the game's transparent one); all others are reduced against 1-255.
std::vector<Bitmap> MakeMipmaps(const Bitmap& image, const Palette& palette, int levels, bool masked = false);
// 1 when one mipmap is asked for; else trunc(log2(min(width, height))) + 1.
int MipLevelCount(int width, int height, bool justOne);

}  // namespace korvane
