/*
 * Checks how the preview picks a texture for the sections of a model under the chosen skin, team
 * and face, and how the outcome becomes materials and drawing order. The fixture builds a model
 * and a project tree whose section nodes point at the model's parts; tests hang textures in it
 * with Add, and Slots then loads the lists, makes the choice and calls FillSectionSlots. Expected
 * textures are recognised by ImageName, which is the file name given to Add. The
 * TexturingMaterials tests do without the fixture and fill the slots by hand for MaterialForSlot
 * and ApplySectionSlots.
 */
#include "preview/preview_texturing.h"

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "platform/zip_archive.h"
#include "preview_fixtures.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Picture;
using test::ScriptedDialogs;
using test::TempDir;
using test::TextureRecord;

constexpr uint32_t kTeamFace = TModeloPart::AllowsTeam | TModeloPart::AllowsFace;

// Flags carries the section number in its low bits next to the option bits, so a caller passes
// both or-ed together, as in 2 | AllowsTeam. The model owns the part from here on.
void AddSection(TModelo& model, const std::string& name, uint32_t flags) {
  auto part = std::make_unique<TModeloPart>();
  part->Flags = flags;
  model.Parts.push_back({name, std::move(part)});
}

// A model with sections 1 (teams and faces), 2 (teams), 3 (neither), 4 (masked),
// 5 (talk texture), and a skin "Red Fox" whose textures are named by their file names.
class Texturing : public testing::Test {
 protected:
  void SetUp() override {
    AddSection(model_, "Body", 1 | kTeamFace);
    AddSection(model_, "Legs", 2 | TModeloPart::AllowsTeam);
    AddSection(model_, "Head", 3);
    AddSection(model_, "Cape", 4 | TModeloPart::Masked);
    AddSection(model_, "Talk", 5 | TModeloPart::TalkTexture | kTeamFace);
    model_.TalkTextureIndex = 5;
    tree_.AddProject("SoldierSkins_x (Soldier)");
    // The order of these two calls matters: "Other" becomes entry 0 of the skin list and "Red Fox"
    // entry 1, which is why the tests set Selected to 1 to reach skin_.
    other_ = tree_.AddSkin("Other (othr)");
    skin_ = tree_.AddSkin("Red Fox (rfox)");
    // Runs after the last part is added and files the nodes by section number, not by position:
    // "Head" is Parts[2] but sections_[3].
    for (auto& entry : model_.Parts)
      sections_[entry.Part->SectionNumber()] =
          tree_.AddSection(skin_, entry.Name, entry.Part.get());
  }

  // Hangs a texture with a ready 8-bit picture under a section of "Red Fox". The tree owns the
  // texture; the returned pointer lets a test alter it before the slots are filled.
  TObjetoTextura* Add(int section, const std::string& description, const std::string& file,
                      Rgb color = {200, 0, 0}) {
    // The running count gives each texture its own identifier, so textures may share a description
    // without sharing an id.
    auto texture = TextureRecord(description, "id" + std::to_string(++count_), file);
    if (!file.empty())
      texture->Processed = std::make_unique<Bitmap>(Picture(color, PixelFormat::Bits8));
    // Taken before the move below, which leaves the unique_ptr empty.
    TObjetoTextura* raw = texture.get();
    tree_.AddTexture(sections_[section], std::move(texture));
    return raw;
  }

  // Fills the slots for "Red Fox" the way a user's choice would. The lists are loaded before
  // Select runs, because loading resets their selection. An empty modelFile leaves no place to
  // find wire bitmaps.
  SectionSlots Slots(const std::string& team, const std::string& face, ScriptedDialogs& dialogs,
                     const std::string& modelFile = {}, bool highRes = false) {
    SkinSelectionList skins;
    korvane::LoadSkins(tree_, skins, teams_, faces_);
    skins.Selected = 1;
    korvane::LoadTeams(skins, teams_);
    korvane::LoadFaces(skins, faces_);
    Select(teams_, team);
    Select(faces_, face);
    return FillSectionSlots(model_, modelFile, {skins.SelectedNode(), &teams_, &faces_, highRes},
                            dialogs);
  }
  // Selects the entry with exactly this text. When none matches, the selection stays at -1, which
  // callers can detect with HasSelection.
  static void Select(SelectionList& list, const std::string& text) {
    list.Selected = -1;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Items[static_cast<size_t>(i)] == text) list.Selected = i;
  }

  // Declared before tree_, so it is destroyed after it: the tree's section nodes hold plain
  // pointers to parts this model owns.
  TModelo model_;
  ArbolTexturas tree_;
  TreeNode* skin_ = nullptr;
  TreeNode* other_ = nullptr;
  TreeNode* sections_[16] = {};
  SelectionList teams_, faces_;
  int count_ = 0;
};

