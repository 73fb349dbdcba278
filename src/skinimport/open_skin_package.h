// File > "Open Skin Package...": the package picked, its INT file found or asked for, the
// model chosen, the folder for the pictures chosen, and the new project opened unsaved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/project_commands.h"
#include "skinimport/skin_package_import.h"

namespace korvane {

class Dialogs;
class Workspace;

struct SkinPackageHooks {
  // The model choice over the ranking (best first, never empty): a catalogue position, or
  // nothing when cancelled. Without it the best model is taken unless several tie.
  std::function<std::optional<size_t>(const ModelCatalogue&, const std::vector<ModelScore>&)>
      ChooseModel;
  ProjectHooks Project;
};

inline constexpr const char* kSkinPackageFilter =
    "Skin Packages and Archives (*.utx;*.zip;*.umod)|*.utx;*.zip;*.umod|Unreal Texture Packages "
    "(*.utx)|*.utx|"
    "Skin Archives (*.zip;*.umod)|*.zip;*.umod";
inline constexpr const char* kIntFileFilter = "INT Files (*.int)|*.int";

// Returns whether a new project was opened (false: cancelled or refused with a message).
bool OpenSkinPackage(Workspace& ws, Dialogs& dialogs, const SkinPackageHooks& hooks);

// Where the skin to open is, when it is already known (the skin library): a package file, or
// an archive and the package's name inside it.
struct SkinPackageSource {
  std::string File;
  std::string Member;  // inside an archive; empty for a package file or an archive's only package
};
// The same from a known package: no file question, the INT file found (or asked for) as above.
bool OpenSkinPackageFrom(Workspace& ws, Dialogs& dialogs, const SkinPackageHooks& hooks,
                         const SkinPackageSource& source);

}  // namespace korvane
