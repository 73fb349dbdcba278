/*
 * Draws a preview scene with fixed-function OpenGL and keeps one cached texture object per actor
 * slot plus one for the sprite. Initialize stores a table of GL functions and points gl_ at it;
 * before that, and after Release, Render returns at once. Render has PrepareRenderFrame turn the
 * scene into matrices and vertex arrays, then draws the axes cube, the actors and finally the
 * sprite on top. The draw steps share the context's state, so each one undoes what would disturb
 * the next. Setup, drawing and release need the same context current.
 */
#include "app/preview/preview_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <algorithm>

#ifndef GL_GENERATE_MIPMAP
// A texture parameter of the older fixed-function API that some GL headers leave out, hence the
// fallback definition.
#define GL_GENERATE_MIPMAP 0x8191
#endif

namespace korvane {

namespace {

// Scales byte channels to the 0..1 range GL expects, so 51 becomes 0.2. The alpha passed in must
// already be in that range.
void ColorOf(const Rgb& c, float alpha, float out[4]) {
  out[0] = c.R / 255.0f;
  out[1] = c.G / 255.0f;
  out[2] = c.B / 255.0f;
  out[3] = alpha;
}

GLenum GlPolygonMode(PolygonMode mode) {
  return mode == PolygonMode::Lines ? GL_LINE : GL_FILL;
}

// The return after the switch covers a value outside the three enumerators with modulate, which is
// also GL's own default.
GLint GlTextureMode(TextureMode mode) {
  switch (mode) {
    case TextureMode::Decal:
      return GL_DECAL;
    case TextureMode::Modulate:
      return GL_MODULATE;
    case TextureMode::Replace:
      return GL_REPLACE;
  }
  return GL_MODULATE;
}

// Nearest-neighbour reduction for pictures beyond what the driver takes.
Bitmap FitTextureSize(const Bitmap& picture, int maxSize) {
  // Each side is clamped on its own, so the proportions may change; texture coordinates are
  // relative to the size and still fit. With a limit of 2048, a 4096 x 1024 picture becomes 2048 x
  // 1024 and column 100 reads source column 200. The 64-bit product keeps the index calculation
  // from overflowing.
  const int w = std::min(picture.Width(), maxSize), h = std::min(picture.Height(), maxSize);
  Bitmap out(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.SetPixel(x, y,
                   picture.Pixel(static_cast<int>(int64_t{x} * picture.Width() / w),
                                 static_cast<int>(int64_t{y} * picture.Height() / h)));
  return out;
}

}  // namespace

void BeginScenePass(const GlFunctions& gl, const PreviewScene& scene, const RenderFrame& frame,
                    const float clearColour[4]) {
  gl.glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  // glClear obeys the depth mask, so the mask has to be open first or the previous picture's
  // depths would survive.
  gl.glDepthMask(GL_TRUE);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.glEnable(GL_DEPTH_TEST);
  // Equal depths pass, so of two coincident faces the one drawn later shows.
  gl.glDepthFunc(GL_LEQUAL);
  // Both branches set the state explicitly because the context remembers whatever was set before
  // this pass.
  if (scene.FaceCulling) {
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
  } else {
    gl.glDisable(GL_CULL_FACE);
  }
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadMatrixf(frame.Projection.M.data());
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
}

OpenGLInfo QueryOpenGLInfo(QOpenGLContext& context) {
  OpenGLInfo info;
  QOpenGLFunctions* basic = context.functions();
  auto text = [&](GLenum name) {
    // glGetString returns null when the query fails, for instance for a name the context does not
    // know; the text is then empty.
    const GLubyte* s = basic->glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  info.Vendor = text(GL_VENDOR);
  info.Renderer = text(GL_RENDERER);
  info.Version = text(GL_VERSION);
  info.ShadingLanguageVersion = text(GL_SHADING_LANGUAGE_VERSION);
  const QSurfaceFormat format = context.format();
  switch (format.profile()) {
    case QSurfaceFormat::CompatibilityProfile:
      info.Profile = "compatibility";
      break;
    case QSurfaceFormat::CoreProfile:
      info.Profile = "core";
      break;
    default:
      info.Profile = "none";
      break;
  }
  info.DepthBits = format.depthBufferSize();
  info.StencilBits = format.stencilBufferSize();
  // Qt reports -1 samples when none were requested; the dialog gets 0.
  info.Samples = std::max(0, format.samples());
  // Qt's default swap behaviour counts as double buffered here; only an explicit single buffer
  // does not.
  info.DoubleBuffered = format.swapBehavior() != QSurfaceFormat::SingleBuffer;
  GLint maxTexture = 0;
  basic->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  info.MaxTextureSize = maxTexture;
  for (const QByteArray& extension : context.extensions())
    info.Extensions.push_back(extension.toStdString());
  std::sort(info.Extensions.begin(), info.Extensions.end());
  return info;
}

void PreviewRenderer::Initialize(QOpenGLContext& context) {
  // The factory knows whether the context offers the fixed-function pipeline at all.
  QOpenGLFunctions_2_0* legacy =
      QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(&context);
  // The Qt function object serves only as a probe. Drawing goes through the GlFunctions table
  // loaded below, and a throw here leaves gl_ as it was.
  if (!legacy || !legacy->initializeOpenGLFunctions()) {
    const QSurfaceFormat f = context.format();
    const char* kind = context.isOpenGLES()                         ? " ES"
                       : f.profile() == QSurfaceFormat::CoreProfile ? " (core profile)"
                                                                    : "";
    throw OpenGLError(
        "The preview needs OpenGL 2.0 or later with the compatibility profile; the driver "
        "offers OpenGL " +
        std::to_string(f.majorVersion()) + "." + std::to_string(f.minorVersion()) + kind);
  }
  GlFunctions functions;
  // The entry points are resolved through this context, so later calls belong in it as well.
  functions.Load([&context](const char* name) {
    return reinterpret_cast<void*>(context.getProcAddress(name));
  });
  Initialize(functions);
}

void PreviewRenderer::Initialize(const GlFunctions& functions) {
  // The table is copied and gl_ points at the member, so the caller's table may go away
  // afterwards.
  functions_ = functions;
  gl_ = &functions_;
  GLint maxTexture = 0;
  gl_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  // 64 is the smallest limit OpenGL 2 permits. The floor also covers a query that left maxTexture
  // at 0, which would otherwise shrink pictures to nothing.
  maxTextureSize_ = std::max(64, static_cast<int>(maxTexture));
}

void PreviewRenderer::Release() {
  // A cleared gl_ marks the renderer as released, so a second call does nothing.
  if (!gl_) return;
  for (CachedTexture& t : actorTextures_)
    if (t.Id) gl_->glDeleteTextures(1, &t.Id);
  if (spriteTexture_.Id) gl_->glDeleteTextures(1, &spriteTexture_.Id);
  // Forgetting the ids along with the textures makes TextureFor generate new names after another
  // Initialize, instead of reusing names from the old context.
  actorTextures_ = {};
  spriteTexture_ = {};
  gl_ = nullptr;
}

unsigned PreviewRenderer::TextureFor(CachedTexture& cache, const Bitmap& picture, uint64_t revision,
                                     ImageAlphaMode alpha, Rgb transparentColor,
                                     uint8_t fixedAlpha) {
  // The cached texture holds only while all six values match. Pixels edited in place at the same
  // address are noticed through the revision alone, so whoever edits them must change it.
  if (cache.Id && cache.Revision == revision && cache.Source == &picture && cache.Alpha == alpha &&
      cache.TransparentColor == transparentColor && cache.FixedAlpha == fixedAlpha)
    return cache.Id;
  // A name is generated once per slot; later uploads replace the storage behind the same name.
  if (!cache.Id) gl_->glGenTextures(1, &cache.Id);
  // Exceeding the limit on one side is enough. The reduced copy lives only until the upload is
  // done.
  const bool tooBig = picture.Width() > maxTextureSize_ || picture.Height() > maxTextureSize_;
  const Bitmap fitted = tooBig ? FitTextureSize(picture, maxTextureSize_) : Bitmap();
  const Bitmap& source = tooBig ? fitted : picture;
  const std::vector<uint8_t> texels = TexturePixels(source, alpha, transparentColor, fixedAlpha);
  gl_->glBindTexture(GL_TEXTURE_2D, cache.Id);
  gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // This has to precede glTexImage2D: the driver then builds the smaller levels as level 0
  // arrives. Without them the mipmap filter would leave the texture incomplete, and GL would draw
  // as if texturing were off.
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source.Width(), source.Height(), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, texels.data());
  cache.Revision = revision;
  // The address of the caller's picture is kept, not that of the reduced copy, and it is only
  // compared, never followed.
  cache.Source = &picture;
  cache.Alpha = alpha;
  cache.TransparentColor = transparentColor;
  cache.FixedAlpha = fixedAlpha;
  return cache.Id;
}

void PreviewRenderer::Render(const PreviewScene& scene, int width, int height, int pixelWidth,
                             int pixelHeight) {
  if (!gl_) return;
  // A collapsed view may report a size of 0; at least 1 keeps the aspect ratio and the sprite's
  // projection defined.
  width = std::max(1, width);
  height = std::max(1, height);
  PrepareRenderFrame(scene, width, height, frame_);

  // The viewport counts device pixels while the frame was prepared in logical ones: a 400 x 300
  // view at a ratio of 1.5 gets a 600 x 450 viewport.
  gl_->glViewport(0, 0, std::max(1, pixelWidth), std::max(1, pixelHeight));
  const float background[4] = {scene.Background.R / 255.0f, scene.Background.G / 255.0f,
                               scene.Background.B / 255.0f, 1.0f};
  BeginScenePass(*gl_, scene, frame_, background);

  // A headlight: the camera's own light, placed while the eye space is the world.
  const GLfloat lightDirection[4] = {0, 0, 1, 0};
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat black[4] = {0, 0, 0, 1};
  // GL transforms the position by the model-view matrix current at this call, so it must come
  // before an actor or the cube loads its own. The last component of 0 makes it a direction,
  // pointing from the scene toward the viewer.
  gl_->glLightfv(GL_LIGHT0, GL_POSITION, lightDirection);
  gl_->glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  gl_->glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  gl_->glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  gl_->glEnable(GL_LIGHT0);
  gl_->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, scene.TwoSidedLighting ? GL_TRUE : GL_FALSE);
  // Scaling in a model-view matrix would also scale the normals and change the brightness; GL
  // restores their unit length.
  gl_->glEnable(GL_NORMALIZE);
  gl_->glShadeModel(GL_SMOOTH);

