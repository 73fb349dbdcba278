// The palettes every texture is reduced against, in the project's three palette modes, and
// each texture's picture with the project's corrections: project state the preview shows
// and the compile writes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "image/bitmap.h"
#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class Workspace;
struct TObjetoTextura;

// The texture's picture with the project's corrections, reduced to its own palette again
// when it is a paletted one. Reads only the picture: safe on any thread for a picture no one
// changes meanwhile.
std::shared_ptr<const Bitmap> ProcessedPicture(const Bitmap& image, const ProjectOptions& options);

// The textures that share one palette, as the project's palette mode groups them.
struct PaletteGroupPlan {
  std::vector<TObjetoTextura*> Members;
  // A paletted (8-bit) texture's group of its own: its palette is its own colours.
  bool Paletted = false;
};
// Every group, in tree order (the order numbers PaletteGroup); a texture with neither a
// picture nor a processed one is in none.
std::vector<PaletteGroupPlan> PlanPaletteGroups(const ArbolTexturas& tree,
                                                const ProjectOptions& options);
// The same from what is known of each texture's picture without holding it: nothing for a
// texture without one, else whether it is paletted.
using PalettedPicture = std::function<std::optional<bool>(const TObjetoTextura&)>;
std::vector<PaletteGroupPlan> PlanPaletteGroups(const ArbolTexturas& tree,
                                                const ProjectOptions& options,
                                                const PalettedPicture& paletted);
// A group's palette of 256 entries from its members' processed pictures. Thread-safe.
Palette GroupPalette(const std::vector<const Bitmap*>& processed, bool paletted, bool refine);

// Rebuilds every texture's Processed image, Palette and PaletteGroup. Shows "Generating
// palettes..." and lets events run once per node; the caller holds the busy lock.
// Paletted (8-bit) textures always keep a palette of their own with their transparent colour
// at index 0, also in the shared modes; a skin without textures gets no palette.
void GeneratePalettes(ArbolTexturas& tree, const ProjectOptions& options, Dialogs& dialogs);

// GeneratePalettes over the workspace's project under its busy lock: what every edit, load,
// refresh and option change runs.
void RegeneratePalettes(Workspace& ws, Dialogs& dialogs);

}  // namespace korvane