TEST_F(Texturing, HighResolutionSourcesAreShownWholeInFullColourWhenAsked) {
  // Sets the box the sources are measured against: 32 is 8 times 4, a power of two, while the 24
  // used further down is 8 times 3 and does not qualify.
  model_.Parts[2].Part->Width = model_.Parts[2].Part->Height = 8;  // Head
  TObjetoTextura* head = Add(3, "< Default >", "head");
  head->Processed = std::make_unique<Bitmap>(32, 32, PixelFormat::Bits24);
  // With a palette present the ordinary path reduces the 24-bit source to 8 bits; without one it
  // would stay at 24 bits and the two modes could not be told apart by format.
  head->Palette = std::make_unique<Palette>(256, Rgb{9, 9, 9});
  ScriptedDialogs dialogs;
  const SectionSlots plain = Slots("< Default >", "< Default >", dialogs);
  ASSERT_TRUE(plain[3].Image);
  EXPECT_EQ(plain[3].Image->Format(), PixelFormat::Bits8);  // reduced against its palette
  const SectionSlots whole = Slots("< Default >", "< Default >", dialogs, {}, true);
  ASSERT_TRUE(whole[3].Image);
  EXPECT_EQ(whole[3].Image->Format(), PixelFormat::Bits24);
  EXPECT_EQ(whole[3].Image->Width(), 32);
  // A source that is no power-of-two multiple of its section is shown as without the box.
  head->Processed = std::make_unique<Bitmap>(24, 24, PixelFormat::Bits24);
  EXPECT_EQ(Slots("< Default >", "< Default >", dialogs, {}, true)[3].Image->Format(),
            PixelFormat::Bits8);
}

// Repeated names must be listed once, in order of first appearance. "Small" comes from section 3,
// which allows neither teams nor faces, so the lists do not depend on a section's flags.
TEST_F(Texturing, ListsComeFromTheSelectedSkin) {
  Add(1, "< Default >", "a");
  Add(1, "<Red Team>", "b");
  Add(1, "<Red Team>Big Head", "c");
  Add(2, "<Blue Team>", "d");
  Add(2, "<Red Team>", "e");
  Add(3, "Big Head", "f");
  Add(3, "Small", "g");
  tree_.AddTexture(tree_.AddSection(other_, "Body", model_.Parts[0].Part.get()),
                   TextureRecord("<Gold Team>Elsewhere", "x", "x"));

  SkinSelectionList skins;
  SelectionList teams, faces;
  korvane::LoadSkins(tree_, skins, teams, faces);
  EXPECT_EQ(skins.Items, (std::vector<std::string>{"Other (othr)", "Red Fox (rfox)"}));
  EXPECT_EQ(skins.Selected, 0);
  // The other skin's sole texture is "<Gold Team>Elsewhere", so "< Default >" is listed even
  // though no texture bears it.
  EXPECT_EQ(teams.Items, (std::vector<std::string>{"< Default >", "<Gold Team>"}));
  EXPECT_EQ(faces.Items, (std::vector<std::string>{"< Default >", "Elsewhere"}));

  skins.Selected = 1;
  // Changing Selected does not refresh the lists; these calls do, and they must replace the old
  // entries, or "<Gold Team>" would linger.
  korvane::LoadTeams(skins, teams);
  korvane::LoadFaces(skins, faces);
  EXPECT_EQ(teams.Items, (std::vector<std::string>{"< Default >", "<Red Team>", "<Blue Team>"}));
  EXPECT_EQ(teams.Selected, 0);
  EXPECT_EQ(faces.Items, (std::vector<std::string>{"< Default >", "Big Head", "Small"}));

  // An empty project: no skin, empty lists.
  ArbolTexturas empty;
  // The lists still hold the entries from above, so this also proves that they are emptied, "<
  // Default >" included.
  korvane::LoadSkins(empty, skins, teams, faces);
  EXPECT_EQ(skins.Count(), 0);
  EXPECT_EQ(teams.Count(), 0);
  EXPECT_EQ(faces.Selected, -1);
}

