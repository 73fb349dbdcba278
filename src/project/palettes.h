// The palettes every texture is reduced against, in the project's three palette modes, and
// each texture's picture with the project's corrections: project state the preview shows
// and the compile writes.
#pragma once

#include "image/bitmap.h"
#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class Workspace;

// Rebuilds every texture's Processed image, Palette and PaletteGroup. Shows "Generating
// palettes..." and lets events run once per node; the caller holds the busy lock.
// Paletted (8-bit) textures always keep a palette of their own with their transparent colour
// at index 0, also in the shared modes; a skin without textures gets no palette.
void GeneratePalettes(ArbolTexturas& tree, const ProjectOptions& options, Dialogs& dialogs);

// GeneratePalettes over the workspace's project under its busy lock: what every edit, load,
// refresh and option change runs.
void RegeneratePalettes(Workspace& ws, Dialogs& dialogs);

}  // namespace korvane
