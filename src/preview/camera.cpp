/*
 * Turns pointer moves, wheel turns and typed characters into changes of the preview scene.
 * NavigateCamera picks one action from the buttons and modifiers: orbiting and zooming move the
 * camera relative to DummyCubeTarget, while panning shifts that target itself. WheelZoom goes
 * through the same AdjustDistanceToTarget as the two-button drag. PlacementKey leaves the camera
 * alone and edits Player or the axes cube. The functions keep no state between calls; everything
 * lives in the scene passed in.
 */
#include "preview/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "util/strings.h"

namespace korvane {

namespace {

constexpr double kRadians = 180.0 / std::numbers::pi;

}  // namespace

void OrbitCamera(SceneCamera& camera, const Vector3f& target, double pitchDegrees,
                 double turnDegrees) {
  if (pitchDegrees == 0 && turnDegrees == 0) return;
  const Vector3f offset = Subtract(camera.Position, target);
  const double distance = Length(offset);
  // With the camera on its target there is no direction to turn, and the division below would be
  // by zero.
  if (distance == 0) return;
  const Vector3f up = Normalized(camera.Up);
  const Vector3f toCamera = Scaled(offset, 1.0 / distance);

  // Angle from the up pole, and the horizontal direction the camera lies in.
  const double polar = std::acos(std::clamp(Dot(up, toCamera), -1.0, 1.0)) * kRadians;
  Vector3f horizontal = Subtract(toCamera, Scaled(up, Dot(up, toCamera)));
  // Near a pole almost nothing is left of the horizontal part, so normalizing it would give a
  // meaningless heading.
  if (Length(horizontal) < 1e-9) {
    // On a pole: pick the direction a camera in front of the target would have.
    horizontal = Cross(Cross(up, Vector3f{0, 0, 1}), up);
    // An up vector along Z makes the first cross product vanish, so X serves as the reference
    // instead.
    if (Length(horizontal) < 1e-9) horizontal = Cross(Cross(up, Vector3f{1, 0, 0}), up);
  }
  horizontal = Normalized(horizontal);

  // Clamping the angle rather than refusing the move lets a large drag stop at the margin: 90
  // degrees plus a pitch of 100 ends at 178.5, not 190.
  const double newPolar =
      std::clamp(polar + pitchDegrees, kPoleMarginDegrees, 180.0 - kPoleMarginDegrees);
  horizontal = RotatedAbout(horizontal, up, turnDegrees);
  const double p = newPolar / kRadians;
  const Vector3f direction = Add(Scaled(up, std::cos(p)), Scaled(horizontal, std::sin(p)));
  camera.Position = Add(target, Scaled(direction, distance));
}

void AdjustDistanceToTarget(SceneCamera& camera, const Vector3f& target, double factor) {
  camera.Position = Add(target, Scaled(Subtract(camera.Position, target), factor));
}

// Factors multiply, so a drag and its exact reverse cancel out. One pixel of dx weighs as much as
// 120 pixels of dy.
double DragZoomFactor(int dx, int dy) {
  return Power(1.1, dx + dy / 120.0);
}

double WheelZoomFactor(int delta) {
  return Power(1.1, delta / 120.0);
}

void NavigateCamera(PreviewScene& scene, int dx, int dy, const PointerState& s) {
  const bool modifiers = s.Shift || s.Ctrl || s.Alt;
  Vector3f& target = scene.DummyCubeTarget.Position;
  // Alt+left orbits as the plain left button does (where the window manager leaves it to the
  // program); the middle button orbits and Shift+middle pans, as in 3D programs, for when the
  // left button paints or Alt+drag belongs to the window manager.
  const bool leftOnly = s.Left && !s.Right && !s.Middle;
  const bool middleOnly = s.Middle && !s.Left && !s.Right;
  // This must be tested before the plain right-button branch, which would otherwise take the
  // two-button drag as a pan. With a modifier held, left and right together do fall through to
  // that pan.
  if (s.Left && s.Right && !s.Middle && !modifiers) {
    AdjustDistanceToTarget(scene.GLCamera, target, DragZoomFactor(dx, dy));
  } else if ((leftOnly && !s.Shift && !s.Ctrl) || (middleOnly && !s.Shift && !s.Ctrl)) {
    OrbitCamera(scene.GLCamera, target, dy * s.OrbitDegreesPerPixel, dx * s.OrbitDegreesPerPixel);
  } else if (middleOnly && s.Shift) {
    // The deltas are last minus current, so moving the pointer 3 pixels right gives dx = -3 and
    // lowers the target's X by 3.
    target.X += static_cast<float>(dx);
    target.Y -= static_cast<float>(dy);
  } else if (s.Right) {
    if (s.Ctrl)
      target.Z += static_cast<float>(dx);
    else
      target.X += static_cast<float>(dx);
    target.Y -= static_cast<float>(dy);
  }
}

void WheelZoom(PreviewScene& scene, int delta) {
  AdjustDistanceToTarget(scene.GLCamera, scene.DummyCubeTarget.Position, WheelZoomFactor(delta));
}

KeySteps KeyStepsFor(int keyIncrements) {
  switch (keyIncrements) {
    case 1:
      return {5.0f, 22.5f, 0.1f};
    case 2:
      return {20.0f, 90.0f, 1.0f};
    default:
      return {0.5f, 1.0f, 0.01f};
  }
}

void PlacementKey(PreviewScene& scene, char key, int keyIncrements) {
  const KeySteps step = KeyStepsFor(keyIncrements);
  SceneObject& player = scene.Player;
  switch (key) {
    case 'x':
      player.Position.X -= step.Move;
      break;
    case 'X':
      player.Position.X += step.Move;
      break;
    case 'y':
      player.Position.Y -= step.Move;
      break;
    case 'Y':
      player.Position.Y += step.Move;
      break;
    case 'z':
      player.Position.Z -= step.Move;
      break;
    case 'Z':
      player.Position.Z += step.Move;
      break;
    case 'p':
      player.PitchAngle -= step.Rotate;
      break;
    case 'P':
      player.PitchAngle += step.Rotate;
      break;
    case 'r':
      player.RollAngle -= step.Rotate;
      break;
    case 'R':
      player.RollAngle += step.Rotate;
      break;
    case 't':
      player.TurnAngle -= step.Rotate;
      break;
    case 'T':
      player.TurnAngle += step.Rotate;
      break;
    case 's': {
      Vector3f smaller{player.Scale.X - step.Scale, player.Scale.Y - step.Scale,
                       player.Scale.Z - step.Scale};
      // The step is subtracted from each axis, so the new scale is checked first: at scale 1 a Big
      // step would reach 0 and is ignored, which keeps the model from collapsing or turning inside
      // out.
      if (smaller.X > 0 && smaller.Y > 0 && smaller.Z > 0) player.Scale = smaller;
      break;
    }
    case 'S':
      player.Scale = {player.Scale.X + step.Scale, player.Scale.Y + step.Scale,
                      player.Scale.Z + step.Scale};
      break;
    case 'a':
    case 'A':
      scene.DummyCubeVisible.VisibleAtRunTime = !scene.DummyCubeVisible.VisibleAtRunTime;
      scene.DummyCubeVisible.ShowAxes = !scene.DummyCubeVisible.ShowAxes;
      break;
    default:
      break;
  }
}

}  // namespace korvane
