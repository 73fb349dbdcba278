// The commands that edit the project tree: skins, textures, bulk import and the export of
// the model's wire bitmaps as painting templates. They change the tree only; the caller sets
// ProjectModified, regenerates palettes and refreshes the preview's selectors.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ArbolTexturas;
class Dialogs;
class LongWork;
class TModelo;
class TModeloPart;
class TreeNode;
class UndoHistory;

struct SkinDialogValues {
  std::string Description;
  std::string Code;  // the four-position field, blanks as spaces
};
// Shows the skin dialog filled with the values; nullopt when cancelled.
using AskSkin = std::function<std::optional<SkinDialogValues>(const SkinDialogValues& initial)>;

// Description and code as the skin dialog's OK forms them (newSkin: an empty description
// becomes "NewSkin").
SkinDialogValues FormSkin(const SkinDialogValues& entered, bool newSkin);

// New skin under the project node with one section per model section; nullptr when
// cancelled or refused (a code another skin already has is refused with a message).
TreeNode* NewSkin(ArbolTexturas& tree, TModelo& model, const AskSkin& ask, Dialogs& dialogs);
// Returns whether the caption changed.
bool EditSkin(ArbolTexturas& tree, TreeNode* skin, const AskSkin& ask, Dialogs& dialogs);
void DeleteSkin(ArbolTexturas& tree, TreeNode* skin);
// Asks before a skin or texture node is deleted, naming what goes (and any unsaved paint with
// it); true on Yes.
bool ConfirmDelete(const TreeNode* node, Dialogs& dialogs);
void DeleteTexture(ArbolTexturas& tree, TreeNode* texture);

// The texture dialog.
struct TextureDialogSetup {
  std::string Title;  // "New Texture" / "Edit Texture"
  bool BitmapEnabled = true;
  std::string Bitmap;
  std::vector<std::string> Teams;  // "< Default >" first
  bool TeamsEnabled = false;
  int TeamIndex = 0;
  bool FaceEnabled = false;
  std::string Face;    // text shown
  int FaceIndex = -1;  // selected list item, -1 for none
};
// The face list lives for the whole run and only grows.
struct FaceHistory {
  std::vector<std::string> Faces;
};
// section: the section node; texture: the texture node in edit mode, else nullptr.
TextureDialogSetup PrepareTextureDialog(TreeNode* section, TreeNode* texture, FaceHistory& faces);
// Faces used by the textures of the skin joined into the history (also on a team change).
void GatherFaces(TreeNode* section, FaceHistory& faces);
// Characters the face field ignores as they are typed.
bool IsForbiddenFaceCharacter(char c);
// The message that keeps the dialog open, or nothing when OK may close it.
std::optional<std::string> ValidateTextureDialog(const std::string& bitmap,
                                                 const std::string& face);

struct TextureNaming {
  std::string Identifier;
  std::string Description;
};
TextureNaming NameFromDialog(const std::string& teamText, const std::string& face);

// New mode: loads the file (errors propagate) and adds the texture node.
TreeNode* AddTexture(ArbolTexturas& tree, TreeNode* section, const std::string& filename,
                     const TextureNaming& naming);
// The texture dialog's new mode with the project's rules: a team and face the section already
// has, and a picture of the wrong size for a section that cannot be resized, are refused with
// a message; another wrong size is added only when the user agrees. nullptr when refused.
TreeNode* AddTextureChecked(ArbolTexturas& tree, TreeNode* section, const std::string& filename,
                            const TextureNaming& naming, Dialogs& dialogs);
// Edit mode: renames every texture of the skin that had the old identifier; returns whether
// anything changed. A new name that another texture of one of those sections already has is
// refused with a message.
// With a history the renames become one step.
bool EditTexture(ArbolTexturas& tree, TreeNode* texture, const TextureNaming& naming,
                 Dialogs* dialogs = nullptr, UndoHistory* history = nullptr);

// Why a texture with the identifier cannot go into the section (one project-file section
// would hold both), or nothing. except: a texture node that does not count.
std::optional<std::string> DuplicateTexture(const TreeNode* section, const std::string& identifier,
                                            const TreeNode* except = nullptr);

// One imported file name: skin code, section number, identifier and description.
struct ImportName {
  std::string Code;
  int Section = 1;
  TextureNaming Naming;
};
ImportName ParseImportName(const std::string& path);
// The same from its parts (identifier as ParseImportName reads the rest of a file name).
ImportName MakeImportName(const std::string& code, int section, const std::string& identifier);
// What an import did, for its summary.
struct ImportReport {
  std::vector<TreeNode*> Added;
  // "file: reason" for each file left out.
  std::vector<std::string> Skipped;
  // "file: note" for files imported with a remark (a size the compiler will change).
  std::vector<std::string> Notes;
};
// Imports the files (from the last to the first). Returns how many were added. A file is
// skipped, with its reason in the report, when its name holds "(", ")", "<", ">" or a double quote
// (which the tree's captions cannot carry), names a section the model lacks, is a team texture for
// a section without teams, duplicates a texture of its section, cannot be read, or has the wrong
// size for a section that cannot be resized. keepTeamsAnywhere: team textures go into sections
// without teams as well (a compiled package opened as a project holds what its project held). work:
// one step per file on it, the pictures decoded aside.
int ImportTextures(ArbolTexturas& tree, TModelo& model, const std::vector<std::string>& paths,
                   ImportReport* report = nullptr, bool keepTeamsAnywhere = false,
                   LongWork* work = nullptr);
// The same with each file's skin, section and identifier given (names[i] for paths[i])
// instead of read from its name: a skin code of any length.
int ImportTexturesAs(ArbolTexturas& tree, TModelo& model, const std::vector<std::string>& paths,
                     const std::vector<ImportName>& names, ImportReport* report,
                     bool keepTeamsAnywhere, LongWork* work);
// The summary an import ends with.
std::string ImportSummary(size_t files, const ImportReport& report);

// Why a skin description cannot be used ("(" would split its caption, a double quote would
// end the INT file's value), or nothing.
std::optional<std::string> CheckSkinDescription(const std::string& description);

// Writes each section's wire bitmap as "<folder>/<prefix><n>Wire.bmp"; returns the files
// written.
std::vector<std::string> ExportTemplateTextures(const TModelo& model, const std::string& folder);

}  // namespace korvane
