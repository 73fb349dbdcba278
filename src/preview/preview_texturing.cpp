/*
 * Turns the skin tree into the choices of the preview's skin, team and face lists, and the current
 * choice into images and materials on the scene's section actors. Captions carry the meaning: a
 * tag ending in '>' names the team, the text after it the face, and anything from " (" on is
 * ignored. LoadSkins must run before LoadTeams and LoadFaces, which read its selected node. Draw3D
 * then works in two stages: FillSectionSlots picks an image per section through SectionTexture,
 * and ApplySectionSlots converts the slots into actor materials and the HUD picture.
 */
#include "preview/preview_texturing.h"

#include <atomic>
#include <stdexcept>

#include "image/image_io.h"
#include "image/quantize.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/strings.h"

namespace korvane {

namespace {

// "Bob (x)" gives "Bob". A caption without " (" comes back whole, because substr accepts npos as
// its length.
std::string TextureNameOfCaption(std::string_view caption) {
  size_t cut = caption.find(" (");
  return std::string(caption.substr(0, cut));
}

// Textures below a skin, in tree order.
template <typename Visit>
void ForEachTexture(const TreeNode* skin, Visit visit) {
  if (!skin) return;
  for (const auto& section : skin->Children())
    for (const auto& texture : section->Children())
      if (texture->Level() == 3) visit(*texture);
}

// Matches by the part's section number rather than by position among the children; children
// without a part are passed over.
const TreeNode* SectionNode(const TreeNode* skin, int number) {
  if (!skin) return nullptr;
  for (const auto& child : skin->Children())
    if (child->Part() && child->Part()->SectionNumber() == number) return child.get();
  return nullptr;
}

// Section materials and the HUD draw from this one counter, so a number is not handed out twice
// during a run, even when the same image is applied again. The first value is 1.
uint64_t NextTextureRevision() {
  static std::atomic<uint64_t> revision{0};
  return ++revision;
}

// Copies palette indices pixel by pixel, so the colours keep their positions and index 0 stays the
// one MaterialForSlot takes as transparent. An image already at 8 bits is returned with its
// palette as it is, whatever its length.
Bitmap ExpandTo8Bits(const Bitmap& image) {
  if (image.Format() == PixelFormat::Bits8) return image;
  Bitmap out(image.Width(), image.Height(), PixelFormat::Bits8);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) out.SetIndex(x, y, image.Index(x, y));
  Palette colors = image.Colors();
  colors.resize(256);
  out.Colors() = std::move(colors);
  return out;
}

}  // namespace

// Items and Nodes grow in step, so one index serves both. Nodes holds plain pointers into the
// tree, so the lists must be loaded again once the tree's nodes are replaced or removed.
void LoadSkins(const ArbolTexturas& tree, SkinSelectionList& skins, SelectionList& teams,
               SelectionList& faces) {
  skins.Clear();
  tree.ForEach([&](TreeNode& node) {
    if (node.Level() != 1) return;
    skins.Items.push_back(node.Caption());
    skins.Nodes.push_back(&node);
  });
  // The selection has to be set before the next two calls, since both start from the selected
  // skin's node.
  if (!skins.Items.empty()) skins.Selected = 0;
  LoadTeams(skins, teams);
  LoadFaces(skins, faces);
}

// The default entry comes first and is preselected, and a team found in several sections is listed
// once. Without a selected skin the list stays empty, without even the default entry.
void LoadTeams(const SkinSelectionList& skins, SelectionList& teams) {
  teams.Clear();
  const TreeNode* skin = skins.SelectedNode();
  if (!skin) return;
  teams.Items.push_back(kDefaultTeamEntry);
  ForEachTexture(skin, [&](const TreeNode& node) {
    const std::string& caption = node.Caption();
    if (caption.find(" Team>") == std::string::npos) return;
    // The tag is kept with its bracket: "<Red Team>Bob (x)" has its first '>' at index 9, so the
    // first 10 characters, "<Red Team>", become the entry.
    std::string team = caption.substr(0, caption.find('>') + 1);
    if (!teams.Contains(team)) teams.Items.push_back(team);
  });
  teams.Selected = 0;
}

