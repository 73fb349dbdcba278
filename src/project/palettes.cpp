/*
 * Corrects each texture's picture, sorts the textures into palette groups and gives each group one
 * palette of 256 colours. GeneratePalettes runs these steps in that order, since a group's palette
 * is computed from its members' Processed pictures. The pixel work goes through LongWork::Aside,
 * while the textures themselves are written between those calls. ProcessedPicture and GroupPalette
 * work on bitmaps alone and know nothing of the tree.
 */
#include "project/palettes.h"

#include <map>
#include <memory>

#include "image/colour_corrections.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "platform/dialogs.h"
#include "platform/long_work.h"
#include "project/texture_tree.h"
#include "project/workspace.h"

namespace korvane {

std::shared_ptr<const Bitmap> ProcessedPicture(const Bitmap& image, const ProjectOptions& options) {
  Bitmap copy = image;
  const bool paletted = copy.Format() == PixelFormat::Bits8;
  std::vector<bool> mask;
  Rgb transparent{};
  if (paletted) {
    transparent = copy.Colors().empty() ? Rgb{} : copy.Colors()[0];
    // Marked before the conversion and the corrections, which can change the colours. The test is
    // on colour, not index: a pixel of entry 7 counts as transparent too when entry 7 equals entry
    // 0.
    mask.resize(static_cast<size_t>(copy.Width()) * copy.Height());
    for (int y = 0; y < copy.Height(); ++y)
      for (int x = 0; x < copy.Width(); ++x)
        mask[static_cast<size_t>(y) * copy.Width() + x] = copy.Pixel(x, y) == transparent;
  }
  copy.SetFormat(PixelFormat::Bits24);
  AdjustBrightness(copy, options.Brightness);
  AdjustSaturation(copy, options.Saturation);
  if (!paletted) return std::make_shared<const Bitmap>(std::move(copy));
  // A one-pixel picture takes the transparent colour through the same corrections, so entry 0
  // matches the corrected picture.
  Bitmap one(1, 1, PixelFormat::Bits24);
  one.SetPixel(0, 0, transparent);
  AdjustBrightness(one, options.Brightness);
  AdjustSaturation(one, options.Saturation);
  // 255 and not 256, as entry 0 is taken by the transparent colour. With 10 colours found, entries
  // 1 to 10 hold them and 11 to 255 are filled with Rgb{}.
  Palette optimised = OptimisedPalette({&copy}, 255, options.RefinePalettes);
  Palette entries;
  entries.reserve(256);
  entries.push_back(one.Pixel(0, 0));
  for (size_t i = 0; i < 255; ++i) entries.push_back(i < optimised.size() ? optimised[i] : Rgb{});
  Bitmap reduced = ReduceFloydSteinberg(copy, entries);
  // The reduction may have given a marked pixel another entry, so these are set back to index 0.
  for (int y = 0; y < reduced.Height(); ++y)
    for (int x = 0; x < reduced.Width(); ++x)
      if (mask[static_cast<size_t>(y) * reduced.Width() + x]) reduced.ScanLine(y)[x] = 0;
  return std::make_shared<const Bitmap>(std::move(reduced));
}

std::vector<PaletteGroupPlan> PlanPaletteGroups(const ArbolTexturas& tree,
                                                const ProjectOptions& options) {
  return PlanPaletteGroups(tree, options, [](const TObjetoTextura& t) -> std::optional<bool> {
    if (!t.Image && !t.Processed) return std::nullopt;
    return t.Image && t.Image->Format() == PixelFormat::Bits8;
  });
}

std::vector<PaletteGroupPlan> PlanPaletteGroups(const ArbolTexturas& tree,
                                                const ProjectOptions& options,
                                                const PalettedPicture& isPaletted) {
  // The shared modes put every ordinary texture of a skin (or of the package) in one group; a
  // paletted texture always gets a group of its own and leaves the current one.
  std::vector<PaletteGroupPlan> groups;
  int current = -1;
  for (TreeNode* node : tree.Nodes()) {
    // Only the index is dropped here; the next ordinary texture opens the group, so a skin without
    // one adds none. This relies on a skin coming before its textures in Nodes().
    if (node->Level() == 1 && options.ReducePalettes == PaletteMode::OnePerSkin) current = -1;
    TObjetoTextura* t = node->Texture();
    if (node->Level() != 3 || !t) continue;
    const std::optional<bool> known = isPaletted(*t);
    if (!known) continue;
    const bool paletted = *known;
    if (paletted) {
      // current stays as it is: in a shared mode, ordinary A, paletted B and ordinary C give {A,
      // C} as group 0 and {B} as group 1.
      groups.push_back({{t}, true});
    } else if (options.ReducePalettes == PaletteMode::OnePerTexture || current < 0) {
      groups.push_back({{t}, false});
      if (options.ReducePalettes != PaletteMode::OnePerTexture)
        current = static_cast<int>(groups.size()) - 1;
    } else {
      groups[static_cast<size_t>(current)].Members.push_back(t);
    }
  }
  return groups;
}

Palette GroupPalette(const std::vector<const Bitmap*>& processed, bool paletted, bool refine) {
  if (!paletted) return OptimisedPalette(processed, 256, refine);
  Palette own = processed.empty() ? Palette() : processed.front()->Colors();
  own.resize(256);
  return own;
}

void GeneratePalettes(ArbolTexturas& tree, const ProjectOptions& options, Dialogs& dialogs) {
  std::vector<TreeNode*> nodes = tree.Nodes();
  int textures = 0;
  for (TreeNode* node : nodes)
    textures += node->Level() == 3 && node->Texture() && node->Texture()->Image;
  // A step per texture for its corrections and one for its share of the palettes.
  LongWork work(dialogs, "Generating palettes...", 2 * textures);
  int step = 0;

  // Post-processing, once per picture: textures sharing one (the same file) share the result.
  // The pixel work runs aside; what the window shows changes here only.
  std::map<const Bitmap*, std::shared_ptr<const Bitmap>> processedOf;
  for (TreeNode* node : nodes) {
    dialogs.ProcessEvents();
    TObjetoTextura* t = node->Texture();
    if (node->Level() != 3 || !t || !t->Image) continue;
    work.Step(step++);
    std::shared_ptr<const Bitmap>& processed = processedOf[t->Image.get()];
    if (!processed) processed = work.Aside([&] { return ProcessedPicture(*t->Image, options); });
    t->Processed = processed;
  }

  const std::vector<PaletteGroupPlan> groups = PlanPaletteGroups(tree, options);

  // Palettes, one per group in order, then assignment. Groups of the very same pictures
  // (textures naming one file, a palette each) get the same palette: made once.
  std::vector<Palette> palettes;
  palettes.reserve(groups.size());
  std::map<std::vector<const Bitmap*>, size_t> madeFor;
  for (const PaletteGroupPlan& g : groups) {
    dialogs.ProcessEvents();
    work.Step(step);
    // Three textures in groups of two and one show steps 0, 1, 2 for the corrections, then 3 and 5
    // here.
    step += static_cast<int>(g.Members.size());
    std::vector<const Bitmap*> images;
    // Not null for a member: the plan takes in a texture only with a picture, whose Processed was
    // set above, or with a Processed already there.
    for (const TObjetoTextura* t : g.Members) images.push_back(t->Processed.get());
    if (g.Paletted) {
      palettes.push_back(GroupPalette(images, true, options.RefinePalettes));
    } else if (auto made = madeFor.find(images); made != madeFor.end()) {
      palettes.push_back(palettes[made->second]);
    } else {
      // The size before the push is the index the new palette is about to get.
      madeFor.emplace(images, palettes.size());
      palettes.push_back(
          work.Aside([&] { return GroupPalette(images, false, options.RefinePalettes); }));
    }
  }
  for (size_t group = 0; group < groups.size(); ++group)
    for (TObjetoTextura* t : groups[group].Members) {
      t->Palette = std::make_unique<Palette>(palettes[group]);
      t->PaletteGroup = static_cast<int>(group);
    }
}

void RegeneratePalettes(Workspace& ws, Dialogs& dialogs) {
  // Held for the whole run because GeneratePalettes lets events through, and an edit in between
  // would change the tree under it.
  BusyLock lock(ws);
  GeneratePalettes(ws.Tree, ws.Options, dialogs);
}

}  // namespace korvane
