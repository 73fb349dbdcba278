/*
 * Draws each face in a colour that encodes its actor and face number, then reads a small rectangle
 * back so that a pixel can be turned into a face. Capture prepares the framebuffer and the frame,
 * calls Draw and stores the decoded numbers; At only looks them up, so it answers for the last
 * capture. Encoding in Draw and decoding in At share the same bit layout and must change together.
 */
#include "app/preview/face_pick_buffer.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>
#include <algorithm>

#include "app/preview/preview_renderer.h"

namespace korvane {

namespace {

// 4 bits of actor (plus one, 0 the background) and 20 bits of face in the RGB bytes.
constexpr uint32_t kFaceBits = 20;
// This is 1048576, so kMaxFaces - 1 also serves as the mask for the low 20 bits.
constexpr size_t kMaxFaces = size_t{1} << kFaceBits;

}  // namespace

// The constructor and destructor are defined here because the unique_ptr needs the complete
// framebuffer type, which the header only declares.
FacePickBuffer::FacePickBuffer() = default;
FacePickBuffer::~FacePickBuffer() = default;

void FacePickBuffer::Capture(QOpenGLContext& context, const PreviewScene& scene, int width,
                             int height, int left, int top, int right, int bottom) {
  if (!gl_) {
    QOpenGLFunctions_2_0* legacy =
        QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(&context);
    if (!legacy || !legacy->initializeOpenGLFunctions())
      throw OpenGLError("The OpenGL driver offers no OpenGL 2 functions");
    functions_.Load([&context](const char* name) {
      return reinterpret_cast<void*>(context.getProcAddress(name));
    });
    // Set only after Load has succeeded, so a failed attempt is repeated by the next Capture.
    gl_ = &functions_;
  }
  // A view of zero size would give no valid framebuffer.
  width = std::max(1, width);
  height = std::max(1, height);
  if (!fbo_ || width_ != width || height_ != height) {
    fbo_.reset();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    // Multisampling would mix the colours at edges into numbers of unrelated faces.
    format.setSamples(0);
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(width, height, format);
    if (!fbo_->isValid()) {
      fbo_.reset();
      throw OpenGLError("No OpenGL framebuffer for picking could be created");
    }
    width_ = width;
    height_ = height;
  }
  GLint previous = 0;
  // QOpenGLFramebufferObject::release binds the context's default framebuffer, so the earlier
  // binding is kept for the end.
  gl_->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  fbo_->bind();
  gl_->glPushAttrib(GL_ALL_ATTRIB_BITS);
  gl_->glViewport(0, 0, width_, height_);

  left_ = std::clamp(left, 0, width_);
  top_ = std::clamp(top, 0, height_);
  // Clamping right from left_ upwards keeps the width from going negative: in a view 100 wide, 90
  // to 120 reads 10 columns and 150 to 160 reads none.
  readWidth_ = std::clamp(right, left_, width_) - left_;
  readHeight_ = std::clamp(bottom, top_, height_) - top_;
  ids_.assign(static_cast<size_t>(readWidth_) * static_cast<size_t>(readHeight_), 0);
  if (readWidth_ > 0 && readHeight_ > 0) {
    // Only the rectangle read back is drawn.
    gl_->glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom: with height 100, top 10 and 5 rows, the rectangle starts
    // at 85.
    gl_->glScissor(left_, height_ - top_ - readHeight_, readWidth_, readHeight_);
    PrepareRenderFrame(scene, width_, height_, frame_);
    Draw(scene);
    std::vector<uint8_t> rgba(ids_.size() * 4);
    gl_->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_->glReadPixels(left_, height_ - top_ - readHeight_, readWidth_, readHeight_, GL_RGBA,
                      GL_UNSIGNED_BYTE, rgba.data());
    for (int row = 0; row < readHeight_; ++row) {
      // The rows arrive bottom first, so they are flipped to make row 0 the top one.
      const uint8_t* in = rgba.data() + static_cast<size_t>(readHeight_ - 1 - row) * readWidth_ * 4;
      uint32_t* out = ids_.data() + static_cast<size_t>(row) * readWidth_;
      for (int x = 0; x < readWidth_; ++x, in += 4)
        out[x] = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    }
  }
  gl_->glPopAttrib();
  fbo_->release();
  context.functions()->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// Needs frame_ prepared by Capture. Everything that could alter a colour is switched off, since a
// changed byte would name another face.
void FacePickBuffer::Draw(const PreviewScene& scene) {
  gl_->glDisable(GL_LIGHTING);
  gl_->glDisable(GL_TEXTURE_2D);
  gl_->glDisable(GL_BLEND);
  gl_->glDisable(GL_ALPHA_TEST);
  gl_->glDisable(GL_DITHER);
  gl_->glDisable(GL_FOG);
  gl_->glShadeModel(GL_FLAT);
  // Zero decodes as actor 0, which At reports as no face.
  const float background[4] = {0, 0, 0, 0};
  BeginScenePass(*gl_, scene, frame_, background);
  gl_->glEnableClientState(GL_VERTEX_ARRAY);
  gl_->glEnableClientState(GL_COLOR_ARRAY);
  for (size_t i = 0; i < frame_.Count; ++i) {
    const ActorDrawItem& item = frame_.Actors[i];
    const SceneMaterial& material = *item.Material;
    // Wire lines are seen through, as the picker sees them.
    if (material.FrontMode != PolygonMode::Fill && material.BackMode != PolygonMode::Fill) continue;
    gl_->glPolygonMode(GL_FRONT, material.FrontMode == PolygonMode::Fill ? GL_FILL : GL_LINE);
    gl_->glPolygonMode(GL_BACK, material.BackMode == PolygonMode::Fill ? GL_FILL : GL_LINE);
    const size_t faces = std::min(item.FaceCount, kMaxFaces - 1);
    // Nine bytes per face, three corners of RGB. The buffer can be reused for the next actor
    // because glDrawArrays reads client arrays before it returns.
    colours_.resize(faces * 9);
    const uint32_t actor = static_cast<uint32_t>(item.ActorIndex + 1) << kFaceBits;
    for (size_t f = 0; f < faces; ++f) {
      // Actor 2, face 5 gives 0x300005, drawn as the bytes 0x30, 0x00, 0x05; At takes 3 from the
      // top bits and returns actor 2.
      const uint32_t id = actor | static_cast<uint32_t>(f);
      for (int corner = 0; corner < 3; ++corner) {
        uint8_t* c = colours_.data() + f * 9 + static_cast<size_t>(corner) * 3;
        c[0] = static_cast<uint8_t>(id >> 16);
        c[1] = static_cast<uint8_t>(id >> 8);
        c[2] = static_cast<uint8_t>(id);
      }
    }
    const Matrix4 modelView = frame_.View * item.World;
    gl_->glLoadMatrixf(modelView.M.data());
    gl_->glVertexPointer(3, GL_FLOAT, 0, item.Positions.data());
    gl_->glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours_.data());
    gl_->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(faces * 3));
  }
  // glPushAttrib does not save client array state, so Capture's glPopAttrib would not undo this.
  gl_->glDisableClientState(GL_COLOR_ARRAY);
  gl_->glDisableClientState(GL_VERTEX_ARRAY);
}

FaceId FacePickBuffer::At(int x, int y) const {
  x -= left_;
  y -= top_;
  if (x < 0 || y < 0 || x >= readWidth_ || y >= readHeight_) return {};
  const uint32_t id = ids_[static_cast<size_t>(y) * readWidth_ + x];
  const uint32_t actor = id >> kFaceBits;
  if (actor == 0 || actor > kSectionActorCount) return {};
  return {static_cast<int>(actor) - 1, id & (kMaxFaces - 1)};
}

// The numbers already read stay, so At keeps answering; the next Capture creates a new
// framebuffer.
void FacePickBuffer::Release() {
  fbo_.reset();
  width_ = height_ = 0;
}

}  // namespace korvane