  if (frame_.ShowCube || frame_.ShowAxes) DrawAxesCube(frame_);

  gl_->glEnableClientState(GL_VERTEX_ARRAY);
  gl_->glEnableClientState(GL_NORMAL_ARRAY);
  // The order matters for blending: a translucent actor mixes with what the earlier entries have
  // already drawn.
  for (size_t i = 0; i < frame_.Count; ++i) DrawActor(frame_.Actors[i], frame_.View);
  gl_->glDisableClientState(GL_NORMAL_ARRAY);
  gl_->glDisableClientState(GL_VERTEX_ARRAY);

  // This comes last because it replaces the projection and model-view matrices and must cover the
  // actors.
  if (frame_.ShowSprite) DrawSprite(scene.HUD, width, height);
  gl_->glFlush();
}

void PreviewRenderer::DrawActor(const ActorDrawItem& item, const Matrix4& view) {
  const SceneMaterial& m = *item.Material;
  // The product applies the actor's world placement first, then the camera.
  const Matrix4 modelView = view * item.World;
  gl_->glLoadMatrixf(modelView.M.data());

  // Only the fixed mode puts its alpha into the material, 128 giving about 0.5. In the other modes
  // the material is opaque and transparency can come only from the texels.
  const float alpha = m.ImageAlpha == ImageAlphaMode::Fixed ? m.FixedAlpha / 255.0f : 1.0f;
  float color[4];
  ColorOf(m.Ambient, alpha, color);
  gl_->glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
  ColorOf(m.Diffuse, alpha, color);
  gl_->glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
  ColorOf(m.Emission, alpha, color);
  gl_->glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
  ColorOf(m.Specular, alpha, color);
  gl_->glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
  gl_->glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  gl_->glEnable(GL_LIGHTING);
  gl_->glPolygonMode(GL_FRONT, GlPolygonMode(m.FrontMode));
  gl_->glPolygonMode(GL_BACK, GlPolygonMode(m.BackMode));

  // If the picture or the coordinates are missing, the actor is drawn in its plain material
  // colours.
  const bool textured =
      m.TextureEnabled && m.Texture && !m.Texture->Empty() && !item.TexCoords.empty();
  if (textured) {
    // The slot follows ActorIndex, not the position in the frame's list, so an actor keeps its
    // texture when the list changes. The index must lie below kSectionActorCount.
    const unsigned id =
        TextureFor(actorTextures_[static_cast<size_t>(item.ActorIndex)], *m.Texture,
                   m.TextureRevision, m.ImageAlpha, m.TransparentColor, m.FixedAlpha);
    gl_->glEnable(GL_TEXTURE_2D);
    // TextureFor returns a cached id without binding it, so the bind is needed here.
    gl_->glBindTexture(GL_TEXTURE_2D, id);
    gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GlTextureMode(m.Mode));
    gl_->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glTexCoordPointer(2, GL_FLOAT, 0, item.TexCoords.data());
  } else {
    gl_->glDisable(GL_TEXTURE_2D);
  }

