/*
 * Renders a preview scene to a QImage without a window. Each call creates its own context,
 * surface, framebuffer and renderer, draws once, copies the pixels out and frees everything again.
 * The OpenGL objects must go while the context is still current, which sets the order on both the
 * normal and the error paths.
 */
#include "app/preview/offscreen_render.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <memory>
#include <string>

#include "app/preview/preview_renderer.h"

namespace korvane {

QImage RenderPreviewImage(const PreviewScene& scene, int width, int height, int samples) {
  if (width < 1 || height < 1 || width > kMaxRenderSize || height > kMaxRenderSize)
    throw OpenGLError("The picture size " + std::to_string(width) + "x" + std::to_string(height) +
                      " is outside 1x1 to " + std::to_string(kMaxRenderSize) + "x" +
                      std::to_string(kMaxRenderSize));
  QSurfaceFormat format;
  format.setDepthBufferSize(24);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  QOpenGLContext context;
  context.setFormat(format);
  if (!context.create()) throw OpenGLError("No OpenGL context could be created");
  QOffscreenSurface surface;
  // The surface takes the format the context really got, which may differ from the one requested,
  // so that the two are compatible.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid()) throw OpenGLError("No offscreen OpenGL surface could be created");
  if (!context.makeCurrent(&surface)) throw OpenGLError("The OpenGL context could not be used");

  // Declared outside the block so that it outlives the framebuffer and renderer, which are
  // destroyed at the block's end, before doneCurrent.
  QImage picture;
  {
    GLint maxSize = 0;
    context.functions()->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // The driver's limit can be lower than kMaxRenderSize: with 4096, a 5000x100 picture is
    // refused here. A limit of 0 means the query gave nothing, and the check is skipped.
    if (maxSize > 0 && (width > maxSize || height > maxSize)) {
      context.doneCurrent();
      throw OpenGLError("The driver draws pictures of at most " + std::to_string(maxSize) +
                        " pixels a side");
    }
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    // Multisampled pixels have to be resolved by a blit before they can be read, so without blit
    // support the picture is drawn with no samples.
    fboFormat.setSamples(QOpenGLFramebufferObject::hasOpenGLFramebufferBlit() ? samples : 0);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, fboFormat);
    // A driver may refuse the sample count; a picture without antialiasing is then preferred to an
    // error.
    if (!fbo->isValid()) {
      fboFormat.setSamples(0);
      fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, fboFormat);
    }
    if (!fbo->isValid()) {
      fbo.reset();
      context.doneCurrent();
      throw OpenGLError("No OpenGL framebuffer of " + std::to_string(width) + "x" +
                        std::to_string(height) + " pixels could be created");
    }
    fbo->bind();
    PreviewRenderer renderer;
    try {
      renderer.Initialize(context);
      renderer.Render(scene, width, height, width, height);
    } catch (...) {
      // Cleaned up by hand, because unwinding would destroy these objects only after doneCurrent.
      renderer.Release();
      fbo.reset();
      context.doneCurrent();
      throw;
    }
    picture = fbo->toImage().convertToFormat(QImage::Format_RGB32);
    renderer.Release();
    fbo->release();
  }
  context.doneCurrent();
  return picture;
}

}  // namespace korvane
