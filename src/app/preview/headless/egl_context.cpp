/*
 * Makes an OpenGL context through EGL for drawing without a window. MakeEglContext tries the
 * surfaceless platform first and then GBM on the DRM render nodes. Both go through Open, which
 * initialises the display, hands it to an EglContext together with the GBM device and file behind
 * it, and calls Create, which leaves the context current on the calling thread. A failed attempt
 * throws OpenGLError; its text is kept, so the final error tells why both platforms failed.
 */
#include "app/preview/headless/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fcntl.h>
#include <gbm.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/preview/preview_renderer.h"

namespace korvane {

namespace {

// Matches whole names in a space-separated list: "EGL_KHR_platform" is not found in
// "EGL_KHR_platform_gbm", because the character after the hit is neither a space nor the end. A
// null list counts as empty.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
    if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
  return false;
}

// Reading the error also clears it in EGL, so call this once, straight after the call that failed.
// Code 0x3001 after eglInitialize gives "eglInitialize failed (EGL error 0x3001)".
std::string EglErrorText(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

class EglContext : public OffscreenContext {
 public:
  // Takes the display (initialised) and what keeps it alive (a GBM device and its file).
  EglContext(EGLDisplay display, std::string platform, gbm_device* gbm, int fd)
      : display_(display), platform_(std::move(platform)), gbm_(gbm), fd_(fd) {}
  // Also runs on an object whose Create threw, so the context and surface may not exist. The
  // context is released first, since EGL puts off destroying one that is still current.
  ~EglContext() override {
    if (context_ != EGL_NO_CONTEXT) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
      eglDestroyContext(display_, context_);
    }
    // The display goes before the GBM device it was opened on, and the device before its file.
    eglTerminate(display_);
    if (gbm_) gbm_device_destroy(gbm_);
    if (fd_ >= 0) close(fd_);
  }

  // Throws OpenGLError.
  void Create() {
    // The bound API decides what eglCreateContext makes; without this call EGL defaults to OpenGL
    // ES.
    if (!eglBindAPI(EGL_OPENGL_API)) throw OpenGLError(EglErrorText("eglBindAPI(OpenGL)"));
    const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, hence the test of count.
    if (!eglChooseConfig(display_, wanted, &config, 1, &count) || count < 1) {
      if (!HasExtension(extensions, "EGL_KHR_no_config_context"))
        throw OpenGLError("EGL offers no configuration for desktop OpenGL");
      config = nullptr;  // EGL_NO_CONFIG_KHR
    }
    // No version asked: the highest the driver offers with the compatibility profile.
    const EGLint attributes[] = {EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) throw OpenGLError(EglErrorText("eglCreateContext"));
    // Without this extension a context needs a surface to become current. One pixel is enough, as
    // the pictures go into framebuffer objects.
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
      // A pbuffer is made from a configuration, so a context created without one cannot take this
      // way.
      if (!config) throw OpenGLError("EGL offers neither surfaceless contexts nor pbuffers");
      const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, size);
      if (surface_ == EGL_NO_SURFACE) throw OpenGLError(EglErrorText("eglCreatePbufferSurface"));
    }
    MakeCurrent();
  }

  void MakeCurrent() override {
    if (eglGetCurrentContext() == context_) return;
    if (!eglMakeCurrent(display_, surface_, surface_, context_))
      throw OpenGLError(EglErrorText("eglMakeCurrent"));
  }
  void DoneCurrent() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  void* Resolve(const char* name) override {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
  }
  std::string Describe() const override { return "EGL (" + platform_ + ")"; }

 private:
  EGLDisplay display_;
  std::string platform_;
  gbm_device* gbm_ = nullptr;
  int fd_ = -1;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);

// Takes over gbm and fd, whatever the outcome: freed here until the EglContext exists, by its
// destructor afterwards, also when Create throws.
std::unique_ptr<EglContext> Open(GetPlatformDisplay getDisplay, EGLenum platform, void* native,
                                 const std::string& name, gbm_device* gbm, int fd) {
  EGLDisplay display = getDisplay(platform, native, nullptr);
  if (display == EGL_NO_DISPLAY) {
    if (gbm) gbm_device_destroy(gbm);
    if (fd >= 0) close(fd);
    throw OpenGLError(EglErrorText("eglGetPlatformDisplay"));
  }
  if (!eglInitialize(display, nullptr, nullptr)) {
    const std::string why = EglErrorText("eglInitialize");
    if (gbm) gbm_device_destroy(gbm);
    if (fd >= 0) close(fd);
    throw OpenGLError(why);
  }
  auto context = std::make_unique<EglContext>(display, name, gbm, fd);
  context->Create();
  return context;
}

// The first DRM render node that gives a GBM device.
std::unique_ptr<EglContext> OpenGbm(GetPlatformDisplay getDisplay) {
  std::string why = "no DRM render node (/dev/dri/renderD128 and on)";
  for (int node = 128; node < 136; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A node that is absent or may not be opened leaves the message as it was.
    if (fd < 0) continue;
    gbm_device* gbm = gbm_create_device(fd);
    if (!gbm) {
      close(fd);
      why = path + " gives no GBM device";
      continue;
    }
    try {
      // Open has released the device and file when it throws, so the handler just notes the
      // reason; a later node's failure replaces it.
      return Open(getDisplay, EGL_PLATFORM_GBM_KHR, gbm, "GBM " + path, gbm, fd);
    } catch (const OpenGLError& error) {
      why = path + ": " + error.what();
    }
  }
  throw OpenGLError(why);
}

}  // namespace

std::unique_ptr<OffscreenContext> MakeEglContext() {
  // Asked without a display, EGL lists its client extensions, or returns null if it cannot.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client || !HasExtension(client, "EGL_EXT_platform_base"))
    throw OpenGLError("EGL offers no platform displays (EGL_EXT_platform_base)");
  auto getDisplay =
      reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay) throw OpenGLError("EGL offers no eglGetPlatformDisplayEXT");
  std::vector<std::string> failures;
  if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
    try {
      return Open(getDisplay, EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, "surfaceless",
                  nullptr, -1);
    } catch (const OpenGLError& error) {
      failures.push_back(std::string("surfaceless: ") + error.what());
    }
  } else {
    failures.push_back("no surfaceless platform");
  }
  if (HasExtension(client, "EGL_KHR_platform_gbm") ||
      HasExtension(client, "EGL_MESA_platform_gbm")) {
    try {
      return OpenGbm(getDisplay);
    } catch (const OpenGLError& error) {
      failures.push_back(std::string("GBM: ") + error.what());
    }
  } else {
    failures.push_back("no GBM platform");
  }
  std::string text = "EGL gave no OpenGL context (";
  // Gives for example "EGL gave no OpenGL context (no surfaceless platform; GBM:
  // /dev/dri/renderD128 gives no GBM device)".
  for (size_t i = 0; i < failures.size(); ++i) text += (i ? "; " : "") + failures[i];
  throw OpenGLError(text + ")");
}

}  // namespace korvane
