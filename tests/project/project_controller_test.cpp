// The controller of what follows a command, without a window: the order of its steps, and
// palettes made aside for just the groups an edit changed, equal to a full generation's.
#include "project/project_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/model_description.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

// Two model parts in one project, and a controller whose view callbacks record calls instead of
// drawing. The order of the members matters: the controller is declared last, so it is destroyed
// first, while the workspace and the lists its callbacks write to still exist. The callbacks hold
// this, so a Fixture must not be copied or moved.
struct Fixture {
  TModeloPart body, head;
  test::TempDir dir;
  Workspace ws{dir.Path().string()};
  test::ScriptedDialogs dialogs;
  std::vector<std::string> steps;
  std::vector<TObjetoTextura*> shown;
  ProjectController controller{ws, View()};

  Fixture() {
    body.Flags = 1;
    head.Flags = 2;
    ws.Tree.AddProject("P (x)");
  }
  ControllerView View() {
    ControllerView view;
    // ShowPictures also keeps the textures it was given; a later call replaces the list, so shown
    // holds the last call's textures while steps keeps growing.
    view.ShowPictures = [this](const std::vector<TObjetoTextura*>& textures) {
      steps.push_back("pictures");
      shown = textures;
    };
    view.ShowPalettes = [this] { steps.push_back("palettes"); };
    view.RefreshSelectors = [this] { steps.push_back("selectors"); };
    view.UpdateUndoMenu = [this] { steps.push_back("undo menu"); };
    return view;
  }
  // Adds a texture to the skin's section at that index. The raw pointer is taken before the move
  // because the tree owns the texture afterwards and the tests still need to reach it. The seed
  // gives both name and picture: seed 3 makes "t3".
  TObjetoTextura* Add(TreeNode* skin, int section, unsigned seed) {
    auto t = std::make_unique<TObjetoTextura>();
    t->Identifier = t->Description = "t" + std::to_string(seed);
    t->Image = std::make_unique<Bitmap>(test::PlasmaPicture(32, seed));
    TObjetoTextura* raw = t.get();
    ws.Tree.AddTexture(skin->Child(section), std::move(t));
    return raw;
  }
  // Two skins of a body and a head texture each.
  std::vector<TObjetoTextura*> Build() {
    // Tests index this list: 0 is the Body of aaaa, 1 its Head, 2 the Body of bbbb, 3 its Head,
    // with seeds 1 to 4. Options that a test varies from the start must be set before Build, which
    // generates with them.
    std::vector<TObjetoTextura*> textures;
    for (const char* code : {"aaaa", "bbbb"}) {
      TreeNode* skin = ws.Tree.AddSkin(std::string("S (") + code + ")");
      ws.Tree.AddSection(skin, "Body", &body);
      ws.Tree.AddSection(skin, "Head", &head);
      textures.push_back(Add(skin, 0, static_cast<unsigned>(textures.size() + 1)));
      textures.push_back(Add(skin, 1, static_cast<unsigned>(textures.size() + 1)));
    }
    // Gives the tests a settled start: the palettes are made directly and AdoptPalettes has the
    // controller take them as current. The log is emptied last, so later checks see just what
    // follows.
    GeneratePalettes(ws.Tree, ws.Options, dialogs);
    controller.AdoptPalettes();
    dialogs.Log.clear();
    return textures;
  }
};

// Changes the picture along its diagonal and tells no one; calling Changed is up to the test. x
// serves as row as well as column, so the picture must be at least as high as it is wide.
void Scribble(TObjetoTextura& t, uint8_t value) {
  Bitmap& picture = t.Image.Edit();
  for (int x = 0; x < picture.Width(); ++x) picture.SetPixel(x, x, {value, 0, value});
}

// What a full generation makes of the same project, texture by texture.
struct Made {
  Bitmap Processed;
  Palette Colours;
  int Group;
};
std::vector<Made> FullGeneration(Fixture& f) {
  ArbolTexturas copy;
  copy.AddProject("P (x)");
  std::vector<Made> made;
  // Generated over the live tree, then the live results put back as they were.
  std::vector<std::tuple<TObjetoTextura*, std::shared_ptr<const Bitmap>, Palette, int>> saved;
  // Saved in ForEach order, which is also the order of the results; ExpectAsFullGeneration walks
  // the tree the same way and pairs them by position. The palette is copied because the texture
  // owns it, while the shared pointer is enough to keep the processed picture alive.
  f.ws.Tree.ForEach([&](TreeNode& node) {
    if (TObjetoTextura* t = node.Texture())
      saved.emplace_back(t, t->Processed, t->Palette ? *t->Palette : Palette(), t->PaletteGroup);
  });
  GeneratePalettes(f.ws.Tree, f.ws.Options, f.dialogs);
  for (auto& [t, processed, palette, group] : saved) {
    // The new results are copied out before the next lines overwrite them. The saved palette goes
    // back as a new object with the same colours, so an address of a texture's Palette taken
    // before this call is of no use after it.
    made.push_back({*t->Processed, *t->Palette, t->PaletteGroup});
    t->Processed = processed;
    t->Palette = std::make_unique<Palette>(palette);
    t->PaletteGroup = group;
  }
  return made;
}

