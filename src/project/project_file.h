// The project file (".kvr"): an INI text holding the options, the skins and one section per
// texture. Writing asks about textures with unsaved edits; reading rebuilds the tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"
#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class IniFile;
class LongWork;
class ModelCatalogue;
class TModelo;

// Project files are small; this keeps a mistaken choice (a disk image) from being read whole.
inline constexpr uint64_t kMaxProjectBytes = uint64_t{64} << 20;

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
  // Each texture's file is read to check it and let go at once: the project is loaded to be
  // compiled, which reads each picture again when it needs it.
  bool PicturesOnDemand = false;
  // The encoding a write uses; none: the one of the file it replaces.
  std::optional<TextEncoding> Encoding = std::nullopt;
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

// Whether text is a project file's text without damage (see ReadProjectText). (The [General]
// section with its Model key is checked on the parsed file.)
bool IsProjectText(std::string_view text);
// A project file's bytes as the reader takes them: in code page 1252 whatever encoding the
// file had (see DecodeTextFile), with the damaged parts left out. Damage lists each one by
// its line number, what was wrong and what was left out: a section header without its "]"
// drops the lines up to the next header; a line that is neither a header, a key=value line,
// a comment nor blank drops its section ([General] keeps its other lines). Nothing when the
// bytes cannot be a project's text (binary bytes); the caller still checks [General] Model.
struct ProjectText {
  std::string Text;
  TextEncoding Encoding = TextEncoding::Ansi;
  std::vector<std::string> Damage;
};
std::optional<ProjectText> ReadProjectText(std::string_view bytes);
// The message that refuses a file which is not a project.
std::string NotAProjectMessage(const std::string& path);

// Writes the project file atomically (the old file stays whole until the new one is
// complete). The textures with unsaved edits are offered for saving first, all in one
// question ("Saving...": Save All, Discard, Choose... one by one with Yes, No, Cancel, or
// Cancel), then the project is written. Cancel stops with nothing written and returns
// false. A texture that cannot be
// written is reported and keeps its edits. Throws on a failure to write the project file.
bool WriteProjectFile(ProjectContext& project, const std::string& path);

// The project file's contents for the project as it is, to be saved under path (texture files
// are stored relative to its folder).
IniFile ProjectIni(const ArbolTexturas& tree, const TModelo& model, const ProjectOptions& options,
                   std::optional<TextEncoding> encoding, const std::string& path);

// Reads the project file into the tree (steps after the model was found); see LoadProject.
// Textures whose files are missing or unreadable are kept, marked, and listed in the notes;
// sections that cannot be placed in the tree are skipped and listed.
void ReadProjectTextures(ProjectContext& project, const IniFile& ini, ProjectReadNotes& notes);
// The sections that name a texture ("skin#section#texture"): the steps of reading them.
int TextureSectionCount(const IniFile& ini);
void ReadProjectOptions(const IniFile& ini, ProjectOptions& options);

}  // namespace korvane
