// Painting on the demo model as the preview shows it in its first preset.
#include <gtest/gtest.h>

#include "demo/demo_figure.h"
#include "demo/demo_writer.h"
#include "platform/registry.h"
#include "preview/model_painter.h"
#include "preview/preview.h"
#include "project/project_commands.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"

namespace korvane {
namespace {

// Drives a ModelPainter with view positions, as a mouse would, and checks what reaches the texture
// bitmaps, the callbacks and the brush outline. The fixture builds a chain in which each step
// needs the one before: demo files on disk, a workspace that loads their project, a preview of
// that workspace, and a painter on the preview. Chest runs its own picker over the preview's scene
// to turn a face of the torso into a view position, which the tests hand to Press, Move, Release
// or Hover. Textures are compared with copies taken before painting, because strokes change the
// shown bitmaps in place.
class DemoModelPaint : public testing::Test {
 protected:
  static constexpr int kWidth = 400, kHeight = 600;

  void SetUp() override {
    RegisterReaderClasses();
    demo_ = WriteDemo(dir_.Path().string());
    workspace_ = std::make_unique<Workspace>(demo_.ProgramFolder);
    workspace_->RebuildCatalogue();
    ASSERT_TRUE(LoadProject(*workspace_, dialogs_, {}, demo_.Project));
    preview_ = std::make_unique<Preview>(*workspace_, dialogs_, registry_);
    preview_->InitializePreview();
    ASSERT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages().front().Text;
    // Chest works out a position once and a test then uses it for several painter calls, so the
    // pose must not change between them.
    preview_->SetAnimationStopped(true);
    painter_ = std::make_unique<ModelPainter>(*preview_);
    // The size must equal the one Chest gives its picker, or the positions it returns would point
    // at other parts of the model.
    painter_->SetView(kWidth, kHeight, nullptr);
  }

  // The view position of a point at the middle of the chest's front, and the texel it shows.
  std::array<double, 2> Chest(double dx = 0) {
    // Prepared anew on each call, so a position asked for after the camera has moved fits the new
    // view.
    ModelPicker picker;
    picker.Prepare(preview_->Scene, kWidth, kHeight);
    const SceneActor& body = preview_->Scene.Actors[kDemoBody];
    const DemoRect rect = Torso().Rect;
    for (size_t face = 0; face < body.Mesh.FaceCount; ++face) {
      // Six floats per face, a U and V for each of three corners; their mean is the centre of the
      // texture triangle.
      const float* uv = body.Mesh.TexCoords.data() + face * 6;
      Texel t = TexelAt((uv[0] + uv[2] + uv[4]) / 3, (uv[1] + uv[3] + uv[5]) / 3, 256, 256);
      // The rectangle is half-open: X1 and Y1 are already outside. The first face whose centre
      // texel passes is taken, and dx then shifts its centre in view pixels, not texels.
      if (t.X < rect.X0 || t.X >= rect.X1 || t.Y < rect.Y0 || t.Y >= rect.Y1) continue;
      auto c = *picker.ScreenCorners(kDemoBody, face);
      return {(c[0][0] + c[1][0] + c[2][0]) / 3 + dx, (c[0][1] + c[1][1] + c[2][1]) / 3};
    }
    // The ASSERT macros return without a value and cannot be used in a function that returns one,
    // so the failure is recorded and a dummy position returned.
    ADD_FAILURE() << "no chest face";
    return {0, 0};
  }
  // Returned by value, since the figure that owns the panels is a temporary that ends with the
  // loop.
  static DemoPanel Torso() {
    for (const DemoPanel& p : BuildDemoFigure().Panels)
      if (p.Box == "torso" && p.Side == DemoSide::Front) return p;
    return {};
  }

  test::TempDir dir_;
  DemoOutput demo_;
  WineRegistry registry_{"/nonexistent-wine-prefix"};
  test::ScriptedDialogs dialogs_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<Preview> preview_;
  std::unique_ptr<ModelPainter> painter_;
};

TEST_F(DemoModelPaint, ADragAcrossTheChestPaintsTheChestOfTheBodyTextureOnly) {
  TObjetoTextura* body = preview_->ShownTexture(1);
  ASSERT_NE(body, nullptr);
  const Bitmap before = *body->Image;
  // A slot may show no texture. Only those present are copied, in slot order, and the check at the
  // end walks them with its own index in the same order.
  std::vector<Bitmap> others;
  for (int s = 2; s <= 3; ++s)
    if (TObjetoTextura* t = preview_->ShownTexture(s)) others.push_back(*t->Image);

  std::vector<TObjetoTextura*> touched, painted;
  std::vector<ModelStroke::Touched> finished;
  painter_->OnTextureTouched = [&](TObjetoTextura* t) { touched.push_back(t); };
  painter_->OnPainted = [&](const std::vector<TObjetoTextura*>& t) {
    painted.insert(painted.end(), t.begin(), t.end());
  };
  // The list arrives as a non-const reference, so it can be moved out and still be examined after
  // Release returns.
  painter_->OnStrokeFinished = [&](std::vector<ModelStroke::Touched>& t) {
    finished = std::move(t);
  };

  // Both ends lie on the same face's row, 12 view pixels apart.
  auto a = Chest(-6), b = Chest(6);
  ASSERT_TRUE(painter_->Press(a[0], a[1], {EditorTool::Brush, 3, 100, {255, 0, 0}}));
  painter_->Move((a[0] + b[0]) / 2, a[1]);
  painter_->Release(b[0], b[1]);
  // One entry for the whole stroke: press, move and release together report the texture as touched
  // once.
  EXPECT_EQ(touched, (std::vector<TObjetoTextura*>{body}));
  EXPECT_FALSE(painted.empty());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].Texture, body);
  EXPECT_EQ(finished[0].Before->Pixels(), before.Pixels());
  EXPECT_TRUE(body->Modified);

