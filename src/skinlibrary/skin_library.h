// The skin library: every skin the game folder offers, read as the game's player setup reads
// it (the INT files' texture lines, the packages they name), and the skins inside downloaded
// archives, read without installing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skinlibrary/library_skin.h"

namespace korvane {

class ModelCatalogue;
class TUTPackage;

struct SkinLibrary {
  std::vector<LibrarySkin> Skins;
  // What could not be read (INT files, archives, refused archive entries), one line each.
  std::vector<std::string> Notes;
};

// Every "System/*.int" (and "SystemLocalized" with its language folders), the packages they
// name found as the game finds them ("System/*.u" first, then "Textures/*.utx"; names ignoring
// case), and the skin packages of "Textures" no INT line names. A missing folder gives an
// empty library with a note.
SkinLibrary ReadGameSkins(const std::string& gameFolder, const ModelCatalogue& catalogue);

// The skins of each archive's INT and package files.
SkinLibrary ReadArchiveSkins(const std::vector<std::string>& archives,
                             const ModelCatalogue& catalogue);

// The Texture exports of an opened package: "Name", or "Group.Name" inside a group.
std::vector<std::string> PackageTextureNames(const TUTPackage& package);

}  // namespace korvane
