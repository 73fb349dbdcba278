// Textures naming the same file share one picture until one is changed: every way the
// picture is changed (a stroke in the flat editor or on the model, undo and redo of either,
// revert) changes only the texture it is made on.
#include <gtest/gtest.h>

#include <memory>

#include "editor/model_stroke.h"
#include "editor/texture_editor.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "project/texture_tree.h"
#include "project/undo_history.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

Bitmap Gradient() {
  Bitmap b(32, 16, PixelFormat::Bits24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) b.SetPixel(x, y, Rgb{uint8_t(x * 8), uint8_t(y * 16), 77});
  return b;
}

// Two textures holding one picture, as a project naming the file twice loads them.
struct TwoSharing {
  TwoSharing() {
    SharedBitmap picture(Gradient());
    painted.Image = picture;
    other.Image = picture;
    painted.Filename = other.Filename = file;
  }
  void OtherIsUntouched() const {
    EXPECT_EQ(*other.Image, Gradient());
    EXPECT_FALSE(other.Modified);
  }
  test::TempDir dir;
  std::string file = dir.File("shared.bmp");
  TObjetoTextura painted, other;
};

TEST(SharedPictureEdit, AFlatStrokeUndoAndRedoChangeOnlyThePaintedTexture) {
  TwoSharing s;
  ASSERT_TRUE(s.painted.Image.SharesWith(s.other.Image));
  test::ScriptedDialogs dialogs;
  TModeloPart section;
  TextureEditor editor(dialogs);
  editor.SetTexture(&s.painted, &section);
  editor.SetPaintColour({255, 0, 0});
  editor.SetBrushIntensity(100);
  editor.Press(4, 4);
  editor.Move(20, 4);
  editor.Release(20, 4);
  EXPECT_EQ(s.painted.Image->Pixel(12, 4), (Rgb{255, 0, 0}));
  EXPECT_FALSE(s.painted.Image.SharesWith(s.other.Image));
  s.OtherIsUntouched();

  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(*s.painted.Image, Gradient());
  ASSERT_TRUE(editor.Undo());  // redo
  EXPECT_EQ(s.painted.Image->Pixel(12, 4), (Rgb{255, 0, 0}));
  s.OtherIsUntouched();
  // A second stroke paints the texture's own copy again, and still not the other.
  editor.Press(4, 10);
  editor.Release(4, 10);
  EXPECT_EQ(s.painted.Image->Pixel(4, 10), (Rgb{255, 0, 0}));
  s.OtherIsUntouched();
}

TEST(SharedPictureEdit, TheHistorysPatchUndoAndRedoChangeOnlyTheirTexture) {
  TwoSharing s;
  ArbolTexturas tree;
  tree.AddProject("P (p)");
  UndoHistory history(tree);
  // A step whose patch differs from the picture (a stroke's, once the texture shares its
  // picture again): undo swaps it into the shared picture, which must be copied first.
  Bitmap patch(2, 2, PixelFormat::Bits24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) patch.SetPixel(x, y, {255, 0, 0});
  RecordPatch(history, s.painted, "Paint Stroke", 3, 5, std::move(patch), false);
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(s.painted.Image->Pixel(4, 6), (Rgb{255, 0, 0}));
  s.OtherIsUntouched();
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(*s.painted.Image, Gradient());
  s.OtherIsUntouched();
}

TEST(SharedPictureEdit, AModelStrokeItsUndoAndCancelChangeOnlyThePaintedTexture) {
  TwoSharing s;
  ModelStroke stroke({EditorTool::Brush, 3, 100, {0, 255, 0}});
  ASSERT_EQ(stroke.Segment(s.painted, 2, 8, 28, 8), PaintRefusal::None);
  stroke.Composite();
  EXPECT_EQ(s.painted.Image->Pixel(15, 8), (Rgb{0, 255, 0}));
  s.OtherIsUntouched();
  stroke.Cancel();
  EXPECT_EQ(*s.painted.Image, Gradient());
  s.OtherIsUntouched();

  ArbolTexturas tree;
  tree.AddProject("P (p)");
  UndoHistory history(tree);
  ModelStroke again({EditorTool::Brush, 3, 100, {0, 255, 0}});
  again.Segment(s.painted, 2, 8, 28, 8);
  std::vector<PictureChange> changes;
  for (ModelStroke::Touched& t : again.Finish())
    changes.push_back(PictureChange{t.Texture, std::move(t.Before), t.ModifiedBefore});
  RecordPictures(history, "Paint Stroke", std::move(changes));
  s.OtherIsUntouched();
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(*s.painted.Image, Gradient());
  EXPECT_FALSE(s.painted.Modified);
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(s.painted.Image->Pixel(15, 8), (Rgb{0, 255, 0}));
  s.OtherIsUntouched();
}

TEST(SharedPictureEdit, RevertGivesTheTextureAPictureOfItsOwn) {
  TwoSharing s;
  Bitmap onDisk(32, 16, PixelFormat::Bits24);  // the file now holds black
  WriteImageFile(s.file, onDisk);
  test::ScriptedDialogs dialogs;
  TModeloPart section;
  TextureEditor editor(dialogs);
  editor.SetTexture(&s.painted, &section);
  ASSERT_TRUE(editor.Revert());
  EXPECT_EQ(*s.painted.Image, onDisk);
  s.OtherIsUntouched();
  ASSERT_TRUE(editor.Undo());  // Undo brings the shared picture back
  EXPECT_EQ(*s.painted.Image, Gradient());
  s.OtherIsUntouched();
}

}  // namespace
}  // namespace korvane
