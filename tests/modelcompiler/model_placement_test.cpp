// Placing a game mesh as the game shows it: standing, facing the viewer, its right hand on
// the viewer's left, in its own proportions, and framed by the presets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "modelcompiler/model_placement.h"

namespace korvane {
namespace {

using V3 = std::array<double, 3>;

// Where a game direction ends up in the view: the mesh as the preview fills it (X negated
// when mirrored), then the placement's rotation and scale.
V3 Shown(const ModelPlacement& p, V3 game) {
  if (p.MirrorX) game[0] = -game[0];
  const std::array<double, 9> m = PlacementMatrix(p);
  V3 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r] += m[r * 3 + c] * game[c];
  const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (double& v : out) v = std::round(v / length * 1000) / 1000 + 0.0;
  return out;
}

// A game rotation turning +X (forward) to the given direction, through its yaw or pitch.
TEST(ModelPlacement, StandsFacingTheViewerWhateverTheMeshsOwnRotation) {
  struct Case {
    const char* name;
    std::array<int32_t, 3> rotation;  // pitch, yaw, roll
    V3 storedForward, storedUp, storedRight;
  } cases[] = {
      {"none", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      // Yaw 90: the mesh is stored facing -Y... its stored +X becomes the game's +Y (right).
      {"yaw 90", {0, 16384, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
      // As a real Nali is stored: yaw 90, roll -90; its stored +Y is up.
      {"yaw 90 roll -90", {0, 16384, -16384}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMeshPose pose;
    pose.Rotation = c.rotation;
    const ModelPlacement p = GameMeshPlacement(pose, false);
    EXPECT_TRUE(p.MirrorX);
    EXPECT_EQ(Shown(p, c.storedForward), (V3{0, 0, 1}));  // towards the viewer
    EXPECT_EQ(Shown(p, c.storedUp), (V3{0, 1, 0}));       // up
    EXPECT_EQ(Shown(p, c.storedRight), (V3{-1, 0, 0}));   // its right hand on the viewer's left
  }
  // The user's mirror: still standing and facing, the sides swapped, the mesh as stored.
  const ModelPlacement mirrored = GameMeshPlacement(GameMeshPose(), true);
  EXPECT_FALSE(mirrored.MirrorX);
  EXPECT_EQ(Shown(mirrored, {1, 0, 0}), (V3{0, 0, 1}));
  EXPECT_EQ(Shown(mirrored, {0, 0, 1}), (V3{0, 1, 0}));
  EXPECT_EQ(Shown(mirrored, {0, 1, 0}), (V3{1, 0, 0}));
}

TEST(ModelPlacement, ProportionsFromTheMeshScale) {
  struct Case {
    const char* name;
    Vector3f scale;
    bool wide;
    Vector3f expected;
  } cases[] = {
      // Stored Z counts half of X and Y (10 bits against 11): a doubled Z scale is even.
      {"player", {0.065f, 0.065f, 0.117f}, false, {1.5f, 1.5f, 1.35f}},
      {"cow", {0.0432f, 0.063f, 0.126f}, false, {1.0286f, 1.5f, 1.5f}},
      {"even", {0.04f, 0.04f, 0.08f}, false, {1.5f, 1.5f, 1.5f}},
      {"16-bit vertices", {1, 2, 4}, true, {0.375f, 0.75f, 1.5f}},
      {"no scale", {0, 0, 0}, false, {1.5f, 1.5f, 1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMeshPose pose;
    pose.Scale = c.scale;
    pose.WideVertices = c.wide;
    const ModelPlacement p = GameMeshPlacement(pose, false);
    EXPECT_NEAR(p.Scale.X, c.expected.X, 1e-4);
    EXPECT_NEAR(p.Scale.Y, c.expected.Y, 1e-4);
    EXPECT_NEAR(p.Scale.Z, c.expected.Z, 1e-4);
  }
}

TEST(ModelPlacement, PresetsFrameTheModel) {
  // A figure 200 units tall (stored Z), 60 wide and 40 deep, standing on z = 0.
  TFrame frame = {{-20, -30, 0}, {20, 30, 200}};
  ModelPlacement p = GameMeshPlacement(GameMeshPose(), false);
  p.Scale = {1, 1, 1};
  const FittedView view = FitView(frame, p);
  EXPECT_NEAR(view.Offset.Y, -100, 1e-3);  // its middle moved to the origin
  ASSERT_EQ(view.Presets.size(), 4u);
  EXPECT_EQ(view.Presets[0].Name, "Front");
  EXPECT_EQ(view.Presets[1].Name, "Side");
  EXPECT_EQ(view.Presets[2].Name, "Back");
  EXPECT_EQ(view.Presets[3].Name, "Head");
  // Seen from the front camera, the 200 units cover 80 % of the view's height.
  const double distance = view.Presets[0].CameraZ - 20;  // to the model's front
  const double pixels = 200 * (600.0 * 96 / 25.4) / distance;
  EXPECT_NEAR(pixels, 0.8 * kPresetViewHeight, 1);
  EXPECT_FLOAT_EQ(view.Presets[2].CameraZ, -view.Presets[0].CameraZ);
  EXPECT_GT(view.Presets[3].TargetY, 0);                        // the head is up
  EXPECT_LT(view.Presets[3].CameraZ, view.Presets[0].CameraZ);  // and seen from closer
}

}  // namespace
}  // namespace korvane
