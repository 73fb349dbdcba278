// Looking at the model: orbiting the camera round its target without passing over the poles,
// zooming by a factor, panning the target, the mouse and wheel rules that drive them, and the
// keyboard placement of the model with its three step sets.
#pragma once

#include "preview/scene.h"

namespace korvane {

// Pressed buttons and modifier keys during a pointer move over the 3D view.
struct PointerState {
  bool Left = false;
  bool Right = false;
  bool Middle = false;
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  // Degrees of orbit per pixel the pointer moves (the window sets it from the view's width).
  double OrbitDegreesPerPixel = 1.0;
};

// The camera keeps this far (in degrees) from straight above or below its target.
inline constexpr double kPoleMarginDegrees = 1.5;

// Turns the camera round target by pitch degrees (positive: down towards the bottom pole)
// and turn degrees about the up vector, at constant distance.
void OrbitCamera(SceneCamera& camera, const Vector3f& target, double pitchDegrees,
                 double turnDegrees);
// Multiplies the camera's vector from its target by factor (above 1 moves away).
void AdjustDistanceToTarget(SceneCamera& camera, const Vector3f& target, double factor);

// 1.1 ^ (dx + dy / 120): a drag with both buttons.
double DragZoomFactor(int dx, int dy);
// 1.1 ^ (delta / 120): one wheel notch of 120 is one step.
double WheelZoomFactor(int delta);

// A pointer move with dx = last X - X and dy = last Y - Y: zoom with exactly the left and the
// right button, orbit with exactly the left one, pan (the target) whenever the right one is
// down (along Z instead of X with Ctrl); anything else changes nothing.
void NavigateCamera(PreviewScene& scene, int dx, int dy, const PointerState& state);
void WheelZoom(PreviewScene& scene, int delta);

struct KeySteps {
  float Move = 0;
  float Rotate = 0;
  float Scale = 0;
};
// The step set of KeyIncrements: 0 Small, 1 Medium, 2 Big; anything else counts as Small.
KeySteps KeyStepsFor(int keyIncrements);

// Moves, turns or scales Player (or toggles the axes cube) by a typed character; letter case
// gives the direction. Characters without a meaning change nothing.
void PlacementKey(PreviewScene& scene, char key, int keyIncrements);

}  // namespace korvane
