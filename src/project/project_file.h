// The project file (".kvr"): an INI text holding the options, the skins and one section per
// texture. Writing asks about textures with unsaved edits; reading rebuilds the tree.
#pragma once

#include <string>
#include <vector>

#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class IniFile;
class ModelCatalogue;
class TModelo;

struct ProjectContext {
  ArbolTexturas& Tree;
  TModelo& CurrentModel;
  const ModelCatalogue& Catalogue;
  ProjectOptions& Options;
  std::string ProgramFolder;  // absolute, with or without a trailing "/"
  Dialogs& UserDialogs;
};

// "Filename" as stored: relative when it begins with the program folder.
std::string StoredTextureFilename(const std::string& filename, const std::string& programFolder);
// The stored value made absolute: "\" accepted, a path without a root taken below the
// program folder.
std::string AbsoluteTextureFilename(const std::string& stored, const std::string& programFolder);

// Writes the project file atomically (the old file stays whole until the new one is
// complete). Each texture with unsaved edits is offered for saving first ("Saving...", Yes,
// No, Cancel); Cancel stops with nothing written and returns false. A texture that cannot be
// written is reported and keeps its edits. Throws on a failure to write the project file.
bool WriteProjectFile(ProjectContext& project, const std::string& path);

// Reads the project file into the tree (steps after the model was found); see LoadProject.
// Textures whose files are missing are kept, marked Missing, and listed in missingFiles.
void ReadProjectTextures(ProjectContext& project, const IniFile& ini, std::vector<std::string>& missingFiles);
void ReadProjectOptions(const IniFile& ini, ProjectOptions& options);

}  // namespace korvane
