/*
 * Drives TextureEditor the way a pointer and a toolbar would, then reads the texture, the shown
 * picture, the hook counts and the dialog log. BrushGrey and StampDab are tested first, as they
 * fix the weight and shape of a dab. A stroke gathers its dabs in a mask laid over the picture
 * from before the stroke, which stays in the texture's Previous; Undo exchanges that with the
 * current image, and Revert fills it too. The file tests work in temporary folders with scripted
 * answers and follow format, name, stamp and Modified through Save and Revert.
 */
#include "editor/texture_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image/image_io.h"
#include "image/resample.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::ScriptedDialogs;
using test::TempDir;

Bitmap Filled(int w, int h, Rgb c) {
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

// Every pixel different, so a wrongly placed pixel shows.
Bitmap Gradient(int w, int h) {
  // The products wrap in a uint8_t, so pixels differ only up to 32 x 32; the tests here stay
  // within 16 x 16.
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Rgb{uint8_t(x * 8), uint8_t(y * 8), 77});
  return b;
}

// Reads just the first of a pixel's three bytes, which is enough for a mask because a dab writes
// the same grey to all three. A dab of weight 0 would not be seen.
std::set<std::pair<int, int>> Painted(const Bitmap& mask) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x)
      if (mask.ScanLine(y)[3 * x] != 0) out.insert({x, y});
  return out;
}

// One texture with its section and an editor over scripted dialogs, counting the hooks.
struct Fixture {
  // The hooks are set before SetTexture, so whatever that call triggers is counted as well. They
  // capture this, so a Fixture has to stay where it was built and must not be copied or moved.
  explicit Fixture(Bitmap image, std::string filename = "") {
    texture.Image = std::make_unique<Bitmap>(std::move(image));
    texture.Filename = std::move(filename);
    editor.OnEdited = [this] { ++edited; };
    editor.OnSaved = [this](bool renamed) {
      ++saved;
      renamedSaves += renamed ? 1 : 0;
    };
    editor.OnReverted = [this] { ++reverted; };
    editor.OnPictureChanged = [this] { ++shown; };
    editor.SetTexture(&texture, &section);
  }
  // The first point is the press, the last the release and those between are moves, so a click is
  // written as the same point twice. The list must not be empty. Points are pointer positions,
  // which the editor divides by the zoom.
  void Stroke(std::vector<std::pair<int, int>> points) {
    editor.Press(points.front().first, points.front().second);
    for (size_t i = 1; i + 1 < points.size(); ++i) editor.Move(points[i].first, points[i].second);
    editor.Release(points.back().first, points.back().second);
  }
  Rgb At(int x, int y) const { return texture.Image->Pixel(x, y); }

  ScriptedDialogs dialogs;
  TModeloPart section;
  TObjetoTextura texture;
  // Declared after dialogs, section and texture: the editor is built over the dialogs, and it is
  // destroyed before all three.
  TextureEditor editor{dialogs};
  int edited = 0, saved = 0, reverted = 0, shown = 0, renamedSaves = 0;
};

TEST(BrushGrey, IntensityToWeight) {
  // The weights are intensity * 2.55 to the nearest whole number, with halves going down: 1 gives
  // 2.55 and so 3, while 10, 30 and 50 give 25.5, 76.5 and 127.5 and so 25, 76 and 127.
  const std::pair<int, int> cases[] = {{1, 3},    {2, 5},    {10, 25},  {30, 76},
                                       {50, 127}, {51, 130}, {99, 252}, {100, 255}};
  for (auto [intensity, grey] : cases) EXPECT_EQ(BrushGrey(intensity), grey) << intensity;
}

TEST(StampDab, SmallSizesPaintSquaresRightOfAndBelowThePointer) {
  Bitmap mask(10, 10, PixelFormat::Bits24);
  // At this size the pointer is the top-left pixel of the square, not its centre: x covers 4 and
  // 5, y covers 6 and 7.
  StampDab(mask, 4, 6, 2, 90);
  EXPECT_EQ(Painted(mask), (std::set<std::pair<int, int>>{{4, 6}, {5, 6}, {4, 7}, {5, 7}}));
  EXPECT_EQ(mask.Pixel(5, 7), (Rgb{90, 90, 90}));
  Bitmap one(10, 10, PixelFormat::Bits24);
  StampDab(one, 0, 9, 1, 90);
  EXPECT_EQ(Painted(one), (std::set<std::pair<int, int>>{{0, 9}}));
}

