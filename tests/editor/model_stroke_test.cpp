/*
 * Paints through ModelStroke and compares the pictures pixel by pixel. Segment gathers paint on
 * whichever texture it is given, Composite puts it into the pictures and returns the textures that
 * changed, and then the stroke ends in one of two ways: Finish hands over the earlier pictures for
 * undo, Cancel puts them back. Textures that cannot be painted are refused by Segment and stay out
 * of the stroke.
 */
#include "editor/model_stroke.h"

#include <gtest/gtest.h>

#include "project/texture_tree.h"

namespace korvane {
namespace {

// The colour counts for 24-bit pictures alone; an 8-bit one keeps its fresh indices.
std::unique_ptr<TObjetoTextura> Texture(Rgb colour, PixelFormat format = PixelFormat::Bits24) {
  auto t = std::make_unique<TObjetoTextura>();
  t->Image = std::make_unique<Bitmap>(64, 32, format);
  if (format == PixelFormat::Bits24)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) t->Image.Edit().SetPixel(x, y, colour);
  return t;
}

TEST(ModelStroke, OneStrokeAcrossTwoTexturesIsOneEditOfEach) {
  auto body = Texture({255, 255, 255});
  auto legs = Texture({0, 0, 255});
  // One texture starts modified and one does not, so the two ModifiedBefore values below must
  // differ.
  legs->Modified = true;
  ModelStroke stroke({EditorTool::Brush, 3, 100, {255, 0, 0}});
  EXPECT_EQ(stroke.Segment(*body, 60, 16, 63, 16), PaintRefusal::None);
  EXPECT_EQ(stroke.Segment(*legs, 0, 16, 4, 16), PaintRefusal::None);
  std::vector<TObjetoTextura*> changed = stroke.Composite();
  EXPECT_EQ(changed, (std::vector<TObjetoTextura*>{body.get(), legs.get()}));
  EXPECT_EQ(body->Image->Pixel(62, 16), (Rgb{255, 0, 0}));
  EXPECT_EQ(legs->Image->Pixel(2, 16), (Rgb{255, 0, 0}));
  EXPECT_EQ(body->Image->Pixel(10, 16), (Rgb{255, 255, 255}));
  EXPECT_TRUE(stroke.Composite().empty());  // nothing new since

  std::vector<ModelStroke::Touched> touched = stroke.Finish();
  ASSERT_EQ(touched.size(), 2u);
  EXPECT_TRUE(body->Modified && legs->Modified);
  EXPECT_EQ(touched[0].Before->Pixel(62, 16), (Rgb{255, 255, 255}));
  EXPECT_EQ(touched[1].Before->Pixel(2, 16), (Rgb{0, 0, 255}));
  EXPECT_FALSE(touched[0].ModifiedBefore);
  EXPECT_TRUE(touched[1].ModifiedBefore);
  EXPECT_TRUE(stroke.Empty());
}

TEST(ModelStroke, GoingOverASpotTwiceCountsOnceAndAFastSegmentIsALine) {
  auto once = Texture({255, 255, 255});
  auto twice = Texture({255, 255, 255});
  ModelStroke a({EditorTool::Brush, 4, 50, {0, 0, 0}});
  a.Segment(*once, 2, 5, 60, 5);
  a.Finish();
  ModelStroke b({EditorTool::Brush, 4, 50, {0, 0, 0}});
  b.Segment(*twice, 2, 5, 60, 5);
  b.Segment(*twice, 60, 5, 2, 5);
  b.Composite();
  // This dab comes after a Composite. Blending it onto the painted picture instead of the earlier
  // one would darken the spot at x = 30 a second time, and the pictures would differ.
  b.Segment(*twice, 30, 5, 30, 5);
  b.Finish();
  EXPECT_EQ(once->Image->Pixels(), twice->Image->Pixels());
  for (int x = 2; x <= 60; ++x) EXPECT_NE(once->Image->Pixel(x, 5), (Rgb{255, 255, 255})) << x;
}

TEST(ModelStroke, TexturesThatCannotBePaintedAreRefusedAndCancelRestores) {
  auto paletted = Texture({}, PixelFormat::Bits8);
  auto missing = std::make_unique<TObjetoTextura>();
  missing->Missing = true;
  auto body = Texture({10, 20, 30});
  ModelStroke stroke({EditorTool::Lighten, 8, 100, {}});
  EXPECT_EQ(stroke.Segment(*paletted, 1, 1, 1, 1), PaintRefusal::Paletted);
  EXPECT_EQ(stroke.Segment(*missing, 1, 1, 1, 1), PaintRefusal::Missing);
  EXPECT_EQ(PaintRefusalOf(nullptr), PaintRefusal::NoTexture);
  EXPECT_FALSE(stroke.Touches(paletted.get()));
  stroke.Segment(*body, 10, 10, 20, 10);
  stroke.Composite();
  // Lighten goes to white although the stroke's colour is black.
  EXPECT_EQ(body->Image->Pixel(15, 10), (Rgb{255, 255, 255}));
  stroke.Cancel();
  EXPECT_EQ(body->Image->Pixel(15, 10), (Rgb{10, 20, 30}));
  EXPECT_FALSE(body->Modified);

  ModelStroke picker({EditorTool::Picker, 8, 100, {}});
  // The picker is not refused, yet it leaves nothing to finish or cancel.
  EXPECT_EQ(picker.Segment(*body, 1, 1, 1, 1), PaintRefusal::None);
  EXPECT_TRUE(picker.Empty());
  EXPECT_EQ(
      PaintRefusalText(PaintRefusal::Paletted, "Body"),
      "The texture of section Body is kept at 8 bits with its palette: it cannot be painted.");
}

}  // namespace
}  // namespace korvane
