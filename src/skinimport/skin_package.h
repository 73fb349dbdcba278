// A compiled skin read back: the package's textures as pictures, and the INT file's lines.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "skinimport/int_objects.h"

namespace korvane {

// Every failure of opening a skin package, with its message for the user.
class SkinImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PackageTexture {
  std::string Name;   // the object name
  std::string Group;  // the group path inside the package; empty at top level
  // The largest level of the compressed chain when the texture has one, else the first
  // level: 8-bit with its palette for a palettized level, else 24-bit.
  Bitmap Picture;
  bool FromCompressedChain = false;
  int32_t PaletteRef = 0;  // the palette export the texture uses; 0 for none
  int32_t MipCount = 0;
};

struct SkinPackage {
  std::string Utx, Int;
  std::string Name;  // the package's name: its file name without folder and extension
  uint32_t PackageFlags = 0;
  std::vector<PackageTexture> Textures;   // in export order
  std::vector<std::string> PaletteNames;  // by export index (empty for other exports)
  std::vector<IntObject> IntTextures;
};

// The INT file of a package: "<name>.int" beside it, else in the "System" folder beside the
// package's folder (the game's layout), else in the System folder of gameFolder (the
// configured game; none when empty), found ignoring case; empty when there is none.
std::string FindIntFile(const std::string& utx, const std::string& gameFolder = {});

// Reads the package and the INT file. Throws SkinImportError when the package cannot be
// read, holds no Texture, or holds one whose pixels cannot be decoded (all such listed).
SkinPackage ReadSkinPackage(const std::string& utx, const std::string& intFile);
// The same for a package held in memory (read from an archive): shown names the package and
// the INT file in messages, fileName is the package's own file name, intTextures the INT
// file's lines already read.
SkinPackage ReadSkinPackageBytes(const std::string& shownUtx, const std::string& fileName,
                                 std::vector<uint8_t> bytes, const std::string& shownInt,
                                 std::vector<IntObject> intTextures);

}  // namespace korvane
