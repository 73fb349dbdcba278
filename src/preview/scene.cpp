/*
 * Computes the numbers behind the preview scene: vector and matrix arithmetic, frame timing and
 * blending, and the camera transforms. Progress passes elapsed seconds to the actors' Advance,
 * which updates CurrentFrame, NextFrame and FrameDelta; Interpolate reads those three to mix two
 * morph targets of the mesh. ActorWorldMatrix, ViewMatrix and ProjectionMatrix supply the steps
 * from mesh to clip space. Playable ranges are worked out from the mesh's frame count at each use,
 * so SwitchToAnimation needs the mesh in place first to pick the right starting frame.
 */
#include "preview/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

Vector3f V(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace

Vector3f Add(const Vector3f& a, const Vector3f& b) {
  return V(double(a.X) + b.X, double(a.Y) + b.Y, double(a.Z) + b.Z);
}
Vector3f Subtract(const Vector3f& a, const Vector3f& b) {
  return V(double(a.X) - b.X, double(a.Y) - b.Y, double(a.Z) - b.Z);
}
Vector3f Scaled(const Vector3f& v, double f) {
  return V(v.X * f, v.Y * f, v.Z * f);
}
double Dot(const Vector3f& a, const Vector3f& b) {
  return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z;
}
Vector3f Cross(const Vector3f& a, const Vector3f& b) {
  return V(double(a.Y) * b.Z - double(a.Z) * b.Y, double(a.Z) * b.X - double(a.X) * b.Z,
           double(a.X) * b.Y - double(a.Y) * b.X);
}
double Length(const Vector3f& v) {
  return std::sqrt(Dot(v, v));
}
Vector3f Normalized(const Vector3f& v) {
  double length = Length(v);
  // Overflowed or NaN lengths also give the zero vector, so callers can detect a failed direction
  // by its length.
  if (length == 0 || !std::isfinite(length)) return {};
  return Scaled(v, 1.0 / length);
}
// The axis must have unit length, or the result is scaled as well as turned. Turning (1,0,0) by 90
// about (0,0,1) leaves only the cross term, giving (0,1,0).
Vector3f RotatedAbout(const Vector3f& v, const Vector3f& axis, double degrees) {
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
  double a = degrees * kDegrees, c = std::cos(a), s = std::sin(a);
  Vector3f kxv = Cross(axis, v);
  double kv = Dot(axis, v) * (1 - c);
  return V(v.X * c + kxv.X * s + axis.X * kv, v.Y * c + kxv.Y * s + axis.Y * kv,
           v.Z * c + kxv.Z * s + axis.Z * kv);
}

// With column vectors, a * b applies b first and then a.
Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(a.At(row, k)) * b.At(k, col);
      r.At(row, col) = static_cast<float>(sum);
    }
  return r;
}

Matrix4 Matrix4::Translation(const Vector3f& t) {
  Matrix4 m;
  m.At(0, 3) = t.X;
  m.At(1, 3) = t.Y;
  m.At(2, 3) = t.Z;
  return m;
}

Matrix4 Matrix4::Scaling(const Vector3f& s) {
  Matrix4 m;
  m.At(0, 0) = s.X;
  m.At(1, 1) = s.Y;
  m.At(2, 2) = s.Z;
  return m;
}

Matrix4 Matrix4::Rotation(const Vector3f& axis, double degrees) {
  Matrix4 m;
  // The columns of a rotation matrix are the images of the three unit axes.
  const Vector3f columns[3] = {RotatedAbout({1, 0, 0}, axis, degrees),
                               RotatedAbout({0, 1, 0}, axis, degrees),
                               RotatedAbout({0, 0, 1}, axis, degrees)};
  for (int c = 0; c < 3; ++c) {
    m.At(0, c) = columns[c].X;
    m.At(1, c) = columns[c].Y;
    m.At(2, c) = columns[c].Z;
  }
  return m;
}

Matrix4 Matrix4::LookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up) {
  Vector3f forward = Normalized(Subtract(target, eye));
  // Eye and target coincide, so there is no direction to normalize; look down -Z instead.
  if (Length(forward) == 0) forward = {0, 0, -1};
  Vector3f side = Normalized(Cross(forward, up));
  // For a straight view up or down Y, the replacement up vector gives side +X in both cases. A
  // view along Z with a parallel up defeats the replacement too, hence the second fallback.
  if (Length(side) < 1e-6) {
    // Looking straight along the up vector: any side will do; keep the picture steady.
    side = Normalized(Cross(forward, Vector3f{0, 0, forward.Y > 0 ? 1.0f : -1.0f}));
    if (Length(side) < 1e-6) side = {1, 0, 0};
  }
  Vector3f trueUp = Cross(side, forward);
  Matrix4 m;
  m.At(0, 0) = side.X;
  m.At(0, 1) = side.Y;
  m.At(0, 2) = side.Z;
  m.At(1, 0) = trueUp.X;
  m.At(1, 1) = trueUp.Y;
  m.At(1, 2) = trueUp.Z;
  m.At(2, 0) = -forward.X;
  m.At(2, 1) = -forward.Y;
  m.At(2, 2) = -forward.Z;
  // The last column moves the eye to the origin. With the eye at (0,0,2000) looking at the origin,
  // forward is (0,0,-1) and this column's Z is -2000, so the target lies in front, on -Z.
  m.At(0, 3) = static_cast<float>(-Dot(side, eye));
  m.At(1, 3) = static_cast<float>(-Dot(trueUp, eye));
  m.At(2, 3) = static_cast<float>(Dot(forward, eye));
  return m;
}

