/*
 * Draws preview scenes into images through framebuffer objects, on whatever OffscreenContext it is
 * given; the one made by Qt is defined here. The OffscreenRenderer constructor makes the context
 * current, loads the OpenGL functions through it and learns the driver's limits. Render then makes
 * it current again, lets Allocate reuse or rebuild the buffers, draws, resolves the samples if
 * there are several, and reads the pixels back. The GL names and the buffer size are shared state:
 * FreeBuffers zeroes them, and zero means not allocated.
 */
#include "app/preview/offscreen_render.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <algorithm>
#include <string>
#include <vector>

namespace korvane {

namespace {

class QtOffscreenContext : public OffscreenContext {
 public:
  QtOffscreenContext() {
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    context_.setFormat(format);
    if (!context_.create()) throw OpenGLError("No OpenGL context could be created");
    // The surface takes the format the context really got, which may differ from the one
    // requested; Qt needs the two to be compatible.
    surface_.setFormat(context_.format());
    surface_.create();
    if (!surface_.isValid()) throw OpenGLError("No offscreen OpenGL surface could be created");
  }
  // Released here, before the members go: surface_ is declared last and so is destroyed before the
  // context.
  ~QtOffscreenContext() override { context_.doneCurrent(); }
  void MakeCurrent() override {
    if (!context_.makeCurrent(&surface_)) throw OpenGLError("The OpenGL context could not be used");
  }
  void DoneCurrent() override { context_.doneCurrent(); }
  void* Resolve(const char* name) override {
    return reinterpret_cast<void*>(context_.getProcAddress(name));
  }
  std::string Describe() const override {
    return "Qt (" + QGuiApplication::platformName().toStdString() + ")";
  }

