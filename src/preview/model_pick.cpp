/*
 * Finds which face of the model lies under a view point and where on its texture, by projecting
 * the actors on the CPU. Prepare takes a snapshot of the shown actors with their corners in window
 * coordinates; the queries read that snapshot, so it must be rebuilt after the scene or view size
 * changes. Pick searches the prepared faces for the nearest hit, HitOnFace trusts a face chosen by
 * the caller, and both leave the geometry to Hit.
 */
#include "preview/model_pick.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// Repeats the texture beyond 0 to 1. The remainder takes the sign of its dividend, so negative
// cells are shifted up: at size 64, -0.25 gives cell -16 and then 48, while 1.0 gives 64 and wraps
// to 0.
int Wrap(double coordinate, int size) {
  const double cell = std::floor(coordinate * size);
  if (!std::isfinite(cell)) return 0;
  const long long i = static_cast<long long>(cell) % size;
  return static_cast<int>(i < 0 ? i + size : i);
}

// Twice the signed area of (a, b, p) in window coordinates (y down).
template <typename P>
double Edge(const P& a, const P& b, double px, double py) {
  return (b.X - a.X) * (py - a.Y) - (b.Y - a.Y) * (px - a.X);
}

}  // namespace

// V runs up while image rows run down, hence 1 - v: 0.75 on a height of 64 gives row 16.
Texel TexelAt(double u, double v, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  return {Wrap(u, width), Wrap(1.0 - v, height)};
}

ModelPicker::Corner ModelPicker::ToWindow(const Matrix4& m, const float* p) const {
  double clip[4];
  for (int row = 0; row < 4; ++row)
    clip[row] = double(m.At(row, 0)) * p[0] + double(m.At(row, 1)) * p[1] +
                double(m.At(row, 2)) * p[2] + m.At(row, 3);
  Corner c;
  // A corner at or behind the eye cannot be divided by w. It goes back unprojected, and callers
  // recognise it by an InvW that is not positive.
  if (!(clip[3] > 1e-9)) return c;
  c.InvW = 1.0 / clip[3];
  c.X = (clip[0] * c.InvW + 1) * 0.5 * width_;
  // Clip y points up and window y down, so the sign flips: y = w lands on row 0.
  c.Y = (1 - clip[1] * c.InvW) * 0.5 * height_;
  c.Z = (clip[2] * c.InvW + 1) * 0.5;
  return c;
}

void ModelPicker::Prepare(const PreviewScene& scene, int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  cullBack_ = scene.FaceCulling;
  size_t used = 0;
  if (scene.Player.Visible) {
    const Matrix4 toView = scene.GLCamera.ProjectionMatrix(width_, height_) * scene.ViewMatrix() *
                           scene.PlayerMatrix();
    std::vector<float> normals;
    for (int index : scene.PlayerChildren()) {
      const SceneActor& actor = scene.Actors[static_cast<size_t>(index)];
      if (!actor.Visible || actor.Mesh.Empty() || actor.Mesh.FrameCount == 0) continue;
      // An actor drawn as lines or points on both sides has no surface to hit.
      if (actor.Material.FrontMode != PolygonMode::Fill &&
          actor.Material.BackMode != PolygonMode::Fill)
        continue;
      // Slots from the previous call are reused, so their vectors can keep their storage; the
      // resize at the end drops the slots no longer needed. The order of PlayerChildren is
      // preserved, which Pick relies on for equal depths.
      if (used == actors_.size()) actors_.emplace_back();
      PreparedActor& prepared = actors_[used++];
      prepared.Index = index;
      prepared.ToClip = toView * actor.LocalMatrix();
      prepared.FaceCount = actor.Mesh.FaceCount;
      prepared.TexCoords = actor.Mesh.TexCoords;
      actor.Interpolate(prepared.Positions, normals);
      prepared.Corners.resize(prepared.FaceCount * 3);
      // Corners are not shared between faces: face f owns corners 3f to 3f + 2, each with three
      // floats in Positions.
      for (size_t i = 0; i < prepared.Corners.size(); ++i)
        prepared.Corners[i] = ToWindow(prepared.ToClip, prepared.Positions.data() + 3 * i);
    }
  }
  actors_.resize(used);
}

const ModelPicker::PreparedActor* ModelPicker::Find(int actorIndex) const {
  for (const PreparedActor& actor : actors_)
    if (actor.Index == actorIndex) return &actor;
  return nullptr;
}

