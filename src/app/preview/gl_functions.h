// The OpenGL entry points the preview draws with, resolved from whichever context made them:
// a Qt context in the window, or an EGL context made without any display server for
// korvane-render. One table serves both, so the picture is drawn by the same code wherever
// it is drawn.
#pragma once

#include <qopengl.h>

#include <functional>
#include <string>

namespace korvane {

// The fixed-function calls of OpenGL 2.0 the scene and the face buffer use.
#define KORVANE_GL_DRAW_FUNCTIONS(X)                                                \
  X(void, glAlphaFunc, (GLenum, GLclampf))                                          \
  X(void, glBegin, (GLenum))                                                        \
  X(void, glBindTexture, (GLenum, GLuint))                                          \
  X(void, glBlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                    \
  X(void, glClear, (GLbitfield))                                                    \
  X(void, glClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))                   \
  X(void, glColor3f, (GLfloat, GLfloat, GLfloat))                                   \
  X(void, glColor3fv, (const GLfloat*))                                             \
  X(void, glColorPointer, (GLint, GLenum, GLsizei, const GLvoid*))                  \
  X(void, glCullFace, (GLenum))                                                     \
  X(void, glDeleteTextures, (GLsizei, const GLuint*))                               \
  X(void, glDepthFunc, (GLenum))                                                    \
  X(void, glDepthMask, (GLboolean))                                                 \
  X(void, glDisable, (GLenum))                                                      \
  X(void, glDisableClientState, (GLenum))                                           \
  X(void, glDrawArrays, (GLenum, GLint, GLsizei))                                   \
  X(void, glEnable, (GLenum))                                                       \
  X(void, glEnableClientState, (GLenum))                                            \
  X(void, glEnd, ())                                                                \
  X(void, glFinish, ())                                                             \
  X(void, glFlush, ())                                                              \
  X(void, glGenTextures, (GLsizei, GLuint*))                                        \
  X(void, glGetIntegerv, (GLenum, GLint*))                                          \
  X(const GLubyte*, glGetString, (GLenum))                                          \
  X(void, glLightModeli, (GLenum, GLint))                                           \
  X(void, glLightfv, (GLenum, GLenum, const GLfloat*))                              \
  X(void, glLineStipple, (GLint, GLushort))                                         \
  X(void, glLoadIdentity, ())                                                       \
  X(void, glLoadMatrixf, (const GLfloat*))                                          \
  X(void, glMaterialf, (GLenum, GLenum, GLfloat))                                   \
  X(void, glMaterialfv, (GLenum, GLenum, const GLfloat*))                           \
  X(void, glMatrixMode, (GLenum))                                                   \
  X(void, glNormalPointer, (GLenum, GLsizei, const GLvoid*))                        \
  X(void, glOrtho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))    \
  X(void, glPixelStorei, (GLenum, GLint))                                           \
  X(void, glPolygonMode, (GLenum, GLenum))                                          \
  X(void, glPopAttrib, ())                                                          \
  X(void, glPushAttrib, (GLbitfield))                                               \
  X(void, glReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*))  \
  X(void, glScissor, (GLint, GLint, GLsizei, GLsizei))                              \
  X(void, glShadeModel, (GLenum))                                                   \
  X(void, glTexCoord2f, (GLfloat, GLfloat))                                         \
  X(void, glTexCoordPointer, (GLint, GLenum, GLsizei, const GLvoid*))               \
  X(void, glTexEnvi, (GLenum, GLenum, GLint))                                       \
  X(void, glTexImage2D,                                                             \
    (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*)) \
  X(void, glTexParameteri, (GLenum, GLenum, GLint))                                 \
  X(void, glVertex2f, (GLfloat, GLfloat))                                           \
  X(void, glVertex3f, (GLfloat, GLfloat, GLfloat))                                  \
  X(void, glVertex3fv, (const GLfloat*))                                            \
  X(void, glVertexPointer, (GLint, GLenum, GLsizei, const GLvoid*))                 \
  X(void, glViewport, (GLint, GLint, GLsizei, GLsizei))

// Framebuffer objects (OpenGL 3.0, or ARB_framebuffer_object), for pictures drawn offscreen.
#define KORVANE_GL_FRAMEBUFFER_FUNCTIONS(X)                                       \
  X(void, glBindFramebuffer, (GLenum, GLuint))                                    \
  X(void, glBindRenderbuffer, (GLenum, GLuint))                                   \
  X(void, glBlitFramebuffer,                                                      \
    (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
  X(GLenum, glCheckFramebufferStatus, (GLenum))                                   \
  X(void, glDeleteFramebuffers, (GLsizei, const GLuint*))                         \
  X(void, glDeleteRenderbuffers, (GLsizei, const GLuint*))                        \
  X(void, glFramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))            \
  X(void, glGenFramebuffers, (GLsizei, GLuint*))                                  \
  X(void, glGenRenderbuffers, (GLsizei, GLuint*))                                 \
  X(void, glRenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))              \
  X(void, glRenderbufferStorageMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei))

// Turns one entry of a function list into a member that points to that function. The entry for
// glClear becomes void(*glClear) (GLbitfield) = nullptr, followed by a semicolon. The parameter
// list must stay in its own parentheses, because they keep its commas from splitting the macro
// arguments. The same lists are expanded again by the Load methods with a macro that resolves the
// names, so one new entry in a list adds both the member and its lookup.
#define KORVANE_GL_POINTER(ret, name, params) ret(*name) params = nullptr;

// An entry point's address by its name, or nullptr.
using GlResolver = std::function<void*(const char* name)>;

// Holds one pointer for each drawing call, under the name of the OpenGL function itself, so code
// that has a table writes gl.glClear(...) much like a plain call. The pointers are null until Load
// has run, and calling one before that is a call through a null pointer. They come from the
// context behind the resolver, and on some platforms, such as Windows, an address is only sure to
// work with that context or a compatible one, so a table should be used with the context it was
// loaded for.
struct GlFunctions {
  // A name in the list is required, not optional: Load throws when the resolver returns null for
  // it, even if the caller never uses that function. Adding a call here therefore raises what a
  // driver must offer to every user of the table. If Load throws, the entries before the missing
  // one are already set and those after it are untouched, so a table counts as loaded only once
  // Load has returned normally.
  KORVANE_GL_DRAW_FUNCTIONS(KORVANE_GL_POINTER)
  // Resolves every drawing function; throws OpenGLError naming the first one missing.
  void Load(const GlResolver& resolve);
};

// Kept apart from the drawing table so that a caller who draws into an existing framebuffer can
// load GlFunctions alone, even where the driver lacks these entry points. Loading one table does
// not load the other: code that creates its own framebuffer and also draws into it needs both Load
// calls, each with a resolver for the same context.
struct GlFramebufferFunctions {
  // Load fills these in list order and throws an OpenGLError with the name of the first entry that
  // cannot be resolved, as the drawing table does. The names carry no ARB or EXT suffix and are
  // looked up exactly as written, so a driver that offers only suffixed variants of them fails
  // here.
  KORVANE_GL_FRAMEBUFFER_FUNCTIONS(KORVANE_GL_POINTER)
  void Load(const GlResolver& resolve);
};

// The context's OpenGL version from its version string ("4.5 (Compatibility Profile) Mesa",
// "OpenGL ES 3.2 Mesa"): major * 10 + minor, 0 when unreadable; es tells OpenGL ES.
int ParseGlVersion(const char* text, bool& es);

}  // namespace korvane
