// Texturing the preview: the skin, team and face lists, the texture chosen for each model
// section (with its fallbacks to the default texture, the wire bitmap and wire lines), the
// picture handed to the scene, and the material settings per section actor.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap.h"
#include "models/model_description.h"
#include "preview/scene.h"
#include "preview/selection_list.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class TModeloPart;
class TreeNode;
struct TObjetoTextura;

inline constexpr const char* kDefaultTeamEntry = "< Default >";

// skin_selection: the skins' captions, each with its node.
struct SkinSelectionList : SelectionList {
  std::vector<TreeNode*> Nodes;
  TreeNode* SelectedNode() const {
    return HasSelection() ? Nodes[static_cast<size_t>(Selected)] : nullptr;
  }
  void Clear() {
    SelectionList::Clear();
    Nodes.clear();
  }
};

// Every skin of the tree in order, the first selected; then the team and face lists for it.
void LoadSkins(const ArbolTexturas& tree, SkinSelectionList& skins, SelectionList& teams,
               SelectionList& faces);
// "< Default >" and the team prefixes ("<Red Team>", ...) of the selected skin's textures.
void LoadTeams(const SkinSelectionList& skins, SelectionList& teams);
// "< Default >" and the face names of the selected skin's textures.
void LoadFaces(const SkinSelectionList& skins, SelectionList& faces);

// The team and face list entries under which a texture node's texture is shown: its team tag
// ("<Red Team>") or "< Default >", and its face name or "< Default >".
struct TextureListEntries {
  std::string Team;
  std::string Face;
};
TextureListEntries ListEntriesOfTexture(const TreeNode& texture);

// The first texture under the section node whose caption, cut before its first " (", equals
// name; nullptr when the node is absent or nothing matches.
TObjetoTextura* SearchTexture(const TreeNode* section, std::string_view name);

// One model section's row of the table Draw3D builds.
struct SectionSlot {
  std::string ImageName = "wire";
  std::shared_ptr<const Bitmap> Image;
  bool Masked = false;
  bool Translucent = false;
  bool Talk = false;
  bool Present = false;
  bool Loaded = false;
  // The picture was taken as it is (not reduced from 24 bits): palette entry 0 is meaningful.
  bool Paletted = false;
};
// Indexed by section number; row 0 is unused.
using SectionSlots = std::array<SectionSlot, kSectionActorCount + 1>;

struct TextureSelection {
  const TreeNode* Skin = nullptr;
  const SelectionList* Teams = nullptr;
  const SelectionList* Faces = nullptr;
  // Show a high-resolution source (a power-of-two multiple of its section) whole, in full
  // colour, as clients with compressed textures show it.
  bool HighRes = false;
};

// The picture for the scene: a 24-bit image reduced against palette (Floyd-Steinberg; left at
// 24 bits when there is no palette), any other taken as it is at 8 bits with its palette.
std::shared_ptr<const Bitmap> SceneImage(const Bitmap& image, const Palette* palette,
                                         bool& paletted);
// Section s's wire bitmap as stored beside the model extension (or inside its archive), in
// its own format; nullptr when missing or unreadable.
std::unique_ptr<Bitmap> LoadWirePicture(const std::string& modelFile, int section);

// The texture a section shows for the selection: the team and face one, falling back to the
// team's, the face's and the default texture; nullptr when there is none (wire).
TObjetoTextura* SectionTexture(const TModeloPart& part, const TextureSelection& selection);

// Phase 1: the table for every section of the model. Shows "Cannot load texture: " + name
// (warning) when a texture's file cannot be read, unless the texture already holds why
// (Missing, LoadError: its reader reported it). modelFile is the model extension's path.
SectionSlots FillSectionSlots(const TModelo& model, const std::string& modelFile,
                              const TextureSelection& selection, Dialogs& dialogs);

// Phase 2's decision for one section actor: its material, and whether it must be drawn after
// the others (transparent sections).
SceneMaterial MaterialForSlot(const SectionSlot& slot, bool enableMasking, bool& moveToLast);
// Phase 2: materials of Actor1 ... Actor8, their order and the talk sprite.
void ApplySectionSlots(PreviewScene& scene, const SectionSlots& slots, int talkTextureIndex,
                       bool enableMasking);

// Both phases, errors re-raised as "Draw3D[1]: " or "Draw3D[2]: " + the message.
void Draw3D(PreviewScene& scene, const TModelo& model, const std::string& previewModelId,
            const TextureSelection& selection, bool enableMasking, Dialogs& dialogs);

}  // namespace korvane
