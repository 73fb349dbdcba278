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
class TModelo;
class TModeloPart;
class TreeNode;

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
void DeleteTexture(ArbolTexturas& tree, TreeNode* texture);

// The texture dialog.
struct TextureDialogSetup {
  std::string Title;             // "New Texture" / "Edit Texture"
  bool BitmapEnabled = true;
  std::string Bitmap;
  std::vector<std::string> Teams;  // "< Default >" first
  bool TeamsEnabled = false;
  int TeamIndex = 0;
  bool FaceEnabled = false;
  std::string Face;               // text shown
  int FaceIndex = -1;             // selected list item, -1 for none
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
std::optional<std::string> ValidateTextureDialog(const std::string& bitmap, const std::string& face);

struct TextureNaming {
  std::string Identifier;
  std::string Description;
};
TextureNaming NameFromDialog(const std::string& teamText, const std::string& face);

// New mode: loads the file (errors propagate) and adds the texture node.
TreeNode* AddTexture(ArbolTexturas& tree, TreeNode* section, const std::string& filename, const TextureNaming& naming);
// Edit mode: renames every texture of the skin that had the old identifier; returns whether
// anything changed.
bool EditTexture(ArbolTexturas& tree, TreeNode* texture, const TextureNaming& naming);

// One imported file name: skin code, section number, identifier and description.
struct ImportName {
  std::string Code;
  int Section = 1;
  TextureNaming Naming;
};
ImportName ParseImportName(const std::string& path);
// Imports the files (from the last to the first); files of a section the model lacks are
// skipped. Returns how many were added. Read errors propagate and stop the import. Files whose
// names hold "(", ")", "<", ">" (which the tree's captions cannot carry) or a double quote are not imported and
// are listed in refused when given.
int ImportTextures(ArbolTexturas& tree, TModelo& model, const std::vector<std::string>& paths,
                   std::vector<std::string>* refused = nullptr);

// Why a skin description cannot be used ("(" would split its caption, a double quote would
// end the INT file's value), or nothing.
std::optional<std::string> CheckSkinDescription(const std::string& description);

// Writes each section's wire bitmap as "<folder>/<prefix><n>Wire.bmp"; returns the files
// written.
std::vector<std::string> ExportTemplateTextures(const TModelo& model, const std::string& folder);

}  // namespace korvane
