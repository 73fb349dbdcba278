// What a compile's plan knows of each texture's picture, and the palettes the pictures are
// reduced against: taken from the pictures the project holds, or, for a project that holds
// none (the command line's), read from the files: each picture is read, measured and let go,
// and a palette group's pictures are held only while its palette is made.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
struct ProjectOptions;
struct TObjetoTextura;

struct KnownPicture {
  int Width = 0, Height = 0;  // the corrected picture's, which are the file's
  bool Paletted = false;      // an 8-bit picture in a masked section
};

struct ProjectPictures {
  std::map<const TObjetoTextura*, KnownPicture> Pictures;  // the textures that have one
  std::map<const TObjetoTextura*, size_t> PaletteOf;       // into Palettes
  std::vector<Palette> Palettes;

  std::optional<std::pair<int, int>> SizeOf(const TObjetoTextura& t) const;
};

// From the project's own corrected pictures and palettes (the window's project).
ProjectPictures HeldPictures(const ArbolTexturas& tree);

// Every texture whose file was read at the load, read again (on every core) and measured;
// a file that cannot be read now is left out, as a texture without a picture.
ProjectPictures MeasurePictures(const ArbolTexturas& tree);
// The palettes, made as GeneratePalettes makes them, each group's pictures read again and
// corrected: the groups side by side on every core, as many at once as a bound on their
// pictures allows.
void MakePalettes(const ArbolTexturas& tree, const ProjectOptions& options, Dialogs& dialogs,
                  ProjectPictures& pictures);

}  // namespace korvane
