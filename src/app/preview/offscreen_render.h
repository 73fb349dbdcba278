// The preview scene drawn into pictures without any window: a framebuffer object in an
// OpenGL context of its own, kept for many pictures (korvane-render draws every skin, team
// and face, or a turntable's steps, through one). The context comes from Qt (a
// QGuiApplication on a platform with OpenGL: an X server) or from EGL without any display
// server (src/app/preview/headless).
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "app/preview/gl_functions.h"
#include "app/preview/preview_renderer.h"
#include "preview/scene.h"

namespace korvane {

// The largest side of a picture offered to the driver.
inline constexpr int kMaxRenderSize = 8192;

// A current-able OpenGL context and where its entry points come from.
class OffscreenContext {
 public:
  virtual ~OffscreenContext() = default;
  // Throws OpenGLError when the context cannot be made current.
  virtual void MakeCurrent() = 0;
  virtual void DoneCurrent() = 0;
  virtual void* Resolve(const char* name) = 0;
  // How the context was made, for messages ("EGL (surfaceless)", "Qt (xcb)").
  virtual std::string Describe() const = 0;
};

// A context of Qt's own on an offscreen surface; needs a QGuiApplication. Throws OpenGLError.
std::unique_ptr<OffscreenContext> MakeQtOffscreenContext();

class OffscreenRenderer {
 public:
  // Takes the context and checks it offers OpenGL 2 or later with the fixed-function
  // pipeline. Throws OpenGLError.
  explicit OffscreenRenderer(std::unique_ptr<OffscreenContext> context, int samples = 4);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  // width x height pixels (1 to kMaxRenderSize each), antialiased with samples per pixel when
  // the driver offers it. Textures stay uploaded between pictures while the scene keeps
  // them. The view is that of a viewer of viewScale times the picture's size (the camera's
  // focal length fixes how large the model is in the viewer's pixels). Throws OpenGLError
  // when no framebuffer of that size can be made.
  QImage Render(const PreviewScene& scene, int width, int height, double viewScale = 1.0);
  // What the last picture drew (matrices, per actor the blended vertex positions).
  const RenderFrame& LastFrame() const { return renderer_.LastFrame(); }
  std::string Describe() const { return context_->Describe(); }

 private:
  void Allocate(int width, int height);
  void FreeBuffers();

  std::unique_ptr<OffscreenContext> context_;
  GlFunctions gl_;
  GlFramebufferFunctions fb_;
  PreviewRenderer renderer_;
  int samples_ = 0;
  int maxSize_ = 0;
  int width_ = 0, height_ = 0;
  unsigned drawFbo_ = 0, resolveFbo_ = 0;
  unsigned colour_ = 0, depth_ = 0, resolveColour_ = 0;
};

// One picture through a Qt context made for it: needs a QGuiApplication on a platform with
// OpenGL (an X server). Throws OpenGLError.
QImage RenderPreviewImage(const PreviewScene& scene, int width, int height, int samples = 4);

}  // namespace korvane
