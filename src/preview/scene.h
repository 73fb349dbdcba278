// The preview's scene as plain data: the parent actor Player with the eight section actors in
// an ordered child list, their morph-target frames and materials, the talk sprite, the two
// dummy cubes, the camera and the cadencer. A renderer only reads this; everything it needs to
// draw (matrices, per-frame arrays, current frame and interpolation factor) is here.
//
// Conventions: right-handed, Y up, column vectors, matrices column-major as OpenGL takes them.
// Angles are degrees. An object's orientation is its pitch about X, then its roll about the
// turned Z, then its turn about the turned Y; a positive pitch turns +Z towards +Y (so a
// Z-up model pitched by 90 stands upright), roll and turn follow the right-hand rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "models/model_description.h"

namespace korvane {

struct Matrix4 {
  std::array<float, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major

  static Matrix4 Identity() { return {}; }
  static Matrix4 Translation(const Vector3f& t);
  static Matrix4 Scaling(const Vector3f& s);
  // Right-hand rotation by degrees about a unit axis.
  static Matrix4 Rotation(const Vector3f& axis, double degrees);
  // Camera at eye looking at target; up is corrected when it is parallel to the view line.
  static Matrix4 LookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up);
  static Matrix4 Frustum(double left, double right, double bottom, double top, double nearPlane,
                         double farPlane);

  float& At(int row, int column) { return M[static_cast<size_t>(column * 4 + row)]; }
  float At(int row, int column) const { return M[static_cast<size_t>(column * 4 + row)]; }
  Vector3f TransformPoint(const Vector3f& p) const;
  friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);
};

// Vector helpers (computed in double).
Vector3f Add(const Vector3f& a, const Vector3f& b);
Vector3f Subtract(const Vector3f& a, const Vector3f& b);
Vector3f Scaled(const Vector3f& v, double factor);
double Dot(const Vector3f& a, const Vector3f& b);
Vector3f Cross(const Vector3f& a, const Vector3f& b);
double Length(const Vector3f& v);
// The zero vector stays zero.
Vector3f Normalized(const Vector3f& v);
// v turned by degrees about a unit axis (right-hand rule).
Vector3f RotatedAbout(const Vector3f& v, const Vector3f& axis, double degrees);

// Position, orientation and scale of a scene object relative to its parent.
struct SceneObject {
  std::string Name;
  Vector3f Position;
  float PitchAngle = 0;
  float RollAngle = 0;
  float TurnAngle = 0;
  Vector3f Scale{1, 1, 1};
  bool Visible = true;

  // Translation * rotation * scale.
  Matrix4 LocalMatrix() const;
};

enum class PolygonMode { Fill, Lines };
enum class BlendingMode { Opaque, Transparency };
// Default: the texture's own alpha (opaque). FromTransparentColor: texels of TransparentColor
// are fully transparent, all others opaque. Fixed: every texel has FixedAlpha.
enum class ImageAlphaMode { Default, FromTransparentColor, Fixed };
// Decal and Replace show the texture as it is; Modulate multiplies it by the (white, unlit
// where emission is white) material colour.
enum class TextureMode { Decal, Modulate, Replace };

struct SceneMaterial {
  PolygonMode FrontMode = PolygonMode::Fill;
  PolygonMode BackMode = PolygonMode::Fill;
  bool TextureEnabled = false;
  // 24 bits, or 8 bits with its palette. Shared so a renderer may keep it while uploading.
  std::shared_ptr<const Bitmap> Texture;
  // Changes whenever Texture is given a new picture, so a renderer knows to upload again.
  uint64_t TextureRevision = 0;
  BlendingMode Blending = BlendingMode::Opaque;
  ImageAlphaMode ImageAlpha = ImageAlphaMode::Default;
  Rgb TransparentColor;
  uint8_t FixedAlpha = 255;
  TextureMode Mode = TextureMode::Decal;
  // All white, so textures appear unshaded.
  Rgb Ambient{255, 255, 255};
  Rgb Diffuse{255, 255, 255};
  Rgb Emission{255, 255, 255};
  Rgb Specular{255, 255, 255};
};

// One actor's geometry: FrameCount morph targets of FaceCount unshared triangles each, three
// positions and three (equal, flat) normals per face and frame, and three texture coordinates
// per face taken from frame 0.
struct ActorMesh {
  size_t FaceCount = 0;
  size_t FrameCount = 0;
  std::vector<float> Positions;  // FrameCount x FaceCount x 3 corners x (x, y, z)
  std::vector<float> Normals;    // the same layout
  std::vector<float> TexCoords;  // FaceCount x 3 corners x (u, v); v from the bottom edge