void ExpectAsFullGeneration(Fixture& f, const char* label) {
  const std::vector<Made> expected = FullGeneration(f);
  size_t i = 0;
  // The assertions stand in a lambda, so a failed one ends the check of that node alone and the
  // walk goes on.
  f.ws.Tree.ForEach([&](TreeNode& node) {
    TObjetoTextura* t = node.Texture();
    if (!t) return;
    ASSERT_LT(i, expected.size());
    ASSERT_TRUE(t->Processed && t->Palette) << label << " " << t->Identifier;
    EXPECT_TRUE(t->Processed->Pixels() == expected[i].Processed.Pixels())
        << label << " " << t->Identifier;
    EXPECT_EQ(*t->Palette, expected[i].Colours) << label << " " << t->Identifier;
    EXPECT_EQ(t->PaletteGroup, expected[i].Group) << label << " " << t->Identifier;
    ++i;
  });
}

TEST(ProjectController, AnEditShowsAtOnceAndItsPalettesFollowAsAFullGenerationMakesThem) {
  for (PaletteMode mode :
       {PaletteMode::OnePerTexture, PaletteMode::OnePerSkin, PaletteMode::OneForAll}) {
    Fixture f;
    f.ws.Options.ReducePalettes = mode;
    const std::vector<TObjetoTextura*> textures = f.Build();
    // Cleared so that the check further down can see Changed set it.
    f.ws.ProjectModified = false;
    Scribble(*textures[2], 250);
    f.controller.Changed(ProjectChange::Pictures);
    // The command's own steps are done before any palette exists.
    EXPECT_EQ(f.steps, (std::vector<std::string>{"pictures", "undo menu"}))
        << static_cast<int>(mode);
    EXPECT_EQ(f.shown, (std::vector<TObjetoTextura*>{textures[2]}));
    EXPECT_TRUE(f.ws.ProjectModified);
    EXPECT_FALSE(f.controller.PalettesCurrent());
    f.controller.WaitUntilIdle();
    EXPECT_EQ(f.steps.back(), "palettes");
    EXPECT_TRUE(f.controller.PalettesCurrent());
    // Checked before ExpectAsFullGeneration, which hands the same dialogs to a generation of its
    // own.
    EXPECT_TRUE(f.dialogs.Log.empty()) << "no window, no box";
    EXPECT_FALSE(f.dialogs.Busy);
    ExpectAsFullGeneration(f, "after an edit");
  }
}