TEST(StampDab, LargerSizesPaintDiscsCentredOnThePointer) {
  // Box corners are x -+ size/2 rounded half to even, right and bottom edges excluded; the disc
  // is mirror-symmetric about the box centre, within half a pixel of the pointer's corner.
  for (int size : {3, 4, 5, 8, 15, 16, 64}) {
    // An even and an odd position are both needed, because rounding half to even makes the width
    // of odd sizes depend on it. Size 5 at 40 runs from 37.5 to 42.5, rounded to 38 and 42, so 4
    // wide; at 41 it runs from 38.5 to 43.5, rounded to 38 and 44, so 6 wide.
    for (int px : {40, 41}) {
      Bitmap mask(100, 100, PixelFormat::Bits24);
      StampDab(mask, px, 50, size, 200);
      const auto painted = Painted(mask);
      ASSERT_FALSE(painted.empty());
      int minX = 100, maxX = -1, minY = 100, maxY = -1;
      for (auto [x, y] : painted) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
      const int left = static_cast<int>(std::nearbyint(px - size / 2.0));
      const int right = static_cast<int>(std::nearbyint(px + size / 2.0));
      EXPECT_EQ(minX, left) << size << " at " << px;
      EXPECT_EQ(maxX, right - 1) << size << " at " << px;
      // The box spans minX to maxX + 1, so the sum is twice its centre. Comparing doubled values
      // keeps this in whole numbers, and a difference of 1 means half a pixel.
      EXPECT_LE(std::abs((minX + maxX + 1) - 2 * px), 1) << size << " at " << px;
      EXPECT_LE(std::abs((minY + maxY + 1) - 2 * 50), 1) << size;
      for (auto [x, y] : painted) {
        EXPECT_TRUE(painted.count({minX + maxX - x, y})) << size << " mirror of " << x << "," << y;
        EXPECT_TRUE(painted.count({x, minY + maxY - y})) << size << " mirror of " << x << "," << y;
      }
      // A disc, not its box: the corners stay clear.
      if (maxX - minX >= 3) {
        EXPECT_FALSE(painted.count({minX, minY})) << size << " at " << px;
      }
    }
  }
}

TEST(StampDab, Size3IsAFourByFourDiscAndClipsAtTheEdges) {
  Bitmap mask(6, 6, PixelFormat::Bits24);
  // The edges 0.5 and 3.5 round to the even neighbours 0 and 4, which makes size 3 four pixels
  // wide. Weight 1 is enough, since any value but 0 counts as painted.
  StampDab(mask, 2, 2, 3, 1);  // box (0, 0)-(4, 4)
  const std::set<std::pair<int, int>> want = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                              {0, 2}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}};
  EXPECT_EQ(Painted(mask), want);
  Bitmap edge(6, 6, PixelFormat::Bits24);
  // The box runs from -8 to 8, a disc of radius 8 about the corner of the mask. The centre of
  // pixel (5, 5) lies about 7.8 from there, so even the far corner is covered. The next dab misses
  // the mask altogether and must write nothing.
  StampDab(edge, 0, 0, 15, 1);
  StampDab(edge, 500, -500, 15, 1);
  EXPECT_TRUE(Painted(edge).count({0, 0}));
  EXPECT_TRUE(Painted(edge).count({5, 5}));
}

