#include "modelcompiler/model_placement.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

using M3 = std::array<double, 9>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180;
// The scene's camera: an object of size s at distance d covers s * kPixelsPerUnit / d pixels.
constexpr double kPixelsPerUnit = 600.0 * 96.0 / 25.4;
constexpr double kFill = 0.8;

M3 Mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
  return r;
}

M3 Rx(double d) {
  const double c = std::cos(d * kDegrees), s = std::sin(d * kDegrees);
  return {1, 0, 0, 0, c, -s, 0, s, c};
}
M3 Ry(double d) {
  const double c = std::cos(d * kDegrees), s = std::sin(d * kDegrees);
  return {c, 0, s, 0, 1, 0, -s, 0, c};
}
M3 Rz(double d) {
  const double c = std::cos(d * kDegrees), s = std::sin(d * kDegrees);
  return {c, -s, 0, s, c, 0, 0, 0, 1};
}
M3 Diagonal(double x, double y, double z) {
  return {x, 0, 0, 0, y, 0, 0, 0, z};
}

// The game's rotator as a matrix of its own (left-handed) frame: the columns are where the
// unit axes go.
M3 GameRotation(const std::array<int32_t, 3>& rotation) {
  const double toRadians = 2 * kPi / 65536.0;
  const double p = rotation[0] * toRadians, y = rotation[1] * toRadians,
               r = rotation[2] * toRadians;
  const double sp = std::sin(p), cp = std::cos(p), sy = std::sin(y), cy = std::cos(y),
               sr = std::sin(r), cr = std::cos(r);
  const double x[3] = {cp * cy, cp * sy, sp};
  const double yAxis[3] = {sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, -sr * cp};
  const double z[3] = {-(cr * sp * cy + sr * sy), -(cr * sp * sy - sr * cy), cr * cp};
  return {x[0], yAxis[0], z[0], x[1], yAxis[1], z[1], x[2], yAxis[2], z[2]};
}

// Game frame to preview frame: forward (+X) towards the viewer (+Z), the model's right hand
// (+Y) on the viewer's left (-X), up (+Z) up (+Y). A reflection, since one frame is
// left-handed and the other right-handed.
const M3 kGameToView = {0, -1, 0, 0, 0, 1, 1, 0, 0};

// Rx(a) * Rz(b) * Ry(c) = q, in degrees.
void Decompose(const M3& q, double& a, double& b, double& c) {
  const double sb = std::clamp(-q[1], -1.0, 1.0);
  b = std::asin(sb);
  if (std::fabs(std::cos(b)) > 1e-6) {
    c = std::atan2(q[2], q[0]);
    a = std::atan2(q[7], q[4]);
  } else {
    c = 0;
    a = std::atan2(-q[5], q[8]);
  }
  a /= kDegrees;
  b /= kDegrees;
  c /= kDegrees;
}

float Tidy(double degrees) {
  const double rounded = std::round(degrees * 1000) / 1000;
  return static_cast<float>(rounded == 0 ? 0 : rounded);
}

}  // namespace

ModelPlacement GameMeshPlacement(const GameMeshPose& pose, bool userMirror) {
  ModelPlacement placement;
  // The vertices were divided by 8, 8 and 4 (16-bit ones by 256 each) when they were read;
  // the game multiplies the stored integers by the mesh's scale.
  const double unit[3] = {pose.WideVertices ? 256.0 : 8.0, pose.WideVertices ? 256.0 : 8.0,
                          pose.WideVertices ? 256.0 : 4.0};
  const double scale[3] = {std::fabs(pose.Scale.X) * unit[0], std::fabs(pose.Scale.Y) * unit[1],
                           std::fabs(pose.Scale.Z) * unit[2]};
  const double largest = std::max({scale[0], scale[1], scale[2]});
  // Sizes stay those the preview always gave (1.5 units a stored unit on the longest axis).
  for (int a = 0; a < 3; ++a) {
    const double s = largest > 0 && std::isfinite(largest) ? 1.5 * scale[a] / largest : 1.5;
    (&placement.Scale.X)[a] = static_cast<float>(s > 0 ? s : 1.5);
  }
  // Shown as the game shows it, the preview mirrors the mesh to make up for the change of
  // handedness; the user's mirror keeps the mesh as stored and mirrors the model's sides.
  placement.MirrorX = !userMirror;
  const M3 mirror = userMirror ? Diagonal(1, -1, 1) : Diagonal(1, 1, 1);
  const M3 stored = placement.MirrorX ? Diagonal(-1, 1, 1) : Diagonal(1, 1, 1);
  const M3 q = Mul(Mul(Mul(kGameToView, mirror), GameRotation(pose.Rotation)), stored);
  double a = 0, b = 0, c = 0;
  Decompose(q, a, b, c);
  placement.Pitch = Tidy(-a);
  placement.Roll = Tidy(b);
  placement.Turn = Tidy(c);
  return placement;
}

std::array<double, 9> PlacementMatrix(const ModelPlacement& p) {
  return Mul(Mul(Mul(Rx(-p.Pitch), Rz(p.Roll)), Ry(p.Turn)),
             Diagonal(p.Scale.X, p.Scale.Y, p.Scale.Z));
}

FittedView FitView(const TFrame& frame, const ModelPlacement& placement) {
  FittedView view;
  const M3 m = PlacementMatrix(placement);
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  bool any = false;
  for (const TVertex& v : frame) {
    const double p[3] = {placement.MirrorX ? -double(v.X) : double(v.X), v.Y, v.Z};
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    for (int r = 0; r < 3; ++r) {
      const double w = m[r * 3] * p[0] + m[r * 3 + 1] * p[1] + m[r * 3 + 2] * p[2];
      low[r] = any ? std::min(low[r], w) : w;
      high[r] = any ? std::max(high[r], w) : w;
    }
    any = true;
  }
  double half[3];
  for (int a = 0; a < 3; ++a) {
    (&view.Offset.X)[a] = static_cast<float>(-(low[a] + high[a]) / 2);
    half[a] = std::max((high[a] - low[a]) / 2, 0.5);  // a point still gets a view
  }
  // Distance from the model's centre at which a box of half sizes (across, up) seen through
  // depth fills the reference view.
  auto distance = [](double across, double up, double depth) {
    const double forHeight = 2 * up * kPixelsPerUnit / (kFill * kPresetViewHeight);
    const double forWidth = 2 * across * kPixelsPerUnit / (kFill * kPresetViewWidth);
    return std::max(forHeight, forWidth) + depth;
  };
  const float front = static_cast<float>(distance(half[0], half[1], half[2]));
  const float side = static_cast<float>(distance(half[2], half[1], half[0]));
  const float headY = static_cast<float>(half[1] * 0.7);
  const float head = static_cast<float>(distance(half[0] * 0.35, half[1] * 0.35, half[2]));
  view.Presets = {{"Front", 0, 0, front, 0, 0, 0},
                  {"Side", side, 0, 0, 0, 0, 0},
                  {"Back", 0, 0, -front, 0, 0, 0},
                  {"Head", 0, headY, head, 0, headY, 0}};
  return view;
}

}  // namespace korvane
