#include "preview/model_pick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "demo/demo_figure.h"
#include "support/demo_scene.h"

namespace korvane {
namespace {

// The demo figure at rest, the camera in front of the model looking at a target from a
// distance along +Z.
class DemoPick : public testing::TestWithParam<bool> {
 protected:
  void Build(bool mirrorX) {
    panels_ = BuildDemoFigure().Panels;
    test::FillDemoScene(scene_, mirrorX);
  }
  void LookAt(const Vector3f& target, float distance) {
    scene_.DummyCubeTarget.Position = target;
    scene_.GLCamera.Position = {target.X, target.Y, target.Z + distance};
    picker_.Prepare(scene_, kWidth, kHeight);
  }
  // The texel at the centre of a face's texture triangle.
  Texel UvCentreTexel(int actor, size_t face) const {
    const float* uv = scene_.Actors[static_cast<size_t>(actor)].Mesh.TexCoords.data() + face * 6;
    return TexelAt((uv[0] + uv[2] + uv[4]) / 3, (uv[1] + uv[3] + uv[5]) / 3, kDemoTextureSize,
                   kDemoTextureSize);
  }
  bool InRect(const Texel& t, const DemoRect& r) const {
    return t.X >= r.X0 && t.X < r.X1 && t.Y >= r.Y0 && t.Y < r.Y1;
  }
  const DemoPanel& Panel(const std::string& box, DemoSide side) const {
    for (const DemoPanel& p : panels_)
      if (p.Box == box && p.Side == side) return p;
    throw std::runtime_error("no panel " + box);
  }

  static constexpr int kWidth = 400, kHeight = 600;
  std::vector<DemoPanel> panels_;
  PreviewScene scene_;
  ModelPicker picker_;
};

TEST_P(DemoPick, TheCentreOfEachFrontFaceOfTheTorsoGivesTheCentreOfItsTextureTriangle) {
  Build(GetParam());
  const DemoPanel& torso = Panel("torso", DemoSide::Front);
  const SceneActor& body = scene_.Actors[kDemoBody];
  int checked = 0;
  for (size_t face = 0; face < body.Mesh.FaceCount; ++face) {
    if (!InRect(UvCentreTexel(kDemoBody, face), torso.Rect)) continue;
    picker_.Prepare(scene_, kWidth, kHeight);
    Vector3f centre = *picker_.FaceCentre(kDemoBody, face);
    LookAt(centre, 400);
    auto corners = *picker_.ScreenCorners(kDemoBody, face);
    const double x = (corners[0][0] + corners[1][0] + corners[2][0]) / 3;
    const double y = (corners[0][1] + corners[1][1] + corners[2][1]) / 3;
    std::optional<ModelHit> hit = picker_.Pick(x, y);
    ASSERT_TRUE(hit) << "face " << face;
    EXPECT_EQ(hit->ActorIndex, kDemoBody);
    EXPECT_EQ(hit->Face, face);
    Texel expected = UvCentreTexel(kDemoBody, face);
    Texel got = TexelAt(hit->U, hit->V, kDemoTextureSize, kDemoTextureSize);
    EXPECT_LE(std::abs(got.X - expected.X), 1) << "face " << face;
    EXPECT_LE(std::abs(got.Y - expected.Y), 1) << "face " << face;
    // The pick on the face the renderer names gives the same point.
    std::optional<ModelHit> onFace = picker_.HitOnFace(kDemoBody, face, x, y);
    ASSERT_TRUE(onFace);
    EXPECT_NEAR(onFace->U, hit->U, 1e-9);
    EXPECT_NEAR(onFace->V, hit->V, 1e-9);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_P(DemoPick, TheViewersLeftHalfOfTheChestIsTheTexturesLeftHalf) {
  Build(GetParam());
  const DemoPanel& torso = Panel("torso", DemoSide::Front);
  LookAt({0, 30, 0}, 500);
  // The torso's front spans x -24..24; a point left of the middle, seen from the front.
  std::optional<std::array<double, 3>> left = picker_.Project(kDemoBody, {-12, 30, 12});
  std::optional<std::array<double, 3>> right = picker_.Project(kDemoBody, {12, 30, 12});
  ASSERT_TRUE(left && right);
  std::optional<ModelHit> a = picker_.Pick((*left)[0], (*left)[1]);
  std::optional<ModelHit> b = picker_.Pick((*right)[0], (*right)[1]);
  ASSERT_TRUE(a && b);
  Texel ta = TexelAt(a->U, a->V, kDemoTextureSize, kDemoTextureSize);
  Texel tb = TexelAt(b->U, b->V, kDemoTextureSize, kDemoTextureSize);
  EXPECT_TRUE(InRect(ta, torso.Rect));
  EXPECT_TRUE(InRect(tb, torso.Rect));
  const int middle = (torso.Rect.X0 + torso.Rect.X1) / 2;
  // Mirrored, the model's left is drawn on the viewer's right with the same texture.
  if (GetParam()) {
    EXPECT_GT(ta.X, middle);
    EXPECT_LT(tb.X, middle);
  } else {
    EXPECT_LT(ta.X, middle);
    EXPECT_GT(tb.X, middle);
  }
}

INSTANTIATE_TEST_SUITE_P(Mirror, DemoPick, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("MirrorX") : std::string("Plain");
                         });

TEST(ModelPick, MissesCullingWireActorsAndTexelWrapping) {
  PreviewScene scene;
  // One face in the plane z = 0 facing the camera (counter-clockwise seen from +Z).
  ActorMesh& mesh = scene.Actors[0].Mesh;
  mesh.FaceCount = 1;
  mesh.FrameCount = 1;
  mesh.Positions = {-100, -100, 0, 100, -100, 0, 0, 100, 0};
  mesh.Normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.TexCoords = {0, 0, 1, 0, 0.5f, 1};
  ModelPicker picker;
  picker.Prepare(scene, 200, 200);
  std::optional<ModelHit> hit = picker.Pick(100, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->ActorIndex, 0);
  EXPECT_FALSE(picker.Pick(2, 2));  // beside the face

  // Seen from behind, a culled face is not hit; two-sided, it is.
  scene.GLCamera.Position = {0, 0, -2000};
  scene.FaceCulling = true;
  picker.Prepare(scene, 200, 200);
  EXPECT_FALSE(picker.Pick(100, 100));
  scene.FaceCulling = false;
  picker.Prepare(scene, 200, 200);
  EXPECT_TRUE(picker.Pick(100, 100));

  // Wire lines are seen through.
  scene.Actors[0].Material.FrontMode = scene.Actors[0].Material.BackMode = PolygonMode::Lines;
  picker.Prepare(scene, 200, 200);
  EXPECT_TRUE(picker.Empty());
  EXPECT_FALSE(picker.Pick(100, 100));

  EXPECT_EQ(TexelAt(0, 1, 256, 128), (Texel{0, 0}));
  EXPECT_EQ(TexelAt(0.999, 0.0001, 256, 128), (Texel{255, 127}));
  EXPECT_EQ(TexelAt(1.0, 1.0, 256, 128), (Texel{0, 0}));       // repeat
  EXPECT_EQ(TexelAt(-0.25, 0.5, 256, 128), (Texel{192, 64}));  // repeat below 0
}

}  // namespace
}  // namespace korvane
