// The preview scene drawn into a picture without any window: an offscreen surface with a
// framebuffer object, for korvane-cli render and for pictures of the preview in tests. It
// needs a QGuiApplication on a platform with OpenGL (an X server or EGL).
#pragma once

#include <QImage>

#include "preview/scene.h"

namespace korvane {

// The largest side of a picture offered to the driver.
inline constexpr int kMaxRenderSize = 8192;

// width x height pixels (1 to kMaxRenderSize each), antialiased with samples per pixel when
// the driver offers it. Throws OpenGLError when no OpenGL context or framebuffer can be made.
QImage RenderPreviewImage(const PreviewScene& scene, int width, int height, int samples = 4);

}  // namespace korvane
