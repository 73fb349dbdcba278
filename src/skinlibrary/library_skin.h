// One skin the game can offer: the textures its INT lines and its package hold, read under the
// naming patterns of the model it belongs to, with its faces, its team textures and whatever
// the game would miss.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "skinimport/int_objects.h"

namespace korvane {

class ModelCatalogue;

struct LibraryFace {
  std::string Key;          // the face's identifier, lower case
  std::string Description;  // empty when no INT line gives one
};

// Where a package is: a file of the game folder, or a file inside an archive.
struct PackageLocation {
  std::string File;     // the package file, or the archive holding it; empty when none was found
  std::string Member;   // the package's name inside the archive; empty for a loose file
  std::string IntFile;  // the INT file naming it (the archive's member name for an archive)
  bool IntInArchive = false;
  bool InArchive() const { return !Member.empty(); }
  // "file" or "archive:member", for lists.
  std::string PackageText() const;
  std::string IntText() const;
};

struct LibrarySkin {
  std::string ModelName;    // the installed model's name, else the one read from the package name
  std::string ModelPrefix;  // empty when no installed model reads the package's names
  std::string Code;         // the skin code, or the texture's name for a one-texture skin
  std::string Description;  // the skin's INT description; empty when it has none
  std::vector<LibraryFace> Faces;  // in INT order
  std::vector<int> Teams;          // team numbers with a texture, ascending
  std::string Package;             // the package's name
  PackageLocation Location;
  std::vector<std::string>
      Textures;  // every texture name of the skin ("Package.Name"), INT order first
  // Textures the game would not load: the package lacks them, or there is no package.
  std::vector<std::string> Missing;
  std::vector<std::string> Problems;  // what keeps the game from offering it whole, for the user

  bool ModelInstalled() const { return !ModelPrefix.empty(); }
  // "ok", or the problems joined by "; ".
  std::string State() const;
};

// What the game would find for one package: its INT lines and, when its file was found and
// read, the texture paths it holds ("Name", or "Group.Name").
struct PackageContents {
  std::string Name;
  PackageLocation Location;
  std::vector<IntObject> Lines;  // texture lines naming this package, in file order
  std::optional<std::vector<std::string>> Textures;
  std::string Problem;  // why Textures is missing
};

// The skins of the packages, sorted by model, package and code (ignoring case). A package's
// model is the installed one whose prefix and "Skins" begin its name; a package whose name
// holds no "Skins" takes one whose patterns read all its names. Without one, names are read
// under the default patterns and the model is named after the package.
std::vector<LibrarySkin> GroupSkins(const std::vector<PackageContents>& packages,
                                    const ModelCatalogue& catalogue);

// The model name a skin package names without an installed model: what comes before "Skins"
// in the package's name (all of it when it has no "Skins").
std::string ModelNameOfPackage(const std::string& packageName);

}  // namespace korvane