// Reduces each caption to the part after its tag: "<Red Team>Bob (x)" first loses " (x)", then
// everything through '>', leaving "Bob". A texture for a whole team leaves an empty name and adds
// no entry.
void LoadFaces(const SkinSelectionList& skins, SelectionList& faces) {
  faces.Clear();
  const TreeNode* skin = skins.SelectedNode();
  if (!skin) return;
  faces.Items.push_back(kDefaultTeamEntry);
  ForEachTexture(skin, [&](const TreeNode& node) {
    std::string name = TextureNameOfCaption(node.Caption());
    size_t close = name.find('>');
    if (close != std::string::npos) name.erase(0, close + 1);
    if (!name.empty() && !faces.Contains(name)) faces.Items.push_back(name);
  });
  faces.Selected = 0;
}

TextureListEntries ListEntriesOfTexture(const TreeNode& texture) {
  // As LoadTeams and LoadFaces read the captions.
  const std::string& caption = texture.Caption();
  TextureListEntries entries{kDefaultTeamEntry, kDefaultTeamEntry};
  if (caption.find(" Team>") != std::string::npos)
    entries.Team = caption.substr(0, caption.find('>') + 1);
  std::string name = TextureNameOfCaption(caption);
  if (const size_t close = name.find('>'); close != std::string::npos) name.erase(0, close + 1);
  if (!name.empty()) entries.Face = name;
  return entries;
}

// The name must equal the shortened caption exactly, case included, and the first match in tree
// order wins. Null means no section or no match, so callers can pass SectionNode's result
// unchecked.
TObjetoTextura* SearchTexture(const TreeNode* section, std::string_view name) {
  if (!section) return nullptr;
  try {
    for (const auto& child : section->Children())
      if (TextureNameOfCaption(child->Caption()) == name) return child->Texture();
    return nullptr;
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("SearchTexture: ") + error.what());
  }
}

// A 24-bit image is dithered to the palette if a non-empty one is given, otherwise copied in full
// colour; other formats are widened to 8 bits and ignore the palette argument. The result is a
// separate bitmap, so a slot does not depend on the lifetime of the tree's image.
std::shared_ptr<const Bitmap> SceneImage(const Bitmap& image, const Palette* palette,
                                         bool& paletted) {
  if (image.Format() == PixelFormat::Bits24) {
    paletted = false;
    if (palette && !palette->empty())
      return std::make_shared<const Bitmap>(ReduceFloydSteinberg(image, *palette));
    return std::make_shared<const Bitmap>(image);
  }
  paletted = true;
  return std::make_shared<const Bitmap>(ExpandTo8Bits(image));
}

// A ".kvre" model has the bitmap as a loose file in its own folder; any other extension is opened
// as a zip archive. Both routes cap the read at 64 << 20 = 67108864 bytes.
std::unique_ptr<Bitmap> LoadWirePicture(const std::string& modelFile, int section) {
  if (modelFile.empty()) return nullptr;
  const std::string name = WireBitmapName(modelFile, section);
  try {
    std::vector<uint8_t> bytes;
    if (LowerCase(files::ExtractFileExt(modelFile)) == ".kvre") {
      std::string folder = files::ExtractFilePath(modelFile);
      // A model name without a folder part refers to the current directory.
      if (folder.empty()) folder = "./";
      std::optional<std::string> path = files::ResolveInFolder(folder, name);
      if (!path || !files::FileExists(*path)) return nullptr;
      bytes = files::ReadFileBytes(*path, uint64_t{64} << 20);
    } else {
      std::optional<std::vector<uint8_t>> entry =
          zip::ExtractEntry(modelFile, name, uint64_t{64} << 20);
      if (!entry) return nullptr;
      bytes = std::move(*entry);
    }
    return std::make_unique<Bitmap>(DecodeImage(bytes, ImageFormat::Bmp));
  } catch (const std::exception&) {
    // A missing or damaged wire bitmap only costs the section its layout picture.
    return nullptr;
  }
}