TEST_F(Texturing, SearchTextureMatchesTheNameBeforeTheIdentifier) {
  // The whole name has to match: the longer "<Red Team>Big" must not be taken for "<Red Team>",
  // nor may the cut-off "<Red Team" find anything. A null section yields null.
  TObjetoTextura* red = Add(1, "<Red Team>", "r");
  Add(1, "<Red Team>Big", "rb");
  EXPECT_EQ(SearchTexture(sections_[1], "<Red Team>"), red);
  EXPECT_EQ(SearchTexture(sections_[1], "<Red Team"), nullptr);
  EXPECT_EQ(SearchTexture(sections_[1], "<Blue Team>"), nullptr);
  EXPECT_EQ(SearchTexture(nullptr, "<Red Team>"), nullptr);
}

// A section whose names hold no skin code (a pack every skin wears) shows another skin's
// texture on a skin that holds none there; a section named after the skin does not.
TEST_F(Texturing, ASectionTheSkinsShareShowsAnotherSkinsTexture) {
  // Both skins' "Head" nodes refer to this one part, so changing its format below affects the two
  // alike. Section 3 of "Red Fox" is left without a texture.
  TModeloPart& head = *model_.Parts[2].Part;
  TreeNode* otherHead = tree_.AddSection(other_, "Head", &head);
  tree_.AddTexture(otherHead, TextureRecord("< Default >", "", "3-shared"));
  for (const bool shared : {true, false}) {
    head.FormatNoTeamNoFace = shared ? "pack" : "%SKIN%%SECTION%";
    ScriptedDialogs dialogs;
    SectionSlots slots = Slots("< Default >", "< Default >", dialogs);
    EXPECT_EQ(slots[3].ImageName, shared ? "3-shared" : "wire") << shared;
  }
}

