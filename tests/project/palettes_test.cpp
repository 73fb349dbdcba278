/*
 * Checks how a project's textures are given 256-colour palettes. A small project tree with plain
 * and masked sections is filled with pictures, GeneratePalettes runs over it, and the results are
 * read from the texture objects: the converted picture, its palette and the number of the group
 * sharing it.
 */
#include "project/palettes.h"

#include <gtest/gtest.h>

#include "models/model_description.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

// The tree is given the addresses of the two parts, so a Project has to stay where it was built
// while its tree is in use.
struct Project {
  ArbolTexturas tree;
  TModeloPart body, masked;
  Project() {
    body.Flags = 1;
    masked.Flags = 2 | TModeloPart::Masked;
    tree.AddProject("P (x)");
  }
  // The order of the sections matters: Add picks the first for plain textures and the second for
  // masked ones.
  TreeNode* Skin(const std::string& code) {
    TreeNode* s = tree.AddSkin("S (" + code + ")");
    tree.AddSection(s, "Body", &body);
    tree.AddSection(s, "Mask", &masked);
    return s;
  }
  TObjetoTextura* Add(TreeNode* skin, Bitmap image, const std::string& id, bool inMasked = false) {
    auto t = std::make_unique<TObjetoTextura>();
    t->Identifier = id;
    t->Description = id;
    t->Image = std::make_unique<Bitmap>(std::move(image));
    // Taken before the move, because the tree owns the texture afterwards; the pointer is good
    // while the tree keeps it.
    TObjetoTextura* raw = t.get();
    tree.AddTexture(skin->Child(inMasked ? 1 : 0), std::move(t));
    return raw;
  }
};

Bitmap MaskedPicture() {
  Bitmap b(8, 8, PixelFormat::Bits8);
  b.Colors()[0] = Rgb{255, 0, 255};
  b.Colors()[1] = Rgb{10, 200, 30};
  b.Colors()[2] = Rgb{255, 0, 255};  // the transparent colour again under another index
  // Diagonal stripes use indexes 0, 1 and 2 in turn, so both entries of the transparent colour
  // really occur.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>((x + y) % 3);
  return b;
}

TEST(Palettes, PalettedTextureKeepsItsTransparentColour) {
  Project p;
  TreeNode* s = p.Skin("abcd");
  TObjetoTextura* t = p.Add(s, MaskedPicture(), "m", true);
  test::ScriptedDialogs d;
  GeneratePalettes(p.tree, ProjectOptions{}, d);
  ASSERT_TRUE(t->Processed && t->Palette);
  EXPECT_EQ(t->Processed->Format(), PixelFormat::Bits8);
  EXPECT_EQ((*t->Palette)[0], (Rgb{255, 0, 255}));
  EXPECT_EQ(t->Processed->Colors()[0], (Rgb{255, 0, 255}));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int src = (x + y) % 3;
      uint8_t idx = t->Processed->ScanLine(y)[x];
      // Source indexes 0 and 2 must merge into 0. Other pixels may get any index as long as the
      // colour is unchanged.
      if (src != 1)
        EXPECT_EQ(idx, 0) << x << "," << y;
      else
        EXPECT_EQ(t->Processed->Colors()[idx], (Rgb{10, 200, 30}));
    }
  EXPECT_FALSE(d.ProgressOpen);
  EXPECT_EQ(d.Log.front().Text, "Generating palettes...");
}

TEST(Palettes, GroupingInTheThreeModes) {
  auto run = [](PaletteMode mode) {
    Project p;
    TreeNode* a = p.Skin("aaaa");
    // A skin without textures must not use up a group number.
    p.Skin("empt");  // no textures
    TreeNode* b = p.Skin("bbbb");
    std::vector<TObjetoTextura*> t;
    t.push_back(p.Add(a, test::GradientPicture(4, 4, 1), "1"));
    t.push_back(p.Add(a, test::GradientPicture(4, 4, 2), "2"));
    t.push_back(p.Add(a, MaskedPicture(), "m", true));
    t.push_back(p.Add(b, test::GradientPicture(4, 4, 3), "3"));
    ProjectOptions o;
    o.ReducePalettes = mode;
    test::ScriptedDialogs d;
    GeneratePalettes(p.tree, o, d);
    std::vector<int> groups;
    for (auto* x : t) {
      EXPECT_TRUE(x->Palette);
      EXPECT_EQ(x->Palette->size(), 256u);
      groups.push_back(x->PaletteGroup);
    }
    return groups;
  };
  // The third texture is the masked one. It never shares a group with plain textures: per skin it
  // gets 1 between the 0 of its skin and the 2 of the next, and with one for all it still stands
  // apart.
  EXPECT_EQ(run(PaletteMode::OnePerTexture), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(run(PaletteMode::OnePerSkin), (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(run(PaletteMode::OneForAll), (std::vector<int>{0, 0, 1, 0}));
}

}  // namespace
}  // namespace korvane
