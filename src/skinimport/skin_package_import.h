// Opening a compiled skin as a project: the model that explains the package's texture names,
// the pictures written beside the new project, and the project built through Import Textures
// with the skins' descriptions and the faces' names of the INT file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "skinimport/skin_package.h"

namespace korvane {

class LongWork;
class ModelCatalogue;
class TModelo;
class Workspace;
struct ProjectHooks;

struct ModelScore {
  size_t Entry = 0;       // position in the catalogue
  int Explained = 0;      // texture names its patterns read
  bool NameFits = false;  // the package's name begins with the model's prefix and "Skins"
};

// Catalogue entries that explain at least one texture name of the package, best first (a
// fitting package name first, then more names explained; equal ones in catalogue order).
std::vector<ModelScore> RankModels(const ModelCatalogue& catalogue, const SkinPackage& package);
// How many of the ranking's first entries are equally good (0 for an empty ranking).
size_t TiedAtTop(const std::vector<ModelScore>& ranking);

struct SkinImportResult {
  std::string ProjectFile;  // beside the pictures, not written yet
  std::string Folder;
  int Imported = 0;
  std::vector<std::string> Unexplained;   // texture names the model's patterns do not read
  std::vector<std::string> Duplicates;    // textures read as one already imported
  std::vector<std::string> NotInPackage;  // INT lines naming textures the package lacks
  std::vector<std::string> Notes;         // anything else the user should know
};

// The pictures go into folder, which must not exist or be empty: it is written whole (under
// a temporary name, renamed when complete) or not at all. Then the workspace's project is
// replaced by the new one: model, options as the package shows them, skins, textures, their
// descriptions; the project file is "<folder>/<package>.kvr", unsaved (ProjectModified).
// Throws SkinImportError with the message for the user (nothing is written then).
// work: the pictures are written and read back aside, one step per picture on it; it is
// closed before the hooks run.
SkinImportResult ImportSkinPackage(Workspace& ws, const SkinPackage& package, TModelo& model,
                                   const std::string& folder, const ProjectHooks& hooks,
                                   LongWork* work = nullptr);

// The lists of the result as one text for the user; empty when there is nothing to tell.
std::string SkinImportReport(const SkinImportResult& result);

}  // namespace korvane