 private:
  QOpenGLContext context_;
  QOffscreenSurface surface_;
};

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::unique_ptr<OffscreenContext> MakeQtOffscreenContext() {
  return std::make_unique<QtOffscreenContext>();
}

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<OffscreenContext> context, int samples)
    : context_(std::move(context)), samples_(std::max(0, samples)) {
  // Has to come first: the version and limits below can be queried only from a current context.
  context_->MakeCurrent();
  const GlResolver resolve = [this](const char* name) { return context_->Resolve(name); };
  gl_.Load(resolve);
  bool es = false;
  const int version =
      ParseGlVersion(reinterpret_cast<const char*>(gl_.glGetString(GL_VERSION)), es);
  // 20 stands for version 2.0. OpenGL ES is refused whatever its version.
  if (es || version < 20)
    throw OpenGLError("The preview needs OpenGL 2.0 or later with the compatibility profile; " +
                      context_->Describe() + " offers " +
                      reinterpret_cast<const char*>(gl_.glGetString(GL_VERSION)));
  fb_.Load(resolve);
  // Stays 0 if the driver gives no answer, and Render then skips its check against this limit.
  GLint maxSize = 0;
  gl_.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  maxSize_ = maxSize;
  GLint maxSamples = 0;
  gl_.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // With 4 samples requested and a driver maximum of 2, 2 are used; 0 makes Allocate build plain
  // buffers.
  samples_ = std::min(samples_, static_cast<int>(maxSamples));
  renderer_.Initialize(gl_);
}

// Deleting GL objects needs the context current, and an exception must not leave a destructor.
// context_ is the first member declared, so it is destroyed after the renderer.
OffscreenRenderer::~OffscreenRenderer() {
  try {
    context_->MakeCurrent();
    renderer_.Release();
    FreeBuffers();
    context_->DoneCurrent();
  } catch (const OpenGLError&) {
    // The driver keeps what it could not be told to free; it goes with the context.
  }
}

// OpenGL ignores the name 0 when deleting, so this also serves a half-built set and the first
// call, when nothing exists yet. The context must be current.
void OffscreenRenderer::FreeBuffers() {
  const GLuint framebuffers[] = {drawFbo_, resolveFbo_};
  const GLuint renderbuffers[] = {colour_, depth_, resolveColour_};
  fb_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fb_.glDeleteFramebuffers(2, framebuffers);
  fb_.glDeleteRenderbuffers(3, renderbuffers);
  drawFbo_ = resolveFbo_ = colour_ = depth_ = resolveColour_ = 0;
  width_ = height_ = 0;
}

void OffscreenRenderer::Allocate(int width, int height) {
  // Pictures of an unchanged size reuse the buffers.
  if (width == width_ && height == height_ && drawFbo_) return;
  FreeBuffers();
  // Multisampled buffers drawn into, resolved into a plain one for reading; without
  // multisampling the plain one is drawn into directly.
  auto attach = [this](unsigned& fbo, unsigned& colour, unsigned* depth, int samples, int w,
                       int h) {
    fb_.glGenFramebuffers(1, &fbo);
    fb_.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    fb_.glGenRenderbuffers(1, &colour);
    fb_.glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // With 0 samples this is the same as ordinary storage, so one helper makes both kinds of
    // buffer.
    fb_.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    fb_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (depth) {
      fb_.glGenRenderbuffers(1, depth);
      fb_.glBindRenderbuffer(GL_RENDERBUFFER, *depth);
      fb_.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
      fb_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
    }
    return fb_.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  bool complete = false;
  if (samples_ > 0) {
    complete = attach(drawFbo_, colour_, &depth_, samples_, width, height) &&
               attach(resolveFbo_, resolveColour_, nullptr, 0, width, height);
    // Frees what the failed attempt made before the plain attempt below overwrites the names.
    if (!complete) FreeBuffers();
  }
  if (!complete) {
    complete = attach(drawFbo_, colour_, &depth_, 0, width, height);
    // Zero tells Render that there is nothing to resolve.
    resolveFbo_ = 0;
  }
  if (!complete) {
    FreeBuffers();
    throw OpenGLError("No OpenGL framebuffer of " + SizeText(width, height) +
                      " pixels could be created");
  }
  // Recorded after success, so a size that failed is not taken for an existing one.
  width_ = width;
  height_ = height;
}

QImage OffscreenRenderer::Render(const PreviewScene& scene, int width, int height,
                                 double viewScale) {
  if (width < 1 || height < 1 || width > kMaxRenderSize || height > kMaxRenderSize)
    throw OpenGLError("The picture size " + SizeText(width, height) + " is outside 1x1 to " +
                      SizeText(kMaxRenderSize, kMaxRenderSize));
  if (maxSize_ > 0 && (width > maxSize_ || height > maxSize_))
    throw OpenGLError("The driver draws pictures of at most " + std::to_string(maxSize_) +
                      " pixels a side");
  context_->MakeCurrent();
  Allocate(width, height);
  fb_.glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  // Rounds to the nearest pixel and gives at least 1: 801 pixels at a scale of 0.5 give 400.5,
  // plus 0.5 is 401.
  const auto logical = [viewScale](int pixels) {
    return std::max(1, static_cast<int>(pixels * viewScale + 0.5));
  };
  renderer_.Render(scene, logical(width), logical(height), width, height);
  if (resolveFbo_) {
    fb_.glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    fb_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // Blends the samples into the plain buffer. Source and target have equal size, as OpenGL
    // demands when resolving; depth is not needed for the picture.
    fb_.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    // glReadPixels cannot read a multisampled framebuffer, so the resolved one is bound for it.
    fb_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  }
  QImage picture(width, height, QImage::Format_RGBA8888);
  // Four bytes a pixel make each row a multiple of 4, so OpenGL's rows match the QImage's without
  // padding: 3 pixels take 12 bytes in both.
  gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
  fb_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // OpenGL's rows run from the bottom up.
  return picture.mirrored().convertToFormat(QImage::Format_RGB32);
}

// Builds and drops a context for a single picture; for a series, keep one OffscreenRenderer.
QImage RenderPreviewImage(const PreviewScene& scene, int width, int height, int samples) {
  OffscreenRenderer renderer(MakeQtOffscreenContext(), samples);
  return renderer.Render(scene, width, height);
}

}  // namespace korvane