Matrix4 Matrix4::Frustum(double l, double r, double b, double t, double n, double f) {
  Matrix4 m;
  // A new matrix is the identity; its 1 at (3,3) must go, because w has to be -z alone for the
  // perspective divide.
  m.M.fill(0);
  m.At(0, 0) = static_cast<float>(2 * n / (r - l));
  m.At(1, 1) = static_cast<float>(2 * n / (t - b));
  m.At(0, 2) = static_cast<float>((r + l) / (r - l));
  m.At(1, 2) = static_cast<float>((t + b) / (t - b));
  m.At(2, 2) = static_cast<float>(-(f + n) / (f - n));
  m.At(3, 2) = -1;
  m.At(2, 3) = static_cast<float>(-2 * f * n / (f - n));
  return m;
}

Vector3f Matrix4::TransformPoint(const Vector3f& p) const {
  double out[4];
  for (int row = 0; row < 4; ++row)
    out[row] =
        double(At(row, 0)) * p.X + double(At(row, 1)) * p.Y + double(At(row, 2)) * p.Z + At(row, 3);
  // Divides by w after a projection. A point with w of 0 has no finite image and is returned
  // undivided.
  if (out[3] != 0 && out[3] != 1) return V(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
  return V(out[0], out[1], out[2]);
}

Matrix4 SceneObject::LocalMatrix() const {
  // The rightmost factor acts first on a vertex: turn, then roll, then pitch. Pitch is negated
  // because a right-hand turn about X would take +Z towards -Y.
  Matrix4 rotation = Matrix4::Rotation({1, 0, 0}, -double(PitchAngle)) *
                     Matrix4::Rotation({0, 0, 1}, RollAngle) *
                     Matrix4::Rotation({0, 1, 0}, TurnAngle);
  return Matrix4::Translation(Position) * rotation * Matrix4::Scaling(Scale);
}

std::span<const float> ActorMesh::FramePositions(size_t frame) const {
  // The result is a view into Positions, valid only until that vector changes. With 2 faces a
  // frame is 18 floats, so frame 3 starts at 54.
  const size_t n = FaceCount * FloatsPerFace;
  if (frame >= FrameCount) return {};
  return std::span<const float>(Positions).subspan(frame * n, n);
}

std::span<const float> ActorMesh::FrameNormals(size_t frame) const {
  const size_t n = FaceCount * FloatsPerFace;
  if (frame >= FrameCount) return {};
  return std::span<const float>(Normals).subspan(frame * n, n);
}

void ActorMesh::Clear() {
  FaceCount = 0;
  FrameCount = 0;
  Positions.clear();
  Normals.clear();
  TexCoords.clear();
}

int SceneActor::FirstPlayable() const {
  // An empty mesh gives 0 rather than -1, which keeps the clamp's bounds in order.
  const int last = std::max(0, static_cast<int>(Mesh.FrameCount) - 1);
  return std::clamp(StartFrame, 0, last);
}

int SceneActor::LastPlayable() const {
  // StartFrame 10 with EndFrame 9 therefore yields 10, given enough frames in the mesh.
  const int last = std::max(0, static_cast<int>(Mesh.FrameCount) - 1);
  // A sequence of no frames (its count spilled away) plays its first frame alone.
  return std::clamp(std::max(EndFrame, StartFrame), FirstPlayable(), last);
}

int SceneActor::FrameAfter(int frame) const {
  // In the range 4 to 6, 4 leads to 5, 6 wraps to 4, and a stray 2 also enters at 4.
  return frame >= LastPlayable() || frame < FirstPlayable() ? FirstPlayable() : frame + 1;
}

bool SceneActor::SwitchToAnimation(int index) {
  if (index < 0 || index >= static_cast<int>(Animations.size())) return false;
  CurrentAnimation = index;
  StartFrame = Animations[static_cast<size_t>(index)].StartFrame;
  EndFrame = Animations[static_cast<size_t>(index)].EndFrame;
  // Must follow the assignments above, since FirstPlayable and FrameAfter read the new range.
  CurrentFrame = FirstPlayable();
  NextFrame = FrameAfter(CurrentFrame);
  FrameDelta = 0;
  return true;
}

void SceneActor::SetCurrentFrame(int frame) {
  const int last = std::max(0, static_cast<int>(Mesh.FrameCount) - 1);
  // Clamped to the whole mesh, not to the current animation, so any pose can be shown. Equal
  // frames and a zero delta leave nothing to blend.
  CurrentFrame = std::clamp(frame, 0, last);
  NextFrame = CurrentFrame;
  FrameDelta = 0;
}

void SceneActor::Advance(double seconds) {
  // The negated comparison also rejects a NaN time.
  if (AnimationMode != ActorAnimationMode::Loop || Interval <= 0 || !(seconds > 0)) return;
  // FrameDelta carries the unused fraction between ticks. From 0, at 100 ms per frame, 0.25 s
  // gives 2.5: two steps now, 0.5 kept for blending.
  FrameDelta += seconds * 1000.0 / Interval;
  if (FrameDelta < 1) return;
  const double whole = std::floor(FrameDelta);
  FrameDelta -= whole;
  // A long pause (a busy window) must not turn into a long loop: skip whole rounds.
  const int span = LastPlayable() - FirstPlayable() + 1;
  // The remainder is taken in double before the cast, so a huge step count cannot overflow int.
  // Twelve steps in a five-frame range become two.
  int steps = static_cast<int>(std::fmod(whole, static_cast<double>(span)));
  if (CurrentFrame < FirstPlayable() || CurrentFrame > LastPlayable())
    CurrentFrame = FirstPlayable();
  while (steps-- > 0) CurrentFrame = FrameAfter(CurrentFrame);
  NextFrame = FrameAfter(CurrentFrame);
}

void SceneActor::Interpolate(std::vector<float>& positions, std::vector<float>& normals) const {
  const size_t n = Mesh.FaceCount * ActorMesh::FloatsPerFace;
  positions.resize(n);
  normals.resize(n);
  if (n == 0 || Mesh.FrameCount == 0) return;
  const int last = static_cast<int>(Mesh.FrameCount) - 1;
  const size_t a = static_cast<size_t>(std::clamp(CurrentFrame, 0, last));
  const size_t b = static_cast<size_t>(std::clamp(NextFrame, 0, last));
  std::span<const float> pa = Mesh.FramePositions(a), pb = Mesh.FramePositions(b);
  std::span<const float> na = Mesh.FrameNormals(a), nb = Mesh.FrameNormals(b);
  // Outside Loop mode the blend factor is 0, so CurrentFrame is shown unmixed whatever NextFrame
  // holds.
  const float t = static_cast<float>(AnimationMode == ActorAnimationMode::Loop ? FrameDelta : 0);
  if (t == 0 || a == b) {
    std::copy(pa.begin(), pa.end(), positions.begin());
    std::copy(na.begin(), na.end(), normals.begin());
    return;
  }
  const float s = 1 - t;
  for (size_t i = 0; i < n; ++i) {
    positions[i] = pa[i] * s + pb[i] * t;
    normals[i] = na[i] * s + nb[i] * t;
  }
}

Matrix4 SceneCamera::ProjectionMatrix(int viewportWidth, int viewportHeight) const {
  // A viewport of zero size would make the frustum's width or height zero, and Frustum divides by
  // both.
  const double w = std::max(1, viewportWidth), h = std::max(1, viewportHeight);
  // The size of one pixel on the near plane; 25.4 converts inches to millimetres. The defaults
  // give 25.4 / 57600, about 0.00044, so a larger viewport shows more of the scene instead of
  // enlarging it.
  const double perPixel = NearPlane * 25.4 / (double(FocalLength) * Dpi);
  const double right = perPixel * w / 2, top = perPixel * h / 2;
  return Matrix4::Frustum(-right, right, -top, top, NearPlane, double(NearPlane) + DepthOfView);
}

PreviewScene::PreviewScene() {
  Player.Name = "Player";
  for (int i = 0; i < kSectionActorCount; ++i) {
    Actors[static_cast<size_t>(i)].Name = "Actor" + std::to_string(i + 1);
    // children_ has no initial value of its own; from here on it holds each actor index exactly
    // once.
    children_[static_cast<size_t>(i)] = i;
  }
  HUD.Name = "HUD";
  DummyCubeVisible.Name = "DummyCubeVisible";
  DummyCubeTarget.Name = "DummyCubeTarget";
  DummyCubeTarget.VisibleAtRunTime = false;
}

void PreviewScene::MoveToLast(int actorIndex) {
  auto it = std::find(children_.begin(), children_.end(), actorIndex);
  if (it == children_.end()) return;
  // The others keep their relative order: moving 2 in 0 to 7 gives 0,1,3,4,5,6,7,2. Several calls
  // in a row leave the moved actors in call order.
  std::rotate(it, it + 1, children_.end());
}

Matrix4 PreviewScene::ActorWorldMatrix(int actorIndex) const {
  // Player's matrix stands on the left, so moving or turning Player carries every actor along. An
  // index out of range throws.
  return PlayerMatrix() * Actors.at(static_cast<size_t>(actorIndex)).LocalMatrix();
}

Matrix4 PreviewScene::ViewMatrix() const {
  return Matrix4::LookAt(GLCamera.Position, DummyCubeTarget.Position, GLCamera.Up);
}

void PreviewScene::Progress(double seconds) {
  // Time passed while disabled is dropped, so playback resumes where it stopped.
  if (!GLCadencer1.Enabled) return;
  for (SceneActor& actor : Actors) actor.Advance(seconds);
}

}  // namespace korvane