  // Red only inside the chest's panel, and a continuous run of it along the drag.
  const DemoRect rect = Torso().Rect;
  int red = 0;
  for (int y = 0; y < before.Height(); ++y)
    for (int x = 0; x < before.Width(); ++x) {
      if (body->Image->Pixel(x, y) == before.Pixel(x, y)) continue;
      EXPECT_EQ(body->Image->Pixel(x, y), (Rgb{255, 0, 0}));
      EXPECT_TRUE(x >= rect.X0 && x < rect.X1 && y >= rect.Y0 && y < rect.Y1) << x << "," << y;
      ++red;
    }
  EXPECT_GT(red, 10);
  size_t i = 0;
  for (int s = 2; s <= 3; ++s) {
    if (TObjetoTextura* t = preview_->ShownTexture(s)) {
      EXPECT_EQ(t->Image->Pixels(), others[i++].Pixels());
    }
  }
}

TEST_F(DemoModelPaint, ThePickerTakesTheColourAndOffTheModelNothingHappens) {
  TObjetoTextura* body = preview_->ShownTexture(1);
  auto a = Chest();
  std::optional<Rgb> picked;
  painter_->OnColourPicked = [&](Rgb c) { picked = c; };
  EXPECT_TRUE(painter_->Press(a[0], a[1], {EditorTool::Picker, 3, 100, {}}));
  ASSERT_TRUE(picked);
  EXPECT_FALSE(painter_->Stroking());
  EXPECT_FALSE(body->Modified);
  // With the picker a press off the model is refused, while the brush press below is accepted
  // there and starts a stroke.
  EXPECT_FALSE(painter_->Press(2, 2, {EditorTool::Picker, 3, 100, {}}));  // the background

  // A stroke from the background onto the chest paints from where it reaches the model.
  std::vector<ModelStroke::Touched> finished;
  painter_->OnStrokeFinished = [&](std::vector<ModelStroke::Touched>& t) {
    finished = std::move(t);
  };
  EXPECT_TRUE(painter_->Press(a[0], 2, {EditorTool::Brush, 3, 100, {}}));
  EXPECT_TRUE(painter_->Stroking());
  painter_->Release(a[0], a[1]);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].Texture, body);

  painter_->Hover(a[0], a[1], 16);
  ASSERT_TRUE(painter_->Outline());
  EXPECT_GT(painter_->Outline()->Radius, 1);
  painter_->Hover(2, 2, 16);
  EXPECT_FALSE(painter_->Outline());
}

// The brush size on the model is on screen: the outline keeps its size as the camera moves
// away, and one dab then covers more of the texture.
TEST_F(DemoModelPaint, TheBrushKeepsItsSizeOnScreenAsTheCameraZooms) {
  TObjetoTextura* body = preview_->ShownTexture(1);
  ASSERT_NE(body, nullptr);
  std::vector<int> dabbed;
  std::vector<double> radii;
  for (int zoom : {0, 600}) {
    if (zoom) preview_->MouseWheel(zoom);  // farther away
    // Copied inside the loop, so the second round counts only what the second dab changed.
    const Bitmap before = *body->Image;
    auto a = Chest();
    painter_->Hover(a[0], a[1], 12);
    ASSERT_TRUE(painter_->Outline());
    radii.push_back(painter_->Outline()->Radius);
    // Another colour each time, so the second dab counts where it covers the first.
    const Rgb colour = zoom ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
    ASSERT_TRUE(painter_->Press(a[0], a[1], {EditorTool::Brush, 12, 100, colour}));
    painter_->Release(a[0], a[1]);
    int changed = 0;
    for (int y = 0; y < before.Height(); ++y)
      for (int x = 0; x < before.Width(); ++x)
        changed += body->Image->Pixel(x, y) != before.Pixel(x, y);
    dabbed.push_back(changed);
  }
  // A brush size of 12 is a diameter, giving a radius of 6 at both distances.
  EXPECT_EQ(radii, (std::vector<double>{6, 6}));
  EXPECT_GT(dabbed[0], 0);
  // Integer arithmetic: after a first dab of 41 texels the second must change more than 61.
  EXPECT_GT(dabbed[1], dabbed[0] * 3 / 2) << dabbed[0] << " then " << dabbed[1];
}

}  // namespace
}  // namespace korvane
