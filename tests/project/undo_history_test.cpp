/*
 * These tests check the undo history, which keeps steps for tree changes, painted patches and
 * replaced pictures. A command makes its change and then records it, or is handed the history and
 * records it itself. Undo and redo swap the stored state with the present one, so steps have to be
 * taken back newest first. Beside the content, the tests follow the Modified mark, which must say
 * whether a picture differs from its file. A memory budget and the clearing of the tree limit how
 * long steps live.
 */
#include "project/undo_history.h"

#include <gtest/gtest.h>

#include "models/model_description.h"
#include "project/skin_commands.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"

namespace korvane {
namespace {

struct Fixture {
  TModeloPart part;
  ArbolTexturas tree;
  // The history is bound to the tree for its lifetime, so it is declared after the tree and
  // destroyed before it.
  UndoHistory history{tree};
  TreeNode* skin = nullptr;
  TreeNode* section = nullptr;

  Fixture() {
    part.Flags = 1 | TModeloPart::AllowsTeam;
    tree.AddProject("P (soldier)");
    skin = tree.AddSkin("Red Fox (abcd)");
    section = tree.AddSection(skin, "Body", &part);
  }
  // Adds a texture of one colour without recording a step, so each test decides whether the
  // addition can be undone.
  TreeNode* Texture(const std::string& identifier, Rgb colour) {
    auto t = std::make_unique<TObjetoTextura>();
    t->Identifier = identifier;
    t->Description = "< Default >" + identifier;
    t->Image = std::make_unique<Bitmap>(8, 8, PixelFormat::Bits24);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) t->Image.Edit().SetPixel(x, y, colour);
    return tree.AddTexture(section, std::move(t));
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (TreeNode* n : tree.Nodes()) out.push_back(n->Caption());
    return out;
  }
};

TEST(UndoHistory, AddDeleteAndRenameGoBackAndForth) {
  Fixture f;
  TreeNode* a = f.Texture("a", {1, 1, 1});
  // The node has to be in the tree before it is recorded, since the step describes an addition
  // already made.
  RecordAdded(f.history, f.tree, "Add Texture", {a});
  const auto withA = f.Captions();
  TreeNode* b = f.Texture("b", {2, 2, 2});
  RecordAdded(f.history, f.tree, "Add Texture", {b});
  DeleteUndoable(f.history, f.tree, "Delete Texture", a);
  // With a history passed in, EditTexture records the rename itself; recording it here as well
  // would make two steps of one.
  ASSERT_TRUE(EditTexture(f.tree, b, NameFromDialog("<Red Team>", "Big"), nullptr, &f.history));
  const auto last = f.Captions();
  EXPECT_EQ(f.history.UndoName(), "Edit Texture");

  ASSERT_TRUE(f.history.Undo());  // the rename
  EXPECT_EQ(b->Caption(), "< Default >b (b)");
  EXPECT_EQ(b->Texture()->Identifier, "b");
  EXPECT_EQ(f.history.RedoName(), "Edit Texture");
  ASSERT_TRUE(f.history.Undo());  // the delete: the same texture, pixels and all, is back
  ASSERT_EQ(f.section->ChildCount(), 2u);
  // Undoing the delete brings back the very same node, so the pointer taken before is valid again.
  // The history has to keep a deleted node alive for this, and later steps may refer to it.
  EXPECT_EQ(f.section->Child(0), a);
  EXPECT_EQ(a->Texture()->Image->Pixel(3, 3), (Rgb{1, 1, 1}));
  ASSERT_TRUE(f.history.Undo());  // b's add
  EXPECT_EQ(f.Captions(), withA);
  // The three redos run oldest first: the adding of b, the deletion of a, and the rename.
  EXPECT_TRUE(f.history.Redo());
  EXPECT_TRUE(f.history.Redo());
  EXPECT_TRUE(f.history.Redo());
  EXPECT_EQ(f.Captions(), last);
  EXPECT_FALSE(f.history.Redo());

  // A new step drops what could be redone.
  f.history.Undo();
  // The rename has just been undone and could be redone. Recording this delete discards it,
  // because it belongs to a course of changes that is no longer followed.
  DeleteUndoable(f.history, f.tree, "Delete Skin", f.skin);
  EXPECT_FALSE(f.history.CanRedo());
  EXPECT_EQ(f.tree.Project()->ChildCount(), 0u);
  f.history.Undo();
  EXPECT_EQ(f.tree.Project()->ChildCount(), 1u);
}

TEST(UndoHistory, StrokesAndReplacedPicturesSwapBack) {
  Fixture f;
  TreeNode* node = f.Texture("", {10, 10, 10});
  TObjetoTextura& t = *node->Texture();
  // A stroke over (2, 3)-(4, 4): the patch holds what was there.
  Bitmap before(3, 2, PixelFormat::Bits24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) before.SetPixel(x, y, t.Image->Pixel(2 + x, 3 + y));
  for (int y = 3; y < 5; ++y)
    for (int x = 2; x < 5; ++x) t.Image.Edit().SetPixel(x, y, {255, 0, 0});
  t.Modified = true;
  // The last argument is the Modified mark from before the stroke, which undo gives back. The
  // numbers 2 and 3 place the patch's top left corner in the picture.
  RecordPatch(f.history, t, "Paint Stroke", 2, 3, std::move(before), false);
  // A reload replaced the picture.
  auto painted = std::make_unique<Bitmap>(*t.Image);
  t.Image = std::make_unique<Bitmap>(4, 4, PixelFormat::Bits24);
  t.Modified = false;
  // The old picture is handed over with the mark it had, true, because the painted stroke was not
  // saved when the reload came.
  RecordPicture(f.history, t, "Reload Texture", std::move(painted), true);

  // The reload must go back first: the patch at (2, 3) fits the 8x8 picture and would reach
  // outside the 4x4 one.
  ASSERT_TRUE(f.history.Undo());
  EXPECT_EQ(t.Image->Width(), 8);
  EXPECT_EQ(t.Image->Pixel(3, 4), (Rgb{255, 0, 0})) << "the stroke is back, not the old picture";
  EXPECT_TRUE(t.Modified);
  ASSERT_TRUE(f.history.Undo());
  EXPECT_EQ(t.Image->Pixel(3, 4), (Rgb{10, 10, 10}));
  // This pixel lies just right of the stroke and must not be touched by putting the patch back.
  EXPECT_EQ(t.Image->Pixel(5, 4), (Rgb{10, 10, 10}));
  EXPECT_FALSE(t.Modified);
  ASSERT_TRUE(f.history.Redo());
  EXPECT_EQ(t.Image->Pixel(4, 3), (Rgb{255, 0, 0}));
  EXPECT_TRUE(t.Modified);
}

TEST(UndoHistory, UndoingAReloadMarksTheTextureExactlyWhenItDiffersFromTheFile) {
  const auto picture = [](Rgb colour) {
    Bitmap b(8, 8, PixelFormat::Bits24);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) b.SetPixel(x, y, colour);
    return SharedBitmap(std::move(b));
  };
  // A reload step compares the old picture with the one read from the file. If they differ,
  // undoing it leaves the texture unsaved; if the file was merely touched and has equal pixels,
  // the old picture still matches it and needs no mark.
  const struct {
    const char* Case;
    Rgb Before, File;
    bool ModifiedUndone;
  } cases[] = {
      {"the file changed", {10, 20, 30}, {200, 0, 0}, true},
      {"the file was only touched", {10, 20, 30}, {10, 20, 30}, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    TObjetoTextura& t = *f.Texture("a", c.Before)->Texture();
    // Reloaded: the file's picture, nothing unsaved.
    SharedBitmap before = t.Image;
    t.Image = picture(c.File);
    t.Modified = false;
    RecordReload(f.history, t, "Reload Texture", before);
    ASSERT_TRUE(f.history.Undo()) << c.Case;
    EXPECT_EQ(t.Image->Pixel(0, 0), c.Before) << c.Case;
    EXPECT_EQ(t.Modified, c.ModifiedUndone) << c.Case;
    ASSERT_TRUE(f.history.Redo()) << c.Case;
    EXPECT_EQ(t.Image->Pixel(0, 0), c.File) << c.Case;
    EXPECT_FALSE(t.Modified) << c.Case;
  }
}

TEST(UndoHistory, UndoingAStrokeAfterItsTextureWasSavedMarksTheTexture) {
  // Painted, saved (the file now holds the stroke), then undone: the picture differs from the
  // file, so the texture must be marked, for patches and whole pictures alike.
  for (const bool patch : {true, false}) {
    Fixture f;
    TObjetoTextura& t = *f.Texture("a", {10, 10, 10})->Texture();
    // This shares the picture as it was. Editing through the texture afterwards leaves the shared
    // one unchanged, so it can serve as the state to go back to.
    SharedBitmap picture = t.Image;
    t.Image.Edit().SetPixel(1, 1, {255, 0, 0});
    t.Modified = true;
    if (patch) {
      Bitmap before(1, 1, PixelFormat::Bits24);
      before.SetPixel(0, 0, {10, 10, 10});
      RecordPatch(f.history, t, "Paint Stroke", 1, 1, std::move(before), false);
    } else {
      RecordPictures(f.history, "Paint Stroke", {PictureChange{&t, picture, false}});
    }
    // What a save of the texture's file does to it.
    t.Modified = false;
    // The version tells the history that the file was written since the step was recorded. The
    // stored mark of false is then out of date: it described a file without the stroke.
    ++t.FileVersion;
    ASSERT_TRUE(f.history.Undo());
    EXPECT_EQ(t.Image->Pixel(1, 1), (Rgb{10, 10, 10}));
    EXPECT_TRUE(t.Modified) << (patch ? "patch" : "picture");
    // Redone, the picture is the one saved again: unmarked.
    ASSERT_TRUE(f.history.Redo());
    EXPECT_FALSE(t.Modified);
    ASSERT_TRUE(f.history.Undo());
    EXPECT_TRUE(t.Modified);
  }
  Fixture g;
  TObjetoTextura& u = *g.Texture("b", {1, 1, 1})->Texture();
  u.Modified = true;
  // With no save in between, the recorded marks still hold: false comes back on undo and true on
  // redo.
  RecordPatch(g.history, u, "Paint Stroke", 0, 0, Bitmap(1, 1, PixelFormat::Bits24), false);
  ASSERT_TRUE(g.history.Undo());
  EXPECT_FALSE(u.Modified);
  ASSERT_TRUE(g.history.Redo());
  EXPECT_TRUE(u.Modified);
}

TEST(UndoHistory, MemoryIsBoundedAndTheNewestStepsStay) {
  Fixture f;
  TObjetoTextura& t = *f.Texture("", {0, 0, 0})->Texture();
  // Pictures of 1 MiB each, far more than the budget holds.
  const int side = 592;  // 592 * 3 bytes a row, 592 rows: a little over 1 MiB
  // A picture takes 592 * 3 * 592 = 1051392 bytes against 1048576 in a MiB. One step per MiB of
  // budget would already overrun it, and the 100 more make sure that old steps are dropped.
  const size_t steps = UndoHistory::kByteBudget / (size_t{1} << 20) + 100;
  for (size_t i = 0; i < steps; ++i)
    RecordPicture(f.history, t, "Reload Texture",
                  std::make_unique<Bitmap>(side, side, PixelFormat::Bits24), false);
  EXPECT_LE(f.history.Bytes(), UndoHistory::kByteBudget);
  // The budget gives way to a minimum number of steps, so that a few very large pictures cannot
  // empty the history.
  EXPECT_GE(f.history.Steps(), UndoHistory::kMinimumSteps);
  EXPECT_LT(f.history.Steps(), steps);
  // Small steps are kept by the hundred.
  Fixture g;
  TObjetoTextura& u = *g.Texture("", {0, 0, 0})->Texture();
  for (int i = 0; i < 500; ++i)
    RecordPatch(g.history, u, "Paint Stroke", 0, 0, Bitmap(4, 4, PixelFormat::Bits24), true);
  // A 4x4 patch has 48 bytes of pixels, so 500 of them stay far below the budget and there is no
  // separate limit on the count that would drop them.
  EXPECT_EQ(g.history.Steps(), 500u);
}

TEST(UndoHistory, ANewTreeMakesTheStepsStale) {
  Fixture f;
  TreeNode* a = f.Texture("a", {1, 1, 1});
  RecordAdded(f.history, f.tree, "Add Texture", {a});
  EXPECT_TRUE(f.history.CanUndo());
  // The recorded steps refer to nodes that are gone with the old tree. They must no longer be
  // offered, and the name for the menu becomes empty.
  f.tree.Clear();
  EXPECT_FALSE(f.history.CanUndo());
  EXPECT_FALSE(f.history.Undo());
  EXPECT_EQ(f.history.UndoName(), "");
}

TEST(UndoHistory, DeletesAskNamingWhatGoes) {
  Fixture f;
  TreeNode* a = f.Texture("a", {1, 1, 1});
  // One of the two textures has unsaved paint, which decides the wording: "Its paint" for the
  // single texture and "1 of them" for the skin.
  a->Texture()->Modified = true;
  f.Texture("b", {1, 1, 1});
  test::ScriptedDialogs dialogs;
  dialogs.Answers = {MsgResult::No, MsgResult::Yes};
  // The call asks and returns the answer without deleting anything, so the skin still counts both
  // textures in the second question. The scripted answers are used in order, No for the texture
  // and Yes for the skin.
  EXPECT_FALSE(ConfirmDelete(a, dialogs));
  EXPECT_TRUE(ConfirmDelete(f.skin, dialogs));
  auto boxes = dialogs.Messages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Title, "WARNING");
  EXPECT_EQ(boxes[0].Buttons, MsgButtons::YesNo);
  EXPECT_EQ(boxes[0].Text,
            "Delete the texture \"< Default >a (a)\" of the section \"Body\" of the skin \"Red Fox "
            "(abcd)\"? Its paint "
            "that is not saved goes with it. The picture files stay on disk; Edit > Undo brings it "
            "back.");
  EXPECT_EQ(boxes[1].Text,
            "Delete the skin \"Red Fox (abcd)\" with its 2 textures? Paint that is not saved goes "
            "with 1 of them. The "
            "picture files stay on disk; Edit > Undo brings it back.");
}

}  // namespace
}  // namespace korvane