std::optional<ModelHit> ModelPicker::Hit(const PreparedActor& actor, size_t face, double x,
                                         double y, bool clampInside) const {
  const Corner* c = &actor.Corners[face * 3];
  if (c[0].InvW <= 0 || c[1].InvW <= 0 || c[2].InvW <= 0) return std::nullopt;
  const double area = Edge(c[0], c[1], c[2].X, c[2].Y);
  // A face seen edge-on has no area to divide by.
  if (std::abs(area) < 1e-12) return std::nullopt;
  // Window y runs down, so a face the pipeline takes as front (counter-clockwise) has a
  // negative area here.
  if (area > 0 && cullBack_) return std::nullopt;
  // Each weight is the area opposite its corner over the whole, so they sum to 1. Dividing by the
  // signed area makes them positive inside for either winding.
  std::array<double, 3> l{Edge(c[1], c[2], x, y) / area, Edge(c[2], c[0], x, y) / area,
                          Edge(c[0], c[1], x, y) / area};
  constexpr double kInside = -1e-9;
  // The small tolerance keeps a point on an edge shared by two faces from missing both through
  // rounding.
  if (l[0] < kInside || l[1] < kInside || l[2] < kInside) {
    if (!clampInside) return std::nullopt;
    // Moves an outside point onto the face: weights -0.2, 0.5 and 0.7 become 0, 0.5 and 0.7, then
    // divided by 1.2 about 0, 0.42 and 0.58.
    for (double& w : l) w = std::max(w, 0.0);
    const double sum = l[0] + l[1] + l[2];
    if (!(sum > 0)) return std::nullopt;
    for (double& w : l) w /= sum;
  }
  ModelHit hit;
  hit.ActorIndex = actor.Index;
  hit.Face = face;
  hit.Depth = l[0] * c[0].Z + l[1] * c[1].Z + l[2] * c[2].Z;
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    // Depth is linear on screen but texture coordinates are not, so each weight is scaled by 1 / w
    // and normalized again. Halfway on screen between corners with w of 1 and 3, the weights
    // become 0.75 and 0.25, favouring the nearer corner.
    hit.Weights[i] = l[i] * c[i].InvW;
    sum += hit.Weights[i];
  }
  if (!(sum > 0)) return std::nullopt;
  const float* uv = actor.TexCoords.data() + face * 6;
  for (int i = 0; i < 3; ++i) {
    hit.Weights[i] /= sum;
    hit.U += hit.Weights[i] * uv[2 * i];
    hit.V += hit.Weights[i] * uv[2 * i + 1];
  }
  return hit;
}

std::optional<ModelHit> ModelPicker::Pick(double x, double y) const {
  std::optional<ModelHit> best;
  for (const PreparedActor& actor : actors_) {
    for (size_t face = 0; face < actor.FaceCount; ++face) {
      const Corner* c = &actor.Corners[face * 3];
      // A cheap bounding box test spares most faces the full calculation.
      if (x < std::min({c[0].X, c[1].X, c[2].X}) || x > std::max({c[0].X, c[1].X, c[2].X}) ||
          y < std::min({c[0].Y, c[1].Y, c[2].Y}) || y > std::max({c[0].Y, c[1].Y, c[2].Y}))
        continue;
      std::optional<ModelHit> hit = Hit(actor, face, x, y, false);
      // Points in front of the near plane or beyond the far plane are not drawn, so they cannot be
      // picked.
      if (!hit || hit->Depth < 0 || hit->Depth > 1) continue;
      // Equal depths: the later actor is drawn over the earlier one (depth test LEQUAL).
      if (!best || hit->Depth <= best->Depth) best = hit;
    }
  }
  return best;
}

// The point may lie slightly outside the face, since a face buffer answers per whole pixel while x
// and y can be fractions; it is then clamped onto the face. Culled, edge-on or partly
// behind-the-eye faces still give nothing.
std::optional<ModelHit> ModelPicker::HitOnFace(int actorIndex, size_t face, double x,
                                               double y) const {
  const PreparedActor* actor = Find(actorIndex);
  if (!actor || face >= actor->FaceCount) return std::nullopt;
  return Hit(*actor, face, x, y, true);
}

// The point is in the actor's own space, the same space FaceCentre returns, so the two can be
// chained.
std::optional<std::array<double, 3>> ModelPicker::Project(int actorIndex,
                                                          const Vector3f& point) const {
  const PreparedActor* actor = Find(actorIndex);
  if (!actor) return std::nullopt;
  const float p[3] = {point.X, point.Y, point.Z};
  Corner c = ToWindow(actor->ToClip, p);
  if (c.InvW <= 0) return std::nullopt;
  return std::array<double, 3>{c.X, c.Y, c.Z};
}

std::optional<Vector3f> ModelPicker::FaceCentre(int actorIndex, size_t face) const {
  const PreparedActor* actor = Find(actorIndex);
  if (!actor || face >= actor->FaceCount) return std::nullopt;
  const float* p = actor->Positions.data() + face * 9;
  return Vector3f{(p[0] + p[3] + p[6]) / 3, (p[1] + p[4] + p[7]) / 3, (p[2] + p[5] + p[8]) / 3};
}

std::optional<std::array<std::array<double, 2>, 3>> ModelPicker::ScreenCorners(int actorIndex,
                                                                               size_t face) const {
  const PreparedActor* actor = Find(actorIndex);
  if (!actor || face >= actor->FaceCount) return std::nullopt;
  std::array<std::array<double, 2>, 3> out;
  for (int i = 0; i < 3; ++i) {
    const Corner& c = actor->Corners[face * 3 + static_cast<size_t>(i)];
    // One corner behind the eye makes the whole outline unusable, so no partial result is
    // returned.
    if (c.InvW <= 0) return std::nullopt;
    out[static_cast<size_t>(i)] = {c.X, c.Y};
  }
  return out;
}

}  // namespace korvane