TEST(TextureEditor, BrushStrokesBlendTheColourAtTheIntensity) {
  // Lighten and Darken get a paint colour opposite to their result, so using it by mistake would
  // show. At intensity 50 red comes out as 254 although it is 255 on both sides, as if each half,
  // 127.5, were cut to 127 before the two are added.
  struct Case {
    EditorTool tool;
    int intensity;
    Rgb before, colour, after;
  } cases[] = {
      {EditorTool::Brush, 100, {10, 20, 30}, {255, 0, 0}, {255, 0, 0}},
      {EditorTool::Brush, 50, {255, 255, 255}, {255, 0, 0}, {254, 127, 127}},
      {EditorTool::Lighten, 100, {10, 20, 30}, {0, 0, 0}, {255, 255, 255}},
      {EditorTool::Darken, 100, {10, 20, 30}, {255, 255, 255}, {0, 0, 0}},
      {EditorTool::Tint, 100, {255, 0, 0}, {0, 0, 255}, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    Fixture f(Filled(8, 8, c.before));
    f.editor.SetTool(c.tool);
    f.editor.SetBrushSize(1);
    f.editor.SetBrushIntensity(c.intensity);
    f.editor.SetPaintColour(c.colour);
    f.Stroke({{3, 4}, {3, 4}});
    EXPECT_EQ(f.At(3, 4), c.after) << int(c.tool) << " at " << c.intensity;
    EXPECT_EQ(f.At(4, 4), c.before);
    EXPECT_EQ(f.At(3, 5), c.before);
  }
}

TEST(TextureEditor, AStrokeOverwritesItsMaskButASecondStrokeAppliesAgain) {
  Fixture f(Filled(16, 16, {255, 255, 255}));
  f.editor.SetPaintColour({255, 0, 0});
  f.editor.SetBrushSize(4);
  // The pointer passes the same pixel again and again, yet it is blended once. No intensity is set
  // here, and the result equals that of 50 in the test above.
  f.Stroke({{8, 8}, {8, 8}, {8, 8}, {9, 8}, {8, 8}});
  EXPECT_EQ(f.At(8, 8), (Rgb{254, 127, 127}));
  EXPECT_EQ(f.texture.Previous->Pixel(8, 8), (Rgb{255, 255, 255}));
  // A new stroke starts from the finished picture, so the half left by the first is halved again,
  // from 127 to 63.
  f.Stroke({{8, 8}, {8, 8}});
  EXPECT_EQ(f.At(8, 8), (Rgb{254, 63, 63}));
}

// A drag begun beside the picture paints the texels it crosses; one that never crosses it
// is no edit at all.
TEST(TextureEditor, AStrokeFromOutsideThePicturePaintsWhereItCrosses) {
  // The third path moves about but keeps x at -1 or less, so it paints nothing. The fourth starts
  // beyond the bottom right corner: its points from 10 down to 8 are dropped and those from 7 to 2
  // are painted, which needs the press outside to begin a stroke all the same.
  const struct {
    std::vector<std::pair<int, int>> Path;
    std::set<std::pair<int, int>> Painted;
  } cases[] = {
      {{{-5, 3}, {20, 3}}, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
      {{{4, -9}, {4, 30}}, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}}},
      {{{-3, -3}, {-1, 9}, {-2, 20}}, {}},
      {{{10, 10}, {2, 2}}, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
  };
  for (const auto& c : cases) {
    Fixture f(Filled(8, 8, {0, 0, 0}));
    f.editor.SetBrushSize(1);
    f.editor.SetPaintColour({255, 255, 255});
    f.editor.SetBrushIntensity(100);
    f.Stroke(c.Path);
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (f.At(x, y) != Rgb{0, 0, 0}) painted.insert({x, y});
    EXPECT_EQ(painted, c.Painted) << c.Path.front().first << "," << c.Path.front().second;
    EXPECT_EQ(f.texture.Modified, !c.Painted.empty());
    EXPECT_EQ(f.edited, c.Painted.empty() ? 0 : 1);
  }
}

TEST(TextureEditor, PressMoveAndReleaseDriveTheStrokeAndItsHooks) {
  Fixture f(Filled(32, 32, {0, 0, 0}));
  f.editor.SetBrushSize(1);
  f.editor.SetPaintColour({255, 255, 255});
  f.editor.SetBrushIntensity(100);
  f.editor.Move(1, 1);  // no stroke yet
  EXPECT_EQ(f.At(1, 1), (Rgb{0, 0, 0}));
  f.editor.Press(2, 2);
  EXPECT_TRUE(f.editor.Stroking());
  EXPECT_EQ(f.At(2, 2), (Rgb{255, 255, 255}));  // every step composites at once
  f.editor.Move(5, 2);
  EXPECT_EQ(f.At(5, 2), (Rgb{255, 255, 255}));
  // While the button is down the picture already shows the paint, but Modified and OnEdited wait
  // for the release, so one drag counts as one edit.
  EXPECT_EQ(f.edited, 0);
  EXPECT_FALSE(f.texture.Modified);
  // The release is a step of the stroke too: it draws the last piece, from 5 to 7.
  f.editor.Release(7, 2);
  EXPECT_FALSE(f.editor.Stroking());
  EXPECT_EQ(f.At(7, 2), (Rgb{255, 255, 255}));
  for (int x = 2; x <= 7; ++x) EXPECT_EQ(f.At(x, 2), (Rgb{255, 255, 255})) << x;  // a line
  EXPECT_EQ(f.At(6, 3), (Rgb{0, 0, 0}));
  EXPECT_EQ(f.At(8, 2), (Rgb{0, 0, 0}));
  EXPECT_TRUE(f.texture.Modified);
  EXPECT_EQ(f.edited, 1);
  f.editor.Release(7, 3);  // a release without a stroke does nothing
  EXPECT_EQ(f.edited, 1);
  EXPECT_EQ(f.editor.Picture(), *f.texture.Image);
}

TEST(TextureEditor, AFastStrokeIsAContinuousLineThatCountsEachPixelOnce) {
  // Far-apart pointer positions, brush sizes below and above the disc threshold.
  for (int size : {1, 2, 4, 9, 24}) {
    Fixture f(Filled(128, 128, {255, 255, 255}));
    f.editor.SetBrushSize(size);
    f.editor.SetBrushIntensity(100);
    f.Stroke({{10, 10}, {110, 60}, {10, 110}});
    // Every pixel on both segments is painted.
    for (int i = 0; i <= 100; i += 2) {
      // The first segment falls one row for every two columns, so even values of i land exactly on
      // a pixel of the line; odd ones would fall between two rows. The second segment has the same
      // slope going left.
      EXPECT_EQ(f.At(10 + i, 10 + i / 2), (Rgb{0, 0, 0})) << size << " at " << i;
      EXPECT_EQ(f.At(110 - i, 60 + i / 2), (Rgb{0, 0, 0})) << size << " at " << i;
    }
  }
  // Back and forth over the same segment in one stroke weighs as once.
  Fixture once(Filled(64, 64, {255, 255, 255}));
  once.editor.SetBrushSize(5);
  once.Stroke({{5, 30}, {60, 30}});
  Fixture again(Filled(64, 64, {255, 255, 255}));
  again.editor.SetBrushSize(5);
  again.Stroke({{5, 30}, {60, 30}, {5, 30}, {60, 30}});
  EXPECT_EQ(*again.texture.Image, *once.texture.Image);
  // Without this the comparison above would also hold if neither stroke had painted anything.
  EXPECT_EQ(once.At(30, 30), (Rgb{127, 127, 127}));
}

TEST(TextureEditor, PickerTakesTheColourUnderThePointerAndPaintsNothing) {
  Fixture f(Gradient(16, 16));
  std::vector<Rgb> picked;
  f.editor.OnColourPicked = [&](Rgb c) { picked.push_back(c); };
  f.editor.SetTool(EditorTool::Picker);
  f.editor.SetZoom(2);
  f.editor.Press(11, 7);
  f.editor.Release(11, 7);
  f.editor.Press(-1, 500);  // outside the image
  // At zoom 2 the pointer (11, 7) is pixel (5, 3), where the gradient holds 5 * 8 = 40 and 3 * 8 =
  // 24. The press outside changes neither the colour nor the number of picks.
  EXPECT_EQ(f.editor.PaintColour(), (Rgb{40, 24, 77}));
  EXPECT_EQ(picked, std::vector<Rgb>{(Rgb{40, 24, 77})});
  EXPECT_FALSE(f.editor.Stroking());
  EXPECT_FALSE(f.texture.Previous);
  EXPECT_FALSE(f.texture.Modified);
  EXPECT_EQ(f.edited, 0);
}

TEST(TextureEditor, ZoomDividesThePointerPositionAndEnlargesThePicture) {
  Fixture f(Gradient(16, 16));
  f.editor.SetZoom(2);
  f.editor.SetBrushSize(1);
  f.editor.SetBrushIntensity(100);
  f.editor.SetPaintColour({1, 2, 3});
  f.Stroke({{11, 7}, {11, 7}});
  EXPECT_EQ(f.At(5, 3), (Rgb{1, 2, 3}));
  // The mask can still be read after the release, and it is in the texture's pixels, not the
  // enlarged picture's.
  EXPECT_EQ(Painted(f.editor.StrokeMask()), (std::set<std::pair<int, int>>{{5, 3}}));
  for (int zoom : {1, 2, 4}) {
    f.editor.SetZoom(zoom);
    EXPECT_EQ(f.editor.Picture(), StretchNearest(*f.texture.Image, 16 * zoom, 16 * zoom)) << zoom;
  }
  // A refused zoom leaves the last accepted one, the 4 that ended the loop.
  f.editor.SetZoom(3);  // not in the list
  EXPECT_EQ(f.editor.Zoom(), 4);
  // Selecting the very same texture again counts as a new selection.
  f.editor.SetTexture(&f.texture, &f.section);  // a new selection starts at 1X
  EXPECT_EQ(f.editor.Zoom(), 1);
  EXPECT_EQ(f.editor.Picture().Width(), 16);
}

TEST(TextureEditor, UndoExchangesImagesAndASecondUndoRedoes) {
  Fixture f(Filled(8, 8, {10, 10, 10}));
  EXPECT_FALSE(f.editor.Undo());  // nothing to undo before the first stroke
  EXPECT_EQ(f.edited, 0);
  f.editor.SetBrushSize(1);
  f.editor.SetBrushIntensity(100);
  f.editor.SetPaintColour({200, 0, 0});
  f.Stroke({{1, 1}, {1, 1}});
  // Clears the mark the stroke left, so that the check below proves Undo sets it by itself.
  f.texture.Modified = false;
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.At(1, 1), (Rgb{10, 10, 10}));
  EXPECT_EQ(f.editor.Picture().Pixel(1, 1), (Rgb{10, 10, 10}));
  EXPECT_TRUE(f.texture.Modified);
  // The first Undo put the painted image into Previous, so this one brings it back.
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.At(1, 1), (Rgb{200, 0, 0}));
  EXPECT_EQ(f.edited, 3);  // the stroke and both undos
}

