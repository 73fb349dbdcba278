// Where a point of the preview view falls on the model: the section actor, the face, the
// weights of its corners and the texture coordinate there, and the texel that coordinate
// addresses. Works on the pose the renderer draws (the same matrices, frames and blending),
// so a pick lands where the pointer sees the model.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "preview/scene.h"

namespace korvane {

struct ModelHit {
  int ActorIndex = -1;  // into PreviewScene::Actors; the model section is ActorIndex + 1
  size_t Face = 0;
  // Perspective-correct weights of the face's corners 0, 1, 2.
  std::array<double, 3> Weights{};
  // Texture coordinate, v from the bottom edge as the actors hold it.
  double U = 0;
  double V = 0;
  double Depth = 0;  // window depth, 0 near to 1 far
};

struct Texel {
  int X = 0;
  int Y = 0;  // rows from the top, as pictures are held
  friend bool operator==(const Texel&, const Texel&) = default;
};

// The texel of a width x height picture under a texture coordinate, wrapping as the
// renderer's repeat does.
Texel TexelAt(double u, double v, int width, int height);

class ModelPicker {
 public:
  // The shown pose of every drawn, filled actor for a viewport of width x height logical
  // pixels. Wire-line actors are left out: the pointer sees through them.
  void Prepare(const PreviewScene& scene, int width, int height);
  bool Empty() const { return actors_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The nearest face under (x, y), logical pixels from the view's top left.
  std::optional<ModelHit> Pick(double x, double y) const;
  // The point on a face already known to be under (x, y) (the renderer's face buffer finds
  // it); none when the actor or face is not drawn. Points just outside the face (a pixel's
  // centre beside its edge) are clamped onto it.
  std::optional<ModelHit> HitOnFace(int actorIndex, size_t face, double x, double y) const;

  // Window position (x, y from the top left, depth) of a point in the actor's model space.
  std::optional<std::array<double, 3>> Project(int actorIndex, const Vector3f& point) const;
  // The centre of a face's corners in the actor's model space.
  std::optional<Vector3f> FaceCentre(int actorIndex, size_t face) const;
  // The face's three corners in view pixels (x, y); none when a corner lies behind the eye.
  std::optional<std::array<std::array<double, 2>, 3>> ScreenCorners(int actorIndex,
                                                                    size_t face) const;

 private:
  struct Corner {
    double X = 0, Y = 0, Z = 0;  // window x, y (from the top), depth
    double InvW = 0;             // 1 / clip w; 0 or below: behind the eye
  };
  struct PreparedActor {
    int Index = 0;
    Matrix4 ToClip;
    std::vector<float> Positions;  // model space, FaceCount x 9
    std::vector<Corner> Corners;   // FaceCount x 3
    std::span<const float> TexCoords;
    size_t FaceCount = 0;
  };

  const PreparedActor* Find(int actorIndex) const;
  std::optional<ModelHit> Hit(const PreparedActor& actor, size_t face, double x, double y,
                              bool clampInside) const;
  Corner ToWindow(const Matrix4& toClip, const float* p) const;

  std::vector<PreparedActor> actors_;
  int width_ = 0;
  int height_ = 0;
  bool cullBack_ = false;
};

}  // namespace korvane