// Builds candidate names from most to least specific and returns the first texture that has a file
// name. With team "<Red Team>" and face "Bob", on a part allowing both, the order is "<Red
// Team>Bob", "<Red Team>", the default entry followed by "Bob", then the default entry alone. A
// choice the part does not allow contributes no name.
TObjetoTextura* SectionTexture(const TModeloPart& part, const TextureSelection& selection) {
  const SelectionList* teams = selection.Teams;
  const SelectionList* faces = selection.Faces;
  const bool teamSelected = teams && teams->HasSelection();
  const std::string team = teamSelected ? teams->SelectedText() : std::string();
  const bool faceChosen =
      faces && faces->HasSelection() && faces->SelectedText() != kDefaultTeamEntry;
  const std::string face = faceChosen ? faces->SelectedText() : std::string();
  const TreeNode* section = SectionNode(selection.Skin, part.SectionNumber());
  const bool allowsTeam = part.Has(TModeloPart::AllowsTeam);
  const bool allowsFace = part.Has(TModeloPart::AllowsFace);
  std::vector<std::string> names;
  if (allowsTeam && teamSelected && allowsFace && faceChosen) names.push_back(team + face);
  if (allowsTeam && teamSelected && team != kDefaultTeamEntry) names.push_back(team);
  if (allowsFace && faceChosen) names.push_back(std::string(kDefaultTeamEntry) + face);
  names.push_back(kDefaultTeamEntry);
  for (const std::string& name : names) {
    TObjetoTextura* texture = SearchTexture(section, name);
    if (texture && !texture->Filename.empty()) return texture;
  }
  // A section whose textures the skins share shows them on a skin that holds none itself, as
  // the game does.
  if (!part.SharedBySkins() || !selection.Skin || !selection.Skin->Parent()) return nullptr;
  // Sibling skins are tried in tree order, and one skin is searched for every candidate name
  // before the next, so an earlier skin's default texture wins over a later skin's exact match.
  for (const auto& skin : selection.Skin->Parent()->Children()) {
    if (skin.get() == selection.Skin) continue;
    const TreeNode* other = SectionNode(skin.get(), part.SectionNumber());
    for (const std::string& name : names) {
      TObjetoTextura* texture = SearchTexture(other, name);
      if (texture && !texture->Filename.empty()) return texture;
    }
  }
  return nullptr;
}

// Slots are indexed directly by section number, from 1. An image is taken from the best source at
// hand: the processed picture, then the painted one, then the file on disk or the model's wire
// bitmap. A picture that cannot be read leaves the slot without an image and the loop goes on.
SectionSlots FillSectionSlots(const TModelo& model, const std::string& modelFile,
                              const TextureSelection& selection, Dialogs& dialogs) {
  SectionSlots slots;
  for (const auto& entry : model.Parts) {
    const TModeloPart& part = *entry.Part;
    const int s = part.SectionNumber();
    // Sections numbered 0 or above 8 have no actor.
    if (s < 1 || s > kSectionActorCount) continue;
    SectionSlot& slot = slots[static_cast<size_t>(s)];
    slot.Talk = part.Has(TModeloPart::TalkTexture);
    // With the name cleared, a talk section that has no texture skips the loading branch below,
    // wire bitmap included.
    if (slot.Talk) slot.ImageName.clear();

    TObjetoTextura* found = SectionTexture(part, selection);
    const Palette* palette = nullptr;
    if (found) {
      slot.ImageName = found->Filename;
      palette = found->Palette.get();
    }

    if (found && found->Processed) {
      // When high resolution is on and the picture's size is accepted as a multiple for this part,
      // withholding the palette makes SceneImage keep a 24-bit picture in full colour.
      const bool whole = selection.HighRes && HighResMultiple(*found->Processed, part) > 0;
      slot.Image = SceneImage(*found->Processed, whole ? nullptr : palette, slot.Paletted);
      slot.Loaded = true;
    } else if (found && found->Image) {
      // Its palette is still being made: the picture as painted until it comes.
      slot.Image = SceneImage(*found->Image, nullptr, slot.Paletted);
      slot.Loaded = true;
    } else if (!slot.ImageName.empty()) {
      std::unique_ptr<Bitmap> picture;
      if (!found && slot.ImageName == "wire") {
        picture = LoadWirePicture(modelFile, s);
      } else {
        try {
          picture = std::make_unique<Bitmap>(ReadImageFile(slot.ImageName, kTextureLimits));
        } catch (const std::exception&) {
          picture.reset();
        }
      }
      if (picture) {
        slot.Image = SceneImage(*picture, palette, slot.Paletted);
        slot.Loaded = true;
      } else if (found && !found->Missing && found->LoadError.empty()) {
        // A texture whose file was found unreadable has been reported with its reason when
        // it was read; this is for a file that went bad since.
        dialogs.MessageBox("Cannot load texture: " + slot.ImageName, "WARNING", MsgIcon::Warning);
      }
    }
    slot.Masked = part.Has(TModeloPart::Masked);
    slot.Translucent = part.Has(TModeloPart::Translucent);
    slot.Present = true;
  }
  return slots;
}