TEST(TextureEditor, WireOverlayBlendsTheStretchedWireAtTheSlidersPercentage) {
  Fixture f(Filled(4, 4, {200, 100, 0}));
  // A 2 x 2 wire, stretched to the texture: each wire pixel covers a 2 x 2 square.
  auto wire = std::make_shared<Bitmap>(2, 2, PixelFormat::Bits8);
  wire->Colors()[1] = Rgb{255, 255, 255};
  // Only the top right wire pixel is white. Stretched, it covers x 2 to 3 and y 0 to 1, hence
  // white at (3, 1) and black just below it.
  wire->SetIndex(1, 0, 1);
  f.texture.Wire = wire;
  f.editor.SetWireOverlay(0);
  EXPECT_EQ(f.editor.Picture(), *f.texture.Image);
  f.editor.SetWireOverlay(100);
  EXPECT_EQ(f.editor.Picture().Pixel(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(f.editor.Picture().Pixel(3, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(f.editor.Picture().Pixel(3, 2), (Rgb{0, 0, 0}));
  f.editor.SetWireOverlay(25);  // c = 0.75: trunc(wire * 0.25 + texture * 0.75)
  EXPECT_EQ(f.editor.Picture().Pixel(0, 0), (Rgb{150, 75, 0}));
  // White wire adds 255 * 0.25 = 63.75 to 150, 75 and 0, and the sums 213.75, 138.75 and 63.75 are
  // cut to whole numbers. At zoom 2 below, pointer pixel (5, 1) shows this same pixel.
  EXPECT_EQ(f.editor.Picture().Pixel(2, 0), (Rgb{213, 138, 63}));
  f.editor.SetZoom(2);
  EXPECT_EQ(f.editor.Picture().Pixel(5, 1), (Rgb{213, 138, 63}));
  EXPECT_EQ(*f.texture.Image, Filled(4, 4, {200, 100, 0}));  // showing never paints
}

TEST(TextureEditor, AnEightBitTextureIsShownButNotPainted) {
  Bitmap paletted(4, 4, PixelFormat::Bits8);
  paletted.Colors()[3] = Rgb{9, 8, 7};
  paletted.SetIndex(2, 2, 3);
  // The fixture gets a copy, so the original remains for comparison after the attempts to paint.
  Fixture f(paletted);
  EXPECT_FALSE(f.editor.EditableTexture());
  EXPECT_EQ(f.editor.Picture().Format(), PixelFormat::Bits24);
  EXPECT_EQ(f.editor.Picture().Pixel(2, 2), (Rgb{9, 8, 7}));
  f.editor.SetTool(EditorTool::Picker);
  // Even picking is refused on such a texture: the colour under the pointer is (9, 8, 7), but the
  // paint colour stays black.
  f.editor.Press(2, 2);
  f.editor.SetTool(EditorTool::Brush);
  f.Stroke({{2, 2}, {2, 2}});
  EXPECT_EQ(f.editor.PaintColour(), (Rgb{0, 0, 0}));
  EXPECT_EQ(*f.texture.Image, paletted);
  EXPECT_FALSE(f.texture.Previous);
  EXPECT_EQ(f.edited, 0);
}

TEST(TextureEditor, NothingSelectedDoesNothing) {
  ScriptedDialogs dialogs;
  TextureEditor editor(dialogs);
  editor.Press(1, 1);
  editor.Release(1, 1);
  EXPECT_FALSE(editor.Save());
  EXPECT_FALSE(editor.Revert());
  EXPECT_FALSE(editor.Undo());
  EXPECT_TRUE(editor.Picture().Empty());
  Fixture f(Filled(2, 2, {}));
  f.editor.Clear();
  EXPECT_TRUE(f.editor.Picture().Empty());
  EXPECT_FALSE(f.editor.EditableTexture());
  // With no texture selected, Save and Revert fail silently instead of opening a message box.
  EXPECT_TRUE(dialogs.Log.empty());
}

TEST(TextureEditorFiles, SaveWritesTheFilesOwnFormatAndTakesItsStamp) {
  for (const char* name : {"skin.png", "skin.bmp", "SKIN.PNG"}) {
    TempDir dir;
    const std::string path = dir.File(name);
    WriteImageFile(path, Gradient(8, 8));
    Fixture f(Gradient(8, 8), path);
    // Starts with the stamp of the file on disk, as after a load. Save must replace it with that
    // of the file it has just written, or the saved file would no longer match the stamp the
    // texture keeps.
    f.texture.FileStamp = files::ModificationStamp(path);
    f.editor.SetBrushSize(1);
    f.editor.SetBrushIntensity(100);
    f.editor.SetPaintColour({1, 2, 3});
    f.Stroke({{0, 0}, {0, 0}});
    const int64_t before = f.texture.FileStamp;
    ASSERT_TRUE(f.editor.Save()) << name;
    EXPECT_TRUE(f.dialogs.Messages().empty());
    EXPECT_FALSE(f.texture.Modified);
    EXPECT_EQ(f.saved, 1);
    EXPECT_NE(f.texture.FileStamp, before);
    EXPECT_EQ(f.texture.FileStamp, files::ModificationStamp(path));
    const auto bytes = test::ReadFileBytes(path);
    // Looks at the signature in the written bytes, because the file's name alone would not prove
    // its format. The upper-case name checks that the extension is matched regardless of case.
    const bool png = bytes.size() > 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    EXPECT_EQ(png, std::string(name).find("png") != std::string::npos ||
                       std::string(name).find("PNG") != std::string::npos)
        << name;
    EXPECT_EQ(ReadImageFile(path), *f.texture.Image) << name;
  }
}

TEST(TextureEditorFiles, AFormatItCannotWriteIsOfferedAsAPngBesideIt) {
  struct Case {
    const char* Name;
    const char* Says;
  } cases[] = {
      {"skin.jpg", "is a JPEG picture, a format Korvane does not write without losing detail"},
      {"skin.gif", "is a GIF picture, a format Korvane does not write without losing detail"},
      {"skin.xyz", "is not of a picture format Korvane writes."},
  };
  for (const Case& c : cases) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
      TempDir dir;
      const std::string path = dir.File(c.Name);
      const std::string png = files::ChangeFileExt(path, ".png");
      // These bytes are no picture of any kind, so the wording expected for JPEG and GIF can come
      // only from the file's name.
      test::WriteFileBytes(path, {1, 2, 3, 4});
      Fixture f(Filled(4, 4, {5, 5, 5}), path);
      // An arbitrary stamp, which shows whether the answer No leaves it alone.
      f.texture.FileStamp = 42;
      f.editor.SetPaintColour({255, 0, 0});
      f.Stroke({{1, 1}, {1, 1}});
      f.dialogs.Answers = {answer};
      EXPECT_EQ(f.editor.Save(), answer == MsgResult::Yes);
      const auto boxes = f.dialogs.Messages();
      ASSERT_EQ(boxes.size(), 1u) << c.Name;
      EXPECT_EQ(boxes[0].Title, "WARNING");
      EXPECT_EQ(boxes[0].Buttons, MsgButtons::YesNo);
      EXPECT_NE(boxes[0].Text.find(c.Says), std::string::npos) << boxes[0].Text;
      EXPECT_NE(boxes[0].Text.find("Save the edits as \"" + png + "\" instead?"), std::string::npos)
          << boxes[0].Text;
      // The old file is never overwritten with bytes of another format.
      EXPECT_EQ(test::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3, 4}));
      if (answer == MsgResult::No) {
        EXPECT_TRUE(f.texture.Modified);
        EXPECT_EQ(f.texture.FileStamp, 42);
        EXPECT_EQ(f.texture.Filename, path);
        EXPECT_FALSE(files::FileExists(png));
        EXPECT_EQ(f.saved, 0);
      } else {
        // After Yes the texture belongs to the PNG: name and stamp move to it, and OnSaved reports
        // a rename so that its listener can tell this from a plain save.
        EXPECT_FALSE(f.texture.Modified);
        EXPECT_EQ(f.texture.Filename, png);
        EXPECT_EQ(f.texture.FileStamp, files::ModificationStamp(png));
        EXPECT_EQ(ReadImageFile(png), *f.texture.Image);
        EXPECT_EQ(f.renamedSaves, 1);
      }
    }
  }
}