TEST(ProjectController, OnlyTheEditedTexturesGroupIsMadeAgain) {
  // The edit goes to index 2, the Body of bbbb. With a palette per texture that one alone is
  // remade; with one per skin index 3, the Head of the same skin, follows; with one for all, all
  // four.
  const struct {
    PaletteMode Mode;
    std::vector<bool> Remade;  // per texture: a new processed picture or palette
  } cases[] = {
      {PaletteMode::OnePerTexture, {false, false, true, false}},
      {PaletteMode::OnePerSkin, {false, false, true, true}},
      {PaletteMode::OneForAll, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.ws.Options.ReducePalettes = c.Mode;
    const std::vector<TObjetoTextura*> textures = f.Build();
    // Addresses from before the edit. An untouched group must keep the very same objects;
    // comparing colours could not tell that from an equal palette made again.
    std::vector<const Palette*> palettes;
    std::vector<const Bitmap*> processed;
    for (TObjetoTextura* t : textures) {
      palettes.push_back(t->Palette.get());
      processed.push_back(t->Processed.get());
    }
    Scribble(*textures[2], 250);
    f.controller.Changed(ProjectChange::Pictures);
    f.controller.WaitUntilIdle();
    for (size_t i = 0; i < textures.size(); ++i) {
      EXPECT_EQ(textures[i]->Palette.get() != palettes[i], c.Remade[i])
          << static_cast<int>(c.Mode) << " " << i;
      // Only the edited picture is processed again.
      EXPECT_EQ(textures[i]->Processed.get() != processed[i], i == 2)
          << static_cast<int>(c.Mode) << " " << i;
    }
  }
}

TEST(ProjectController, RepeatedEditsMakeOneMoreJobAndTheLastPictureWins) {
  Fixture f;
  const std::vector<TObjetoTextura*> textures = f.Build();
  for (uint8_t value : {10, 60, 110, 160, 210}) {
    Scribble(*textures[0], value);
    f.controller.Changed(ProjectChange::Pictures);
  }
  // The first job runs; the four requests after it are one job more, made once it ends.
  EXPECT_EQ(f.controller.JobsStarted(), 1);
  f.controller.WaitUntilIdle();
  // The first job worked from the picture with value 10, stale by the time it ends, so its result
  // is dropped. The second works from 210 and is the one shown.
  EXPECT_EQ(f.controller.JobsStarted(), 2);
  EXPECT_EQ(std::count(f.steps.begin(), f.steps.end(), "palettes"), 1)
      << "the dropped result is not shown";
  ExpectAsFullGeneration(f, "after five edits");
}

TEST(ProjectController, TreeAndOptionChangesMakeWhatTheyChanged) {
  Fixture f;
  f.ws.Options.ReducePalettes = PaletteMode::OnePerSkin;
  const std::vector<TObjetoTextura*> textures = f.Build();
  // A texture added to the first skin: that skin's group again, the selectors told.
  f.Add(f.ws.Tree.Project()->Child(0), 0, 99);
  f.controller.Changed(ProjectChange::Tree);
  EXPECT_EQ(f.steps, (std::vector<std::string>{"selectors", "undo menu"}));
  f.controller.WaitUntilIdle();
  ExpectAsFullGeneration(f, "after an added texture");
  // Taken after the check above, because FullGeneration puts a new Palette object into the
  // textures; an older address would differ for that reason alone.
  const Palette* second = textures[3]->Palette.get();
  EXPECT_EQ(textures[3]->Palette.get(), second);

  // Brightness applies to the whole project, so texture 3, whose own picture was not touched, must
  // get a new palette as well.
  f.ws.Options.Brightness = 70;
  f.controller.Changed(ProjectChange::Options);
  f.controller.WaitUntilIdle();
  EXPECT_NE(textures[3]->Palette.get(), second) << "every group again";
  ExpectAsFullGeneration(f, "after brighter");
}

TEST(ProjectController, FinishPalettesMakesThemForTheCompileAndWaitsForARunningJob) {
  Fixture f;
  const std::vector<TObjetoTextura*> textures = f.Build();
  Scribble(*textures[1], 30);
  f.controller.Changed(ProjectChange::Pictures);
  Scribble(*textures[3], 90);  // told to no one yet: the compile makes it itself
  // Two changes are open here: texture 1 was announced through Changed, texture 3 was not.
  // FinishPalettes has to notice the second from the pictures themselves.
  f.controller.FinishPalettes(f.dialogs);
  EXPECT_FALSE(f.controller.JobRunning());
  EXPECT_TRUE(f.controller.PalettesCurrent());
  EXPECT_TRUE(f.dialogs.Log.empty()) << "the compile shows its own progress";
  ExpectAsFullGeneration(f, "finished");
}

TEST(ProjectController, AResultForAPictureChangedSinceIsNotApplied) {
  Fixture f;
  const std::vector<TObjetoTextura*> textures = f.Build();
  Scribble(*textures[0], 30);
  f.controller.RequestPalettes();
  const Palette* before = textures[0]->Palette.get();
  // Replaced behind the controller's back while the job runs: its result is stale, so the
  // controller makes the palette again instead of applying it.
  textures[0]->Image = SharedBitmap(test::PlasmaPicture(32, 77));
  f.controller.WaitUntilIdle();
  EXPECT_NE(textures[0]->Palette.get(), before);
  // One job for the scribbled picture, whose result is dropped, and one for the picture of seed
  // 77.
  EXPECT_EQ(f.controller.JobsStarted(), 2);
  ExpectAsFullGeneration(f, "replaced");
}

TEST(ProjectController, ALoadsFullGenerationIsTakenAsCurrentAndDropsARunningJob) {
  Fixture f;
  const std::vector<TObjetoTextura*> textures = f.Build();
  EXPECT_TRUE(f.controller.PalettesCurrent());
  Scribble(*textures[0], 30);
  f.controller.RequestPalettes();
  GeneratePalettes(f.ws.Tree, f.ws.Options, f.dialogs);
  f.controller.AdoptPalettes();
  // Taken after the generation, so it is the adopted palette. Were the running job's result
  // applied later, this address would change and a "palettes" step would be recorded.
  const Palette* adopted = textures[0]->Palette.get();
  f.controller.WaitUntilIdle();
  EXPECT_EQ(textures[0]->Palette.get(), adopted);
  EXPECT_EQ(std::count(f.steps.begin(), f.steps.end(), "palettes"), 0);
  EXPECT_TRUE(f.controller.PalettesCurrent());
}

}  // namespace
}  // namespace korvane
