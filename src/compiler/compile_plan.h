// A compile in two steps: the plan (every name, palette and level chain of the package, as
// data, with only references to where the pixels come from) and the write, which makes each
// texture's levels just before its object goes out and lets them go right after. What the
// compile holds at once is then the plan, the palette group being made and the batch of
// textures being written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compile_project.h"
#include "image/bitmap.h"

namespace korvane {

class TModeloPart;

// Where a texture's corrected picture comes from: the project's own, or its file, read again
// for its section and corrected when a step needs it (the project then holds no pictures).
struct PictureSource {
  std::shared_ptr<const Bitmap> Held;
  std::string File;
  const TModeloPart* Section = nullptr;
  const ProjectOptions* Options = nullptr;  // the corrections a file's picture gets

  std::shared_ptr<const Bitmap> Get() const;
  // Two sources of one key give the same picture.
  bool operator<(const PictureSource& other) const;
};

struct PlannedTexture {
  std::string Name;
  int32_t GroupRef = 0;     // the skin's group export
  size_t PaletteIndex = 0;  // into CompilePlan::Palettes
  const TModeloPart* Section = nullptr;
  PictureSource Picture;
  int64_t PicturePixels = 0;  // the corrected picture's, for how many are made at once
  bool HighRes = false;       // kept whole: a compressed chain beside the palettized levels
  bool OneLevel = false;
  // What the INT line's making noted, said after the texture's own size note.
  std::vector<std::string> Notes;
};

struct PlannedPalette {
  std::string Name;
  int32_t Ref = 0;  // its own export reference
  int32_t GroupRef = 0;
  Palette Colours;
};

// The objects in the order they are written; Index is into the plan's skins, palettes or
// textures.
struct PlannedObject {
  enum class Kind { Group, PaletteObject, Texture };
  Kind What = Kind::Group;
  size_t Index = 0;
};

struct CompilePlan {
  std::string PackageName;
  CompiledFiles Files;  // the paths; Notes: the checks' notes, before any texture's
  std::vector<std::string> Skins;
  std::vector<PlannedPalette> Palettes;
  std::vector<PlannedTexture> Textures;
  std::vector<PlannedObject> Objects;
  uint32_t PackageFlags = 0;
  Guid PackageGuid{};
  std::array<uint32_t, 2> InternalTime{};
  bool OnlyFirstMipMap = false;
  std::string Int;
};

// Checks the names and the project (the notes and questions of CheckBeforeCompiling) and
// lays out what the package holds. Throws, naming the cause, for what cannot be compiled.
CompilePlan PlanPackage(const CompileRequest& request);

// The package laid out from the plan: each texture's levels are made (a batch at a time on
// every core), placed and released. The notes gain each texture's size note.
PackageBuild WritePlan(const CompilePlan& plan, const CompileRequest& request);

}  // namespace korvane