TEST(TextureEditorFiles, APngThatExistsIsNamedInTheQuestion) {
  TempDir dir;
  const std::string path = dir.File("skin.jpg");
  test::WriteFileBytes(path, {1, 2, 3, 4});
  // Takes the name that Save is going to offer, so the question has to warn about replacing it.
  WriteImageFile(dir.File("skin.png"), Filled(2, 2, {}));
  Fixture f(Filled(4, 4, {5, 5, 5}), path);
  f.Stroke({{1, 1}, {1, 1}});
  f.dialogs.Answers = {MsgResult::No};
  EXPECT_FALSE(f.editor.Save());
  EXPECT_NE(f.dialogs.Messages()[0].Text.find("The file \"" + dir.File("skin.png") +
                                              "\" exists and will be replaced."),
            std::string::npos);
}

TEST(TextureEditorFiles, AFailedWriteIsReportedAndKeepsTheEdits) {
  TempDir dir;
  // The folder is never created, so opening the file for writing fails.
  const std::string path = dir.File("missing-folder/skin.bmp");
  Fixture f(Filled(4, 4, {5, 5, 5}), path);
  f.Stroke({{1, 1}, {1, 1}});
  EXPECT_FALSE(f.editor.Save());
  const auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "ERROR");
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(boxes[0].Text.rfind("The texture file \"" + path + "\" could not be saved: ", 0), 0u)
      << boxes[0].Text;
  EXPECT_TRUE(f.texture.Modified);
}

