// Which face of the model is drawn at each pixel of the preview view: the visible actors
// of the current frame drawn offscreen with one flat colour per face (the actor and face
// number), under the same matrices and depth test as the picture. Read back over a small
// rectangle, it names the face under the pointer; the exact point on that face comes from
// the model picker.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/preview/gl_functions.h"
#include "app/preview/render_frame.h"
#include "preview/scene.h"

class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace korvane {

struct FaceId {
  int ActorIndex = -1;  // -1: no face (the background)
  size_t Face = 0;
};

class FacePickBuffer {
 public:
  FacePickBuffer();
  ~FacePickBuffer();
  FacePickBuffer(const FacePickBuffer&) = delete;
  FacePickBuffer& operator=(const FacePickBuffer&) = delete;

  // Draws the scene's face numbers for a view of width x height logical pixels and reads
  // back the rectangle from (left, top), right and bottom exclusive, clipped to the view.
  // The context must be current; the framebuffer bound before is bound again after.
  // Throws OpenGLError when the driver offers no framebuffer.
  void Capture(QOpenGLContext& context, const PreviewScene& scene, int width, int height, int left,
               int top, int right, int bottom);
  // The face drawn at a logical pixel of the last capture; none outside what was read.
  FaceId At(int x, int y) const;
  // Frees the framebuffer; with the same context current.
  void Release();

 private:
  void Draw(const PreviewScene& scene);

  GlFunctions functions_;
  const GlFunctions* gl_ = nullptr;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
  RenderFrame frame_;
  std::vector<uint8_t> colours_;  // per face corner, RGB
  int width_ = 0, height_ = 0;
  int left_ = 0, top_ = 0, readWidth_ = 0, readHeight_ = 0;
  std::vector<uint32_t> ids_;  // readWidth_ x readHeight_, rows from the top
};

}  // namespace korvane