  static constexpr size_t FloatsPerFace = 9;
  std::span<const float> FramePositions(size_t frame) const;
  std::span<const float> FrameNormals(size_t frame) const;
  bool Empty() const { return FaceCount == 0; }
  void Clear();
};

struct ActorAnimation {
  std::string Name;
  int StartFrame = 0;
  int EndFrame = 0;  // inclusive; may be below StartFrame for a sequence of no frames
};

enum class ActorAnimationMode { None, Loop };

struct SceneActor : SceneObject {
  ActorMesh Mesh;
  SceneMaterial Material;

  int StartFrame = 0;
  int EndFrame = 0;
  int CurrentFrame = 0;
  // The frame being blended towards and how far (0 to below 1); the renderer draws
  // CurrentFrame * (1 - FrameDelta) + NextFrame * FrameDelta.
  int NextFrame = 0;
  double FrameDelta = 0;
  std::vector<ActorAnimation> Animations;
  int CurrentAnimation = -1;
  ActorAnimationMode AnimationMode = ActorAnimationMode::None;
  int Interval = 100;  // milliseconds per frame

  // Plays animation index from its first frame; false (nothing changes) when there is none.
  // The range is kept inside the mesh's frames.
  bool SwitchToAnimation(int index);
  // Shows frame at rest (clamped into the mesh's frames).
  void SetCurrentFrame(int frame);
  // Moves a looping actor on by the elapsed time; others keep their frame.
  void Advance(double seconds);
  // The blended positions and normals of the shown pose, FaceCount x 9 floats each.
  void Interpolate(std::vector<float>& positions, std::vector<float>& normals) const;
  // How many frames the current range plays (at least 1).
  int PlayableFrameCount() const { return LastPlayable() - FirstPlayable() + 1; }

 private:
  int FirstPlayable() const;
  int LastPlayable() const;
  int FrameAfter(int frame) const;
};

// The 2D picture in the view's corner (the talk texture).
struct SceneSprite {
  std::string Name;
  bool Visible = false;
  std::shared_ptr<const Bitmap> Texture;
  uint64_t TextureRevision = 0;
  float X = 32;  // centre, in viewer pixels from the top left
  float Y = 32;
  float Width = 64;
  float Height = 64;
};

struct DummyCube : SceneObject {
  float CubeSize = 256;
  bool VisibleAtRunTime = false;
  bool ShowAxes = false;
};

struct SceneCamera {
  std::string Name = "GLCamera";
  Vector3f Position{0, 0, 2000};
  Vector3f Up{0, 1, 0};
  float DepthOfView = 10000;
  float FocalLength = 600;
  float NearPlane = 1;
  // Pixels per inch of the screen the focal length is measured against.
  float Dpi = 96;

  // Perspective for a viewport: a focal length f shows an object of size s at distance d as
  // s * f * Dpi / (25.4 * d) pixels, whatever the viewport's size.
  Matrix4 ProjectionMatrix(int viewportWidth, int viewportHeight) const;
};

struct Cadencer {
  bool Enabled = false;
};

inline constexpr int kSectionActorCount = 8;

class PreviewScene {
 public:
  PreviewScene();

  Rgb Background{192, 192, 192};  // silver
  bool FaceCulling = true;
  bool TwoSidedLighting = true;
  // Objects are drawn farthest first; Player's children keep their list order among them, so
  // transparent actors moved to the end come after the opaque ones.
  bool RenderFarthestFirst = true;

  SceneObject Player;
  // Actor1 ... Actor8 at indices 0 ... 7.
  std::array<SceneActor, kSectionActorCount> Actors;
  SceneSprite HUD;
  DummyCube DummyCubeVisible;
  DummyCube DummyCubeTarget;
  SceneCamera GLCamera;
  Cadencer GLCadencer1;

  SceneActor& Actor(int number) { return Actors.at(static_cast<size_t>(number - 1)); }
  const SceneActor& Actor(int number) const { return Actors.at(static_cast<size_t>(number - 1)); }

  // Player's children in drawing order: indices into Actors.
  const std::array<int, kSectionActorCount>& PlayerChildren() const { return children_; }
  // Moves the actor to the end of Player's children, so it is drawn after the others.
  void MoveToLast(int actorIndex);

  Matrix4 PlayerMatrix() const { return Player.LocalMatrix(); }
  Matrix4 ActorWorldMatrix(int actorIndex) const;
  // The camera looking at DummyCubeTarget.
  Matrix4 ViewMatrix() const;

  // One tick of the cadencer: advances the looping actors while it is enabled.
  void Progress(double seconds);

 private:
  std::array<int, kSectionActorCount> children_;
};

}  // namespace korvane