// A slot that is not ready, or holds the talk texture, is drawn as untextured lines. Masking is
// tested before translucency, so a paletted section with both flags is masked. Turning
// enableMasking off makes both kinds opaque.
SceneMaterial MaterialForSlot(const SectionSlot& slot, bool enableMasking, bool& moveToLast) {
  SceneMaterial m;
  moveToLast = false;
  if (slot.Talk || !slot.Present || !slot.Loaded || !slot.Image) {
    m.FrontMode = m.BackMode = PolygonMode::Lines;
    m.TextureEnabled = false;
    m.Blending = BlendingMode::Opaque;
    m.ImageAlpha = ImageAlphaMode::Default;
    m.Mode = TextureMode::Decal;
    return m;
  }
  m.FrontMode = m.BackMode = PolygonMode::Fill;
  m.TextureEnabled = true;
  m.Texture = slot.Image;
  m.TextureRevision = NextTextureRevision();
  // Masking needs a paletted image because the transparent colour is read from palette entry 0. A
  // masked 24-bit picture falls through to the translucent or opaque case.
  if (slot.Masked && enableMasking && slot.Paletted) {
    const Palette& colors = slot.Image->Colors();
    m.TransparentColor = colors.empty() ? Rgb{} : colors[0];
    m.Blending = BlendingMode::Transparency;
    m.Mode = TextureMode::Modulate;
    m.ImageAlpha = ImageAlphaMode::FromTransparentColor;
    // Blending mixes with what is already drawn, so such an actor has to come after the opaque
    // ones.
    moveToLast = true;
  } else if (slot.Translucent && enableMasking) {
    m.Blending = BlendingMode::Transparency;
    m.ImageAlpha = ImageAlphaMode::Fixed;
    m.FixedAlpha = 128;
    m.Mode = TextureMode::Replace;
    moveToLast = true;
  } else {
    m.Blending = BlendingMode::Opaque;
    m.ImageAlpha = ImageAlphaMode::Default;
    m.Mode = TextureMode::Modulate;
  }
  return m;
}

void ApplySectionSlots(PreviewScene& scene, const SectionSlots& slots, int talkTextureIndex,
                       bool enableMasking) {
  scene.FaceCulling = false;
  for (int s = 1; s <= kSectionActorCount; ++s) {
    bool moveToLast = false;
    scene.Actor(s).Material =
        MaterialForSlot(slots[static_cast<size_t>(s)], enableMasking, moveToLast);
    // Actors are addressed by section number from 1, while MoveToLast takes a position from 0.
    if (moveToLast) scene.MoveToLast(s - 1);
  }
  scene.HUD.Visible = false;
  // The range test must come first, as it guards the slot lookup. An index outside 1 to
  // kSectionActorCount, or a slot without a loaded image, hides the HUD and drops its reference to
  // the earlier picture.
  if (talkTextureIndex >= 1 && talkTextureIndex <= kSectionActorCount &&
      slots[static_cast<size_t>(talkTextureIndex)].Loaded) {
    scene.HUD.Texture = slots[static_cast<size_t>(talkTextureIndex)].Image;
    scene.HUD.TextureRevision = NextTextureRevision();
    scene.HUD.Visible = true;
  } else {
    scene.HUD.Texture.reset();
  }
}

// The slots are completed before the scene is touched, so a failure in the first stage leaves the
// scene as it was. Errors are rethrown as runtime_error with a prefix telling which stage failed.
void Draw3D(PreviewScene& scene, const TModelo& model, const std::string& previewModelId,
            const TextureSelection& selection, bool enableMasking, Dialogs& dialogs) {
  SectionSlots slots;
  try {
    slots = FillSectionSlots(model, SplitFileRef(previewModelId).first, selection, dialogs);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("Draw3D[1]: ") + error.what());
  }
  try {
    ApplySectionSlots(scene, slots, model.TalkTextureIndex, enableMasking);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("Draw3D[2]: ") + error.what());
  }
}

}  // namespace korvane