TEST(TextureEditorFiles, RevertReadsTheFileBackAndUndoBringsTheEditsBack) {
  TempDir dir;
  const std::string path = dir.File("skin.png");
  WriteImageFile(path, Gradient(8, 8));
  Fixture f(Gradient(8, 8), path);
  // A stamp unlike the file's own, so that one taken over by Revert would show.
  f.texture.FileStamp = 7;
  f.editor.SetBrushSize(8);
  f.editor.SetBrushIntensity(100);
  f.editor.SetPaintColour({0, 255, 0});
  f.Stroke({{4, 4}, {4, 4}});
  const Bitmap edited = *f.texture.Image;
  // Makes sure the stroke changed the picture; otherwise the comparisons after Revert and Undo
  // would prove nothing.
  ASSERT_NE(edited, Gradient(8, 8));
  // Drops the stroke's count, so the check below shows that Revert calls OnReverted and not
  // OnEdited.
  f.edited = 0;
  ASSERT_TRUE(f.editor.Revert());
  EXPECT_EQ(*f.texture.Image, Gradient(8, 8));
  EXPECT_EQ(f.editor.Picture(), Gradient(8, 8));
  EXPECT_FALSE(f.texture.Modified);
  EXPECT_EQ(f.texture.FileStamp, 7);  // the refresh still sees later changes on disk
  EXPECT_EQ(f.reverted, 1);
  EXPECT_EQ(f.edited, 0);
  // Revert kept the edited image in Previous, so Undo can return it, and the texture then differs
  // from its file again.
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(*f.texture.Image, edited);
  EXPECT_TRUE(f.texture.Modified);
}