  const bool blended = m.Blending == BlendingMode::Transparency;
  if (blended) {
    gl_->glEnable(GL_BLEND);
    // The picture stays opaque: a read-back that takes its alpha for coverage would otherwise
    // wash the translucent parts out.
    gl_->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    if (m.ImageAlpha == ImageAlphaMode::FromTransparentColor) {
      // Masked texels leave no depth behind, so what lies behind them still shows.
      gl_->glEnable(GL_ALPHA_TEST);
      // Texels with alpha 0 are dropped before the depth write; anything above 0 is blended.
      gl_->glAlphaFunc(GL_GREATER, 0.0f);
    } else {
      // A translucent section shows its own far side through itself.
      gl_->glDepthMask(GL_FALSE);
    }
  }

  gl_->glVertexPointer(3, GL_FLOAT, 0, item.Positions.data());
  gl_->glNormalPointer(GL_FLOAT, 0, item.Normals.data());
  // Faces share no vertices: 12 faces read 36 positions and 36 normals of three floats each, and
  // the arrays must be that long.
  gl_->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(item.FaceCount * 3));

  if (blended) {
    gl_->glDisable(GL_BLEND);
    gl_->glDisable(GL_ALPHA_TEST);
    // The next actor and the next glClear both need depth writes on again.
    gl_->glDepthMask(GL_TRUE);
  }
  if (textured) {
    gl_->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glDisable(GL_TEXTURE_2D);
  }
  // Line mode would otherwise carry over and reduce the sprite's quad to an outline.
  gl_->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void PreviewRenderer::DrawAxesCube(const RenderFrame& frame) {
  const Matrix4 modelView = frame.View * frame.AxesCubeWorld;
  gl_->glLoadMatrixf(modelView.M.data());
  // With lighting off the glColor calls set the colour directly; DrawActor turns lighting on again
  // for itself.
  gl_->glDisable(GL_LIGHTING);
  gl_->glDisable(GL_TEXTURE_2D);
  const float h = frame.AxesCubeSize / 2;
  if (frame.ShowCube) {
    gl_->glColor3f(0.35f, 0.35f, 0.35f);
    gl_->glBegin(GL_LINES);
    // Each axis has four parallel edges, one per pair of signs, twelve in all. Axis 0 with a = -1
    // and b = 1 runs from (-h, -h, h) to (h, -h, h).
    for (int axis = 0; axis < 3; ++axis)
      for (int a = -1; a <= 1; a += 2)
        for (int b = -1; b <= 1; b += 2) {
          float p[3], q[3];
          p[axis] = -h;
          q[axis] = h;
          p[(axis + 1) % 3] = q[(axis + 1) % 3] = a * h;
          p[(axis + 2) % 3] = q[(axis + 2) % 3] = b * h;
          gl_->glVertex3fv(p);
          gl_->glVertex3fv(q);
        }
    gl_->glEnd();
  }
  if (frame.ShowAxes) {
    // X red, Y green, Z blue; the negative half dotted.
    const float colors[3][3] = {{1, 0, 0}, {0, 0.7f, 0}, {0, 0, 1}};
    // The stipple cannot change between glBegin and glEnd, so the solid and the dotted halves are
    // separate batches.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        gl_->glEnable(GL_LINE_STIPPLE);
        gl_->glLineStipple(1, 0xCCCC);
      }
      gl_->glBegin(GL_LINES);
      for (int axis = 0; axis < 3; ++axis) {
        float end[3] = {0, 0, 0};
        end[axis] = pass == 0 ? h : -h;
        gl_->glColor3fv(colors[axis]);
        gl_->glVertex3f(0, 0, 0);
        gl_->glVertex3fv(end);
      }
      gl_->glEnd();
    }
    gl_->glDisable(GL_LINE_STIPPLE);
  }
}

