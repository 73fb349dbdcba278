/*
 * Sends pointer drags, wheel steps and placement keys to a PreviewScene and checks where the
 * camera, its target and the player end up. A drag is given as the old pointer position minus the
 * new one, and the buttons and modifier keys in PointerState decide whether it zooms, pans or
 * orbits. Zoom and orbit move the camera around the target, panning moves the target alone, and
 * the placement keys change only the player or the axes cube. The matrix tests then check how
 * those positions become eye coordinates and pixels.
 */
#include "preview/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "preview/scene.h"

namespace korvane {
namespace {

// The distance from camera to target is what zooming scales and orbiting must leave alone.
double Distance(const PreviewScene& s) {
  return Length(Subtract(s.GLCamera.Position, s.DummyCubeTarget.Position));
}

PointerState Buttons(bool left, bool right, bool ctrl = false, bool shift = false) {
  PointerState p;
  p.Left = left;
  p.Right = right;
  p.Ctrl = ctrl;
  p.Shift = shift;
  return p;
}

// With both buttons down, each pixel of dx multiplies the distance by 1.1, and so does each 120 of
// dy. The third case combines them: -3 and -240 / 120 = -2 give 1.1 to the power -5.
TEST(Camera, DragAndWheelZoomScaleTheDistance) {
  struct Case {
    int dx, dy;
    PointerState state;
    double factor;
  } cases[] = {
      {10, 0, Buttons(true, true), std::pow(1.1, 10)},  // 10 pixels to the left: about 2.594
      {0, 120, Buttons(true, true), 1.1},               // 120 pixels upwards
      {-3, -240, Buttons(true, true), std::pow(1.1, -5)},
      {10, 10, Buttons(true, false, false, true), 1.0},  // left with Shift: nothing
  };
  for (const Case& c : cases) {
    PreviewScene scene;
    // The target lies off the origin so that scaling the camera's position itself, instead of its
    // offset from the target, would show up as a changed X.
    scene.DummyCubeTarget.Position = {10, 0, 0};
    scene.GLCamera.Position = {10, 0, 200};
    NavigateCamera(scene, c.dx, c.dy, c.state);
    EXPECT_NEAR(Distance(scene), 200 * c.factor, 1e-3);
    EXPECT_NEAR(scene.GLCamera.Position.X, 10, 1e-4);  // along the same line
  }
  EXPECT_NEAR(std::pow(1.1, 10), 2.594, 1e-3);

  PreviewScene scene;
  // A new scene has the camera 2000 away from its target. One step of 120 makes that 2200, and two
  // steps back divide by 1.1 twice, giving about 1818.
  WheelZoom(scene, 120);
  EXPECT_NEAR(scene.GLCamera.Position.Z, 2200, 1e-2);
  WheelZoom(scene, -240);
  EXPECT_NEAR(scene.GLCamera.Position.Z, 2200 / 1.21, 1e-2);
}

TEST(Camera, RightDragPansTheTarget) {
  PreviewScene scene;
  // Pointer 5 to the right and 5 down: dx = -5, dy = -5.
  NavigateCamera(scene, -5, -5, Buttons(false, true));
  // Panning adds dx to X and subtracts dy from Y, so -5 and -5 become -5 and +5.
  EXPECT_EQ(scene.DummyCubeTarget.Position, (Vector3f{-5, 5, 0}));
  // With Ctrl the horizontal part goes to Z instead of X, while the vertical part still goes to Y.
  // The calls build on one another, hence Y = 10.
  NavigateCamera(scene, -5, -5, Buttons(false, true, true));
  EXPECT_EQ(scene.DummyCubeTarget.Position, (Vector3f{-5, 10, -5}));
  NavigateCamera(scene, -5, 0, Buttons(true, true, true));  // right among others still pans
  EXPECT_EQ(scene.DummyCubeTarget.Position, (Vector3f{-5, 10, -10}));
  EXPECT_EQ(scene.GLCamera.Position, (Vector3f{0, 0, 2000}));  // the camera stays
}

TEST(Camera, TheMiddleButtonAndAltLeftOrbitAndShiftMiddlePans) {
  const auto state = [](bool left, bool middle, bool shift, bool ctrl, bool alt) {
    PointerState p;
    p.Left = left;
    p.Middle = middle;
    p.Shift = shift;
    p.Ctrl = ctrl;
    p.Alt = alt;
    p.OrbitDegreesPerPixel = 1;
    return p;
  };
  const struct {
    const char* Name;
    PointerState State;
    bool Orbits;
    Vector3f Target;
  } cases[] = {
      {"left", state(true, false, false, false, false), true, {0, 0, 0}},
      {"Alt+left", state(true, false, false, false, true), true, {0, 0, 0}},
      {"middle", state(false, true, false, false, false), true, {0, 0, 0}},
      {"Alt+middle", state(false, true, false, false, true), true, {0, 0, 0}},
      {"Shift+middle", state(false, true, true, false, false), false, {-5, 3, 0}},
      {"Ctrl+middle", state(false, true, false, true, false), false, {0, 0, 0}},
      {"Shift+left", state(true, false, true, false, false), false, {0, 0, 0}},
      {"left+middle", state(true, true, false, false, false), false, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    PreviewScene scene;
    scene.GLCamera.Position = {0, 0, 1000};
    NavigateCamera(scene, -5, -3, c.State);
    EXPECT_EQ(scene.DummyCubeTarget.Position, c.Target) << c.Name;
    // The camera starts at X = 0 and panning does not move it, so a nonzero X is the sign of an
    // orbit.
    EXPECT_EQ(scene.GLCamera.Position.X != 0, c.Orbits) << c.Name;
    if (c.Orbits) {
      EXPECT_NEAR(Distance(scene), 1000, 1e-2) << c.Name;
    }
  }
}

TEST(Camera, OrbitSpeedFollowsTheDegreesPerPixel) {
  // A drag across a 400-pixel view at 180 / 400 degrees per pixel turns the camera half round.
  PreviewScene scene;
  scene.GLCamera.Position = {0, 0, 1000};
  PointerState left = Buttons(true, false);
  left.OrbitDegreesPerPixel = 180.0 / 400;
  // 400 pixels at 0.45 degrees each make 180 degrees, which takes the camera from Z = 1000 to the
  // opposite side of the target.
  NavigateCamera(scene, 400, 0, left);
  EXPECT_NEAR(scene.GLCamera.Position.Z, -1000, 1e-1);
  EXPECT_NEAR(scene.GLCamera.Position.X, 0, 1e-1);
}

TEST(Camera, OrbitKeepsTheDistanceAndStopsShortOfThePoles) {
  PreviewScene scene;
  scene.DummyCubeTarget.Position = {0, 50, 0};
  scene.GLCamera.Position = {0, 50, 1000};
  // Buttons leaves the orbit speed at its default, one degree per pixel, so 90 pixels carry the
  // camera from the +Z side to the +X side.
  NavigateCamera(scene, 90, 0, Buttons(true, false));  // a turn of 90 degrees
  EXPECT_NEAR(scene.GLCamera.Position.X, 1000, 1e-2);
  EXPECT_NEAR(scene.GLCamera.Position.Z, 0, 1e-2);
  EXPECT_NEAR(Distance(scene), 1000, 1e-2);

  // Far more pitch than there is room for: the camera stops just below the top pole and
  // keeps its side of the target.
  NavigateCamera(scene, 0, -500, Buttons(true, false));
  const Vector3f offset = Subtract(scene.GLCamera.Position, scene.DummyCubeTarget.Position);
  EXPECT_NEAR(Distance(scene), 1000, 1e-2);
  // The angle between the offset and the Y axis is the distance from the pole in degrees, and it
  // must equal the margin exactly rather than merely exceed it.
  EXPECT_NEAR(std::acos(offset.Y / 1000.0) * 180 / 3.14159265358979, kPoleMarginDegrees, 1e-3);
  // A pitch that ran over the pole would come down on the far side, with a negative X.
  EXPECT_GT(offset.X, 0);
  NavigateCamera(scene, 0, 1000, Buttons(true, false));
  const Vector3f below = Subtract(scene.GLCamera.Position, scene.DummyCubeTarget.Position);
  EXPECT_NEAR(std::acos(-below.Y / 1000.0) * 180 / 3.14159265358979, kPoleMarginDegrees, 1e-3);

  // A camera placed on a pole by a preset can still be turned away from it.
  scene.GLCamera.Position = {0, 2050, 0};
  // The camera stands 2000 straight above a target at Y = 50, where there is no horizontal
  // direction to start from. A pitch of 45 degrees leaves it at Y = 50 + 2000 * cos 45, about
  // 1464.
  OrbitCamera(scene.GLCamera, scene.DummyCubeTarget.Position, 45, 0);
  EXPECT_NEAR(Distance(scene), 2000, 1e-2);
  EXPECT_NEAR(scene.GLCamera.Position.Y, 50 + 2000 * std::cos(45 * 3.14159265358979 / 180), 1e-2);
}

TEST(Camera, ViewMatrixLooksAtTheTarget) {
  PreviewScene scene;
  scene.DummyCubeTarget.Position = {10, 20, 30};
  scene.GLCamera.Position = {10, 20, 530};
  // In eye space the camera is the origin and looks along negative Z, so a target 500 away must
  // land at (0, 0, -500).
  Vector3f eye = scene.ViewMatrix().TransformPoint(scene.DummyCubeTarget.Position);
  EXPECT_NEAR(eye.X, 0, 1e-3);
  EXPECT_NEAR(eye.Y, 0, 1e-3);
  EXPECT_NEAR(eye.Z, -500, 1e-3);
  // Straight above the target the view is still defined.
  scene.GLCamera.Position = {10, 520, 30};
  // Looking straight down, the view direction is parallel to the Y axis; a cross product of the
  // two would be zero and could fill the matrix with NaN.
  eye = scene.ViewMatrix().TransformPoint(scene.DummyCubeTarget.Position);
  EXPECT_NEAR(eye.Z, -500, 1e-3);
  EXPECT_TRUE(std::isfinite(eye.X) && std::isfinite(eye.Y));
}

TEST(Camera, FocalLengthGivesTheSizeInPixels) {
  SceneCamera camera;
  const Matrix4 projection = camera.ProjectionMatrix(330, 480);
  // An object 100 units across at distance 2000: 100 * 600 * 96 / (25.4 * 2000) pixels.
  const Vector3f edge = projection.TransformPoint({50, 0, -2000});
  // The projected X runs from -1 to 1 across 330 pixels, so 330 / 2 turns it into pixels for the
  // half width of 50 and the last factor gives the full width, about 113.4.
  const double pixels = edge.X * 330 / 2 * 2;
  EXPECT_NEAR(pixels, 100.0 * 600 * 96 / (25.4 * 2000), 1e-2);
}

// An upper-case letter adds a step and a lower-case one subtracts it. The increment number picks
// the step: moves are 0.5, 5 and 20 for 0, 1 and 2, and an unknown number such as 7 falls back to
// the smallest. A letter without a meaning, here "q", changes nothing.
TEST(Placement, KeysMoveTurnAndScaleThePlayer) {
  struct Case {
    char key;
    int increments;
    Vector3f position;
    Vector3f angles;  // pitch, roll, turn
  } cases[] = {
      {'X', 0, {0.5f, 0, 0}, {0, 0, 0}},  {'x', 1, {-5, 0, 0}, {0, 0, 0}},
      {'Y', 2, {0, 20, 0}, {0, 0, 0}},    {'z', 7, {0, 0, -0.5f}, {0, 0, 0}},
      {'P', 1, {0, 0, 0}, {22.5f, 0, 0}}, {'r', 0, {0, 0, 0}, {0, -1, 0}},
      {'t', 2, {0, 0, 0}, {0, 0, -90}},   {'q', 2, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.increments);
    PreviewScene scene;
    PlacementKey(scene, c.key, c.increments);
    EXPECT_EQ(scene.Player.Position, c.position);
    EXPECT_EQ((Vector3f{scene.Player.PitchAngle, scene.Player.RollAngle, scene.Player.TurnAngle}),
              c.angles);
  }

  PreviewScene scene;
  scene.Player.Scale = {1, 2, 3};
  // Scaling adds the step to each axis and does not multiply, so 1, 2 and 3 all grow by 0.01 and
  // the proportions shift.
  PlacementKey(scene, 'S', 0);
  EXPECT_FLOAT_EQ(scene.Player.Scale.X, 1.01f);
  EXPECT_FLOAT_EQ(scene.Player.Scale.Y, 2.01f);
  EXPECT_FLOAT_EQ(scene.Player.Scale.Z, 3.01f);
  scene.Player.Scale = {0.01f, 1, 1};
  // When one axis would reach zero the whole step is refused, so Y and Z keep their 1 as well.
  PlacementKey(scene, 's', 0);  // X would reach 0
  EXPECT_EQ(scene.Player.Scale, (Vector3f{0.01f, 1, 1}));
  scene.Player.Scale = {2, 2, 2};
  PlacementKey(scene, 's', 2);
  EXPECT_EQ(scene.Player.Scale, (Vector3f{1, 1, 1}));

  EXPECT_FALSE(scene.DummyCubeVisible.VisibleAtRunTime);
  // The cube starts hidden; "a" shows it together with its axes, and the "A" that follows takes
  // the axes away.
  PlacementKey(scene, 'a', 0);
  EXPECT_TRUE(scene.DummyCubeVisible.VisibleAtRunTime);
  EXPECT_TRUE(scene.DummyCubeVisible.ShowAxes);
  PlacementKey(scene, 'A', 0);
  EXPECT_FALSE(scene.DummyCubeVisible.ShowAxes);
}

TEST(Placement, PlayerMatrixPitchesTurnsAndScales) {
  SceneObject player;
  player.PitchAngle = 90;  // a Z-up model stands up
  Vector3f up = player.LocalMatrix().TransformPoint({0, 0, 1});
  EXPECT_NEAR(up.Y, 1, 1e-6);
  player.PitchAngle = 0;
  player.TurnAngle = 90;
  Vector3f side = player.LocalMatrix().TransformPoint({0, 0, 1});
  EXPECT_NEAR(side.X, 1, 1e-6);
  player.TurnAngle = 0;
  player.Scale = {2, 2, 2};
  player.Position = {1, 2, 3};
  // Scale is applied before the position: 2 * 1 + 1 = 3. The other order would give (4, 6, 8).
  EXPECT_EQ(player.LocalMatrix().TransformPoint({1, 1, 1}), (Vector3f{3, 4, 5}));
}

}  // namespace
}  // namespace korvane