TEST(TextureEditorFiles, RevertConvertsForTheSection) {
  TempDir dir;
  const std::string path = dir.File("mask.bmp");
  Bitmap paletted(4, 4, PixelFormat::Bits8);
  paletted.Colors()[1] = Rgb{0, 0, 255};
  paletted.SetIndex(0, 0, 1);
  WriteImageFile(path, paletted);
  for (bool masked : {false, true}) {
    Fixture f(Filled(4, 4, {}), path);
    // A masked section keeps the file's 8 bits and palette, and so cannot be painted; any other
    // gets 24 bits. The colour at (0, 0) is the same either way.
    f.section.Flags = masked ? TModeloPart::Masked : 0;
    ASSERT_TRUE(f.editor.Revert());
    EXPECT_EQ(f.texture.Image->Format(), masked ? PixelFormat::Bits8 : PixelFormat::Bits24);
    EXPECT_EQ(f.texture.Image->Pixel(0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(f.editor.EditableTexture(), !masked);
  }
}

TEST(TextureEditorFiles, ARevertThatCannotReadItsFileReportsItAndKeepsTheImage) {
  TempDir dir;
  const std::string path = dir.File("gone.bmp");
  Fixture f(Filled(4, 4, {1, 1, 1}), path);
  // Set by hand, as no stroke is made: a Revert that fails must not mark the texture as unchanged.
  f.texture.Modified = true;
  EXPECT_FALSE(f.editor.Revert());
  const auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "ERROR");
  EXPECT_EQ(boxes[0].Text.rfind("The texture file \"" + path + "\" could not be read: ", 0), 0u)
      << boxes[0].Text;
  EXPECT_EQ(*f.texture.Image, Filled(4, 4, {1, 1, 1}));
  EXPECT_TRUE(f.texture.Modified);
  ASSERT_TRUE(f.texture.Previous);  // it took the image before the read failed
  EXPECT_EQ(f.reverted, 0);
}

}  // namespace
}  // namespace korvane