void PreviewRenderer::DrawSprite(const SceneSprite& sprite, int width, int height) {
  const unsigned id = TextureFor(spriteTexture_, *sprite.Texture, sprite.TextureRevision,
                                 ImageAlphaMode::Default, Rgb{}, 255);
  gl_->glMatrixMode(GL_PROJECTION);
  gl_->glLoadIdentity();
  // One unit is one logical pixel, with the origin at the top left and y growing downward.
  gl_->glOrtho(0, width, height, 0, -1, 1);
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glLoadIdentity();
  gl_->glDisable(GL_LIGHTING);
  // Without the depth test the sprite covers the model at whatever depth that was drawn.
  gl_->glDisable(GL_DEPTH_TEST);
  gl_->glEnable(GL_TEXTURE_2D);
  gl_->glBindTexture(GL_TEXTURE_2D, id);
  gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // X and Y are the sprite's centre: X = 50 with Width = 80 spans 10 to 90.
  const float left = sprite.X - sprite.Width / 2, right = sprite.X + sprite.Width / 2;
  const float top = sprite.Y - sprite.Height / 2, bottom = sprite.Y + sprite.Height / 2;
  // Texture rows run bottom-up: t = 1 is the picture's top row.
  gl_->glBegin(GL_QUADS);
  // The corners run counter-clockwise on screen, so the quad counts as front-facing and survives
  // back-face culling.
  gl_->glTexCoord2f(0, 1);
  gl_->glVertex2f(left, top);
  gl_->glTexCoord2f(0, 0);
  gl_->glVertex2f(left, bottom);
  gl_->glTexCoord2f(1, 0);
  gl_->glVertex2f(right, bottom);
  gl_->glTexCoord2f(1, 1);
  gl_->glVertex2f(right, top);
  gl_->glEnd();
  gl_->glDisable(GL_TEXTURE_2D);
  gl_->glEnable(GL_DEPTH_TEST);
}

}  // namespace korvane
