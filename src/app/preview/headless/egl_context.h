// An OpenGL context of its own that needs no display server: EGL on Mesa's surfaceless
// platform (software llvmpipe or the first GPU), else EGL on a GBM device opened on a DRM
// render node. The desktop OpenGL API with the compatibility profile, current without any
// surface; the pictures go into framebuffer objects.
#pragma once

#include <memory>
#include <string>

#include "app/preview/offscreen_render.h"

namespace korvane {

// Throws OpenGLError saying why each platform gave no context.
std::unique_ptr<OffscreenContext> MakeEglContext();

}  // namespace korvane
