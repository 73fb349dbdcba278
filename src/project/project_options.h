// The settings of the "Project Options" page; all but the last two are stored in the project.
#pragma once

#include <string>

namespace korvane {

enum class PaletteMode : int { OnePerTexture = 0, OnePerSkin = 1, OneForAll = 2 };

struct ProjectOptions {
  bool OnlyFirstMipMap = false;  // "Create just one mipmap"
  PaletteMode ReducePalettes = PaletteMode::OnePerTexture;
  bool ClientOptional = false;  // "Package is optional to clients (unknown effect)"
  bool ReducedInt = false;      // "Make a reduced INT file"
  int Brightness = 50;          // 0..100, 50 leaves images unchanged
  int Saturation = 50;
  // Beyond the original program; off for every project that does not store them, so such a
  // project compiles exactly as before.
  bool HighResTextures = false;  // "High-resolution textures": compressed chain from larger sources
  bool RefinePalettes = false;   // "Refine palettes": k-means passes after the octree
  std::string UmodProductName;
  std::string UmodUrl;
  std::string UmodDeveloper;
  std::string UmodVersion;
  std::string UmodBitmap;
  std::string UmodReadme;
  // Not stored: a new project sets them, a load leaves them.
  bool ServerSupport = true;  // "Add Server support"
  bool NoDownload = false;    // "Do not allow download from server"
};

}  // namespace korvane
