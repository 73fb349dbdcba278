/*
 * Fills the tables of OpenGL function pointers by name through a caller's resolver, and reads the
 * version number out of a driver's version string.
 */
#include "app/preview/gl_functions.h"

#include <cctype>
#include <cstring>

#include "app/preview/preview_renderer.h"

namespace korvane {

namespace {

template <typename Pointer>
void Resolve(const GlResolver& resolve, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(resolve(name));
  if (!pointer) throw OpenGLError(std::string("The OpenGL driver offers no ") + name);
}

}  // namespace

// For glClear this becomes Resolve(resolve, "glClear", glClear), where the last name is the member
// to fill.
#define KORVANE_GL_RESOLVE(ret, name, params) Resolve(resolve, #name, name);

void GlFunctions::Load(const GlResolver& resolve) {
  KORVANE_GL_DRAW_FUNCTIONS(KORVANE_GL_RESOLVE)
}

void GlFramebufferFunctions::Load(const GlResolver& resolve) {
  KORVANE_GL_FRAMEBUFFER_FUNCTIONS(KORVANE_GL_RESOLVE)
}

int ParseGlVersion(const char* text, bool& es) {
  es = false;
  if (!text) return 0;
  const char* p = text;
  if (std::strncmp(p, "OpenGL ES", 9) == 0) {
    es = true;
    p += 9;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  // The tests run left to right and stop at the first mismatch, so a short string is not read past
  // its end.
  if (!std::isdigit(static_cast<unsigned char>(p[0])) || p[1] != '.' ||
      !std::isdigit(static_cast<unsigned char>(p[2])))
    return 0;
  return (p[0] - '0') * 10 + (p[2] - '0');
}

}  // namespace korvane
