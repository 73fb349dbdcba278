// Draws the preview scene with the fixed-function pipeline of an OpenGL 2 compatibility
// context: the view widget and the offscreen renderer share it. The scene's materials map
// one to one onto that pipeline (polygon modes per side, texture environment decal /
// modulate / replace, two-sided lighting, blending), which keeps the picture the one the
// scene toolkit gave.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/preview/gl_functions.h"
#include "app/preview/render_frame.h"
#include "preview/scene.h"

class QOpenGLContext;

namespace korvane {

class OpenGLError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the driver says about itself, for "OpenGL Information...".
struct OpenGLInfo {
  std::string Vendor;
  std::string Renderer;
  std::string Version;
  std::string ShadingLanguageVersion;
  std::string Profile;  // "compatibility", "core" or "none"
  int DepthBits = 0;
  int StencilBits = 0;
  int Samples = 0;
  bool DoubleBuffered = false;
  int MaxTextureSize = 0;
  std::vector<std::string> Extensions;  // sorted
};

// The context must be current.
OpenGLInfo QueryOpenGLInfo(QOpenGLContext& context);

// What every pass over the scene shares, so the face buffer sees the faces the picture shows:
// colour and depth cleared, the depth test, culling and the projection set, the model-view
// matrix selected and reset.
void BeginScenePass(const GlFunctions& gl, const PreviewScene& scene, const RenderFrame& frame,
                    const float clearColour[4]);

class PreviewRenderer {
 public:
  PreviewRenderer() = default;
  PreviewRenderer(const PreviewRenderer&) = delete;
  PreviewRenderer& operator=(const PreviewRenderer&) = delete;
  // Release() must have run while the context was current; textures left are the driver's.
  ~PreviewRenderer() = default;

  // With context current. Throws OpenGLError when it offers no OpenGL 2 compatibility
  // functions (an OpenGL ES or core-profile context).
  void Initialize(QOpenGLContext& context);
  // With the context the functions came from current; it must offer OpenGL 2 or later with
  // the compatibility profile.
  void Initialize(const GlFunctions& functions);
  bool Initialized() const { return gl_ != nullptr; }
  // One picture of the scene into the bound framebuffer: width x height logical pixels
  // (projection, sprite placement) on pixelWidth x pixelHeight device pixels.
  void Render(const PreviewScene& scene, int width, int height, int pixelWidth, int pixelHeight);
  // Frees the textures; with the same context current.
  void Release();
  // What the last Render drew: matrices and, per actor, the blended vertex positions.
  const RenderFrame& LastFrame() const { return frame_; }

 private:
  struct CachedTexture {
    unsigned Id = 0;
    uint64_t Revision = 0;
    const Bitmap* Source = nullptr;
    ImageAlphaMode Alpha = ImageAlphaMode::Default;
    Rgb TransparentColor;
    uint8_t FixedAlpha = 255;
  };

  // The texture object for a picture and alpha rule, uploaded when any of them changed.
  unsigned TextureFor(CachedTexture& cache, const Bitmap& picture, uint64_t revision,
                      ImageAlphaMode alpha, Rgb transparentColor, uint8_t fixedAlpha);
  void DrawActor(const ActorDrawItem& item, const Matrix4& view);
  void DrawAxesCube(const RenderFrame& frame);
  void DrawSprite(const SceneSprite& sprite, int width, int height);

  GlFunctions functions_;
  const GlFunctions* gl_ = nullptr;
  int maxTextureSize_ = 0;
  RenderFrame frame_;
  std::array<CachedTexture, kSectionActorCount> actorTextures_;
  CachedTexture spriteTexture_;
};

}  // namespace korvane