TEST_F(Texturing, TextureChoiceAndFallbacks) {
  Add(1, "< Default >", "1-default");
  Add(1, "<Red Team>", "1-red");
  Add(1, "<Red Team>Big", "1-red-big");
  Add(1, "< Default >Big", "1-big");
  // The record is still needed: it puts "<Blue Team>" in the team list, so the last case can
  // select it and then fall back to "1-default".
  Add(1, "<Blue Team>", "");  // no file: passed over
  Add(2, "< Default >", "2-default");
  Add(2, "<Red Team>", "2-red");
  Add(2, "<Red Team>Big", "2-red-big");
  Add(3, "< Default >", "3-default");
  Add(3, "<Red Team>", "3-red");

  // A choice of team and face with the image names expected in sections 1 and 2. For "<Red Team>"
  // and "Big", section 2 drops the face and takes "2-red", although "2-red-big" exists.
  struct Case {
    const char* team;
    const char* face;
    const char* s1;
    const char* s2;
  } cases[] = {
      {"< Default >", "< Default >", "1-default", "2-default"},
      {"<Red Team>", "< Default >", "1-red", "2-red"},
      {"<Red Team>", "Big", "1-red-big", "2-red"},  // section 2 allows no faces
      {"< Default >", "Big", "1-big", "2-default"},
      {"<Blue Team>", "< Default >", "1-default", "2-default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.team << " / " << c.face);
    ScriptedDialogs dialogs;
    SectionSlots slots = Slots(c.team, c.face, dialogs);
    EXPECT_EQ(slots[1].ImageName, c.s1);
    EXPECT_EQ(slots[2].ImageName, c.s2);
    // "3-red" exists, but section 3 ignores the chosen team, so this holds in all five cases.
    EXPECT_EQ(slots[3].ImageName, "3-default");  // neither teams nor faces
    EXPECT_TRUE(slots[1].Loaded);
    EXPECT_TRUE(slots[1].Present);
    EXPECT_FALSE(slots[6].Present);  // the model has no section 6
    EXPECT_TRUE(dialogs.Messages().empty());
  }
}

// A round trip: the list entries derived from a texture node, once selected, must lead
// SectionTexture back to that same texture.
TEST_F(Texturing, TheListsATextureNodeNamesShowThatTexture) {
  Add(1, "< Default >", "a");
  Add(1, "<Red Team>", "b");
  Add(1, "<Red Team>Big Head", "c");
  Add(1, "< Default >Big Head", "d");
  Add(2, "<Blue Team>", "e");
  Add(3, "< Default >", "f");
  SkinSelectionList skins;
  korvane::LoadSkins(tree_, skins, teams_, faces_);
  skins.Selected = 1;
  korvane::LoadTeams(skins, teams_);
  korvane::LoadFaces(skins, faces_);
  int checked = 0;
  tree_.ForEach([&](TreeNode& node) {
    // Levels count from the project at 0, then skin, section and texture, so level 3 holds the
    // textures and the grandparent is the skin.
    if (node.Level() != 3 || node.Parent()->Parent() != skin_) return;
    const TextureListEntries entries = ListEntriesOfTexture(node);
    Select(teams_, entries.Team);
    Select(faces_, entries.Face);
    ASSERT_TRUE(teams_.HasSelection()) << node.Caption();
    ASSERT_TRUE(faces_.HasSelection()) << node.Caption();
    EXPECT_EQ(SectionTexture(*node.Parent()->Part(), {skin_, &teams_, &faces_}), node.Texture())
        << node.Caption();
    ++checked;
  });
  // Guards against passing without testing anything, should the walk skip nodes: six textures were
  // added above.
  EXPECT_EQ(checked, 6);
}

TEST_F(Texturing, PicturesTakenAsTheyAreOrReduced) {
  TObjetoTextura* body = Add(1, "< Default >", "body");
  body->Processed = std::make_unique<Bitmap>(Picture({10, 200, 30}));
  // The picture's colour is entry 1 here, hence the index of 1 expected below.
  body->Palette = std::make_unique<Palette>(Palette{{0, 0, 0}, {10, 200, 30}});
  TObjetoTextura* legs = Add(2, "< Default >", "legs");
  legs->Processed = std::make_unique<Bitmap>(Picture({1, 2, 3}, PixelFormat::Bits4));
  Add(4, "< Default >", "cape", {7, 7, 7});

  ScriptedDialogs dialogs;
  SectionSlots slots = Slots("< Default >", "< Default >", dialogs);
  ASSERT_TRUE(slots[1].Image);
  EXPECT_EQ(slots[1].Image->Format(), PixelFormat::Bits8);  // reduced against its palette
  EXPECT_EQ(slots[1].Image->Index(0, 0), 1);
  // Paletted describes the source, not the shown picture: this one is 8 bits now but came from 24,
  // and masking depends on the difference.
  EXPECT_FALSE(slots[1].Paletted);
  ASSERT_TRUE(slots[2].Image);
  EXPECT_EQ(slots[2].Image->Format(), PixelFormat::Bits8);  // 4 bits widened, palette kept
  EXPECT_EQ(slots[2].Image->Colors()[1], (Rgb{1, 2, 3}));
  EXPECT_TRUE(slots[2].Paletted);
  EXPECT_TRUE(slots[4].Paletted);
  EXPECT_TRUE(slots[4].Masked);
  EXPECT_FALSE(slots[3].Loaded);  // no texture and no wire bitmap
  EXPECT_EQ(slots[3].ImageName, "wire");
  EXPECT_TRUE(slots[5].Talk);
  // Without a texture the talk section has an empty name, where an ordinary section such as 3
  // reports "wire".
  EXPECT_EQ(slots[5].ImageName, "");
}

TEST_F(Texturing, TextureFilesAndWireBitmapsFromDisk) {
  TempDir dir;
  WriteImageFile(dir.File("head.png"), Picture({1, 2, 3}));
  // Dropping the prepared picture forces a read from the file.
  Add(3, "< Default >", dir.File("head.png"))->Processed.reset();
  TObjetoTextura* missing = Add(2, "< Default >", dir.File("missing.png"));
  missing->Processed.reset();
  Bitmap wire = Picture({128, 128, 128}, PixelFormat::Bits4);
  // Wire bitmaps are found by name: the model file's name without its extension, then "Wire" and
  // the section number, so Model.kvre leads to ModelWire1.bmp for section 1.
  test::WriteFileBytes(dir.File("ModelWire1.bmp"), EncodeBmp(wire));

  ScriptedDialogs dialogs;
  SectionSlots slots = Slots("< Default >", "< Default >", dialogs, dir.File("Model.kvre"));
  EXPECT_TRUE(slots[3].Loaded);
  EXPECT_EQ(slots[3].Image->Format(), PixelFormat::Bits24);  // no palette to reduce against
  EXPECT_FALSE(slots[3].Paletted);
  EXPECT_FALSE(slots[2].Loaded);
  // A missing texture file earns one message; the absent wire bitmaps add none.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Cannot load texture: " + dir.File("missing.png"));
  // Once the texture's reader has told why, the preview says nothing more.
  for (const bool gone : {true, false}) {
    // Either sign is enough to silence the preview, so each is tried alone: Missing without an
    // error text, then an error text without Missing.
    missing->Missing = gone;
    missing->LoadError = gone ? "" : "damaged: the picture data ends early";
    ScriptedDialogs told;
    Slots("< Default >", "< Default >", told, dir.File("Model.kvre"));
    EXPECT_TRUE(told.Messages().empty()) << gone;
  }
  missing->Missing = false;
  missing->LoadError.clear();
  // These are still the slots of the first run, since the loop above discards its results.
  EXPECT_TRUE(slots[1].Loaded);  // the wire bitmap, taken as it is
  EXPECT_TRUE(slots[1].Paletted);
  EXPECT_EQ(slots[1].Image->Colors()[1], (Rgb{128, 128, 128}));
  EXPECT_FALSE(slots[4].Loaded);  // its wire bitmap is missing: silently wire lines

  // Inside a compressed model extension the wire bitmap is an archive entry.
  zip::PutEntry(dir.File("Packed.kvrez"), "PackedWire4.bmp", EncodeBmp(wire));
  ScriptedDialogs quiet;
  slots = Slots("< Default >", "< Default >", quiet, dir.File("Packed.kvrez"));
  EXPECT_TRUE(slots[4].Loaded);
  // The loose ModelWire1.bmp in the same directory does not serve here, because its name belongs
  // to another model file.
  EXPECT_FALSE(slots[1].Loaded);
}

// Outlines win first: a talk, absent or unloaded slot is drawn as lines whatever its other flags.
// Among filled slots, blending needs masking switched on and either a translucent section or a
// masked one with a paletted source.
TEST(TexturingMaterials, DecisionPerSlot) {
  auto image = std::make_shared<const Bitmap>(Picture({9, 9, 9}, PixelFormat::Bits8));
  struct Case {
    const char* what;
    // All but masking are copied into the slot; masking is the setting passed to MaterialForSlot.
    bool talk, present, loaded, masked, translucent, paletted, masking;
    PolygonMode mode;
    BlendingMode blending;
    ImageAlphaMode alpha;
    TextureMode texture;
    // Expected to be true exactly in the rows that blend, since those actors have to be drawn
    // after the opaque ones.
    bool last;
  } cases[] = {
      {"talk", true, true, true, false, false, true, true, PolygonMode::Lines, BlendingMode::Opaque,
       ImageAlphaMode::Default, TextureMode::Decal, false},
      {"absent", false, false, false, false, false, false, true, PolygonMode::Lines,
       BlendingMode::Opaque, ImageAlphaMode::Default, TextureMode::Decal, false},
      {"not loaded", false, true, false, true, false, false, true, PolygonMode::Lines,
       BlendingMode::Opaque, ImageAlphaMode::Default, TextureMode::Decal, false},
      {"plain", false, true, true, false, false, true, true, PolygonMode::Fill,
       BlendingMode::Opaque, ImageAlphaMode::Default, TextureMode::Modulate, false},
      {"masked paletted", false, true, true, true, false, true, true, PolygonMode::Fill,
       BlendingMode::Transparency, ImageAlphaMode::FromTransparentColor, TextureMode::Modulate,
       true},
      {"masked reduced from 24 bits", false, true, true, true, false, false, true,
       PolygonMode::Fill, BlendingMode::Opaque, ImageAlphaMode::Default, TextureMode::Modulate,
       false},
      {"masked, masking off", false, true, true, true, false, true, false, PolygonMode::Fill,
       BlendingMode::Opaque, ImageAlphaMode::Default, TextureMode::Modulate, false},
      {"translucent", false, true, true, false, true, false, true, PolygonMode::Fill,
       BlendingMode::Transparency, ImageAlphaMode::Fixed, TextureMode::Replace, true},
      {"translucent, masking off", false, true, true, false, true, false, false, PolygonMode::Fill,
       BlendingMode::Opaque, ImageAlphaMode::Default, TextureMode::Modulate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SectionSlot slot;
    slot.Talk = c.talk;
    slot.Present = c.present;
    slot.Loaded = c.loaded;
    slot.Image = c.loaded ? image : nullptr;
    slot.Masked = c.masked;
    slot.Translucent = c.translucent;
    slot.Paletted = c.paletted;
    bool last = false;
    SceneMaterial m = MaterialForSlot(slot, c.masking, last);
    EXPECT_EQ(m.FrontMode, c.mode);
    EXPECT_EQ(m.BackMode, c.mode);
    EXPECT_EQ(m.TextureEnabled, c.mode == PolygonMode::Fill);
    EXPECT_EQ(m.Blending, c.blending);
    EXPECT_EQ(m.ImageAlpha, c.alpha);
    EXPECT_EQ(m.Mode, c.texture);
    EXPECT_EQ(last, c.last);
    if (c.alpha == ImageAlphaMode::FromTransparentColor) {
      // The colour to drop is black, not the {9, 9, 9} the picture was made with.
      EXPECT_EQ(m.TransparentColor, (Rgb{0, 0, 0}));
    }
    if (c.alpha == ImageAlphaMode::Fixed) {
      // 128 of 255 is about half opacity.
      EXPECT_EQ(m.FixedAlpha, 128);
    }
  }
}

TEST(TexturingMaterials, TransparentActorsMoveLastAndTheTalkSpriteShowsItsTexture) {
  PreviewScene scene;
  SectionSlots slots;
  auto image = std::make_shared<const Bitmap>(Picture({9, 9, 9}, PixelFormat::Bits8));
  for (int s = 1; s <= 5; ++s) {
    slots[s].Present = slots[s].Loaded = slots[s].Paletted = true;
    slots[s].Image = image;
  }
  slots[2].Masked = true;
  slots[1].Translucent = true;
  slots[5].Talk = true;
  ApplySectionSlots(scene, slots, 5, true);
  EXPECT_FALSE(scene.FaceCulling);
  // Children count from 0 and sections from 1: translucent section 1 is child 0 and masked section
  // 2 is child 1, and they go to the end in section order.
  EXPECT_EQ(scene.PlayerChildren(), (std::array<int, 8>{2, 3, 4, 5, 6, 7, 0, 1}));
  EXPECT_TRUE(scene.HUD.Visible);
  // Compares shared pointers, so the HUD must hold the very same bitmap and not a copy.
  EXPECT_EQ(scene.HUD.Texture, image);
  EXPECT_EQ(scene.Actor(5).Material.FrontMode, PolygonMode::Lines);  // never on the model

  // A later run moves others behind; an actor stays where it was put.
  slots[2].Masked = false;
  slots[3].Masked = true;
  // Read before the second run, which must change it even though the slot still holds the same
  // image.
  const uint64_t revision = scene.Actor(1).Material.TextureRevision;
  ApplySectionSlots(scene, slots, -1, true);
  // Starting from 2 3 4 5 6 7 0 1, section 1 moves child 0 to the end, giving 2 3 4 5 6 7 1 0, and
  // section 3 then moves child 2 behind it. Child 1 is no longer masked but is not moved back.
  EXPECT_EQ(scene.PlayerChildren(), (std::array<int, 8>{3, 4, 5, 6, 7, 1, 0, 2}));
  EXPECT_FALSE(scene.HUD.Visible);  // no talk section
  EXPECT_NE(scene.Actor(1).Material.TextureRevision, revision);
}

}  // namespace
}  // namespace korvane
