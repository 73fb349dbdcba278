// The project file (".kvr"): an INI text holding the options, the skins and one section per
// texture. Writing asks about textures with unsaved edits; reading rebuilds the tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class IniFile;
class LongWork;
class ModelCatalogue;
class TModelo;

struct ProjectContext {
  ArbolTexturas& Tree;
  TModelo& CurrentModel;
  const ModelCatalogue& Catalogue;
  ProjectOptions& Options;
  std::string ProgramFolder;  // absolute, with or without a trailing "/"
  Dialogs& UserDialogs;
  // The folder of the project file, where relative texture paths are looked for first; the
  // program folder when empty.
  std::string ProjectFolder = {};
  // When set, reading counts one step per texture section on it and decodes the pictures
  // aside, so the window keeps painting.
  LongWork* Work = nullptr;
};

// What a load read but could not use, for the warnings it ends with.
struct ProjectReadNotes {
  // Texture files that are missing or cannot be read, each with the reason; their textures
  // stay in the project.
  std::vector<std::string> UnreadableTextures;
  // Parts of the file that were skipped (a section of a skin or model section the project
  // does not have, ...): saving the project leaves them out.
  std::vector<std::string> Skipped;
};

// "Filename" as stored: relative to the project's folder when the file lies inside it,
// otherwise the full path.
std::string StoredTextureFilename(const std::string& filename, const std::string& projectFolder);
// The stored value made absolute ("\" accepted): a path with a root as it stands, else the
// first that exists of the path below the project's folder and below the program folder (how
// Windows-made projects store them); the project's one when neither exists.
std::string AbsoluteTextureFilename(const std::string& stored, const std::string& projectFolder,
                                    const std::string& programFolder);

// Whether text can be a project file: no binary bytes, and every line a section header, a
// "key=value" line, a comment or blank. (The [General] section with its Model key is checked
// on the parsed file.)
bool IsProjectText(std::string_view text);
// The message that refuses a file which is not a project.
std::string NotAProjectMessage(const std::string& path);

// Writes the project file atomically (the old file stays whole until the new one is
// complete). Each texture with unsaved edits is offered for saving first ("Saving...", Yes,
// No, Cancel); Cancel stops with nothing written and returns false. A texture that cannot be
// written is reported and keeps its edits. Throws on a failure to write the project file.
bool WriteProjectFile(ProjectContext& project, const std::string& path);

// Reads the project file into the tree (steps after the model was found); see LoadProject.
// Textures whose files are missing or unreadable are kept, marked, and listed in the notes;
// sections that cannot be placed in the tree are skipped and listed.
void ReadProjectTextures(ProjectContext& project, const IniFile& ini, ProjectReadNotes& notes);
// The sections that name a texture ("skin#section#texture"): the steps of reading them.
int TextureSectionCount(const IniFile& ini);
void ReadProjectOptions(const IniFile& ini, ProjectOptions& options);

}  // namespace korvane
