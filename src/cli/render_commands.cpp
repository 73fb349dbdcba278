// korvane-cli render: a project's preview drawn offscreen into pictures, for skin showcases
// and thumbnails. One OpenGL context draws every picture of the run: each skin, team and face
// asked for, a turntable's steps, and every line of a job list.
#include <QGuiApplication>
#include <QImage>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/preview/headless/egl_context.h"
#include "app/preview/offscreen_render.h"
#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/render_options.h"
#include "cli/render_scene.h"
#include "image/animated_picture.h"
#include "image/image_io.h"
#include "platform/files.h"
#include "preview/preview.h"
#include "util/command_words.h"

namespace korvane::cli {

namespace {

static_assert(kMaxRenderSide == kMaxRenderSize);

// A turntable without a sequence turns at this pace.
constexpr int kTurntableStepMs = 100;

// A picture of any size shows (at least) what the preview shows at the default size, so a
// thumbnail holds the whole model rather than the middle of a larger view.
double ViewScale(const RenderOptions& options) {
  const RenderOptions defaults;
  return std::max(static_cast<double>(defaults.Width) / options.Width,
                  static_cast<double>(defaults.Height) / options.Height);
}

// Ends in RunRender's catch, which prints the message and returns kExitFailure.
[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

// The console's dialogs, telling each progress message once however often it is shown again.
class RenderDialogs : public ConsoleDialogs {
 public:
  void ShowProgress(const std::string& message, bool withBar) override {
    // Only the latest message is remembered, so one that comes back after a different message is
    // told again.
    if (message == shown_) return;
    shown_ = message;
    ConsoleDialogs::ShowProgress(message, withBar);
  }

 private:
  std::string shown_;
};

// A platform Qt can draw on: an X server, a Wayland compositor, or a platform named outright.
// Without one Qt would stop the process on its own.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// EGL needs no display server, so it comes first; Qt's context on the display is the fallback
// for drivers without it. KORVANE_RENDER_GL=egl or =qt takes only that one.
std::unique_ptr<OffscreenRenderer> MakeRenderer() {
  const char* chosen = std::getenv("KORVANE_RENDER_GL");
  const std::string only = chosen ? chosen : "";
  std::string eglFailure;
  if (only != "qt") {
    try {
      return std::make_unique<OffscreenRenderer>(MakeEglContext());
    } catch (const OpenGLError& error) {
      eglFailure = error.what();
    }
  }
  if (only == "egl" || !DisplayAvailable())
    Fail("no OpenGL to draw with: " +
         (eglFailure.empty() ? std::string("EGL not tried") : eglFailure) +
         ", and no X server (DISPLAY) to fall back to");
  // Qt takes the process locale from the environment; the projects read after it must not
  // see its decimal separator.
  static int argc = 1;
  static char name[] = "korvane-cli";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return std::make_unique<OffscreenRenderer>(MakeQtOffscreenContext());
}

Bitmap ToBitmap(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  Bitmap out(rgb.width(), rgb.height(), PixelFormat::Bits24);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* from = rgb.constScanLine(y);
    uint8_t* to = out.ScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return out;
}

// Made when the first picture is drawn: after the first project has been read (see the
// locale above), and never for a run that fails before drawing.
class Session {
 public:
  OffscreenRenderer& Renderer() {
    if (!renderer_) renderer_ = MakeRenderer();
    return *renderer_;
  }

 private:
  std::unique_ptr<OffscreenRenderer> renderer_;
};

// Every picture of options from project; report gets each file's absolute path once written
// (beside the target and renamed over it, so a failure leaves the old file whole).
void Draw(RenderProject& project, const RenderOptions& options, Session& session,
          const std::function<void(const std::string&)>& report) {
  project.ForEachPicture(options, [&](const std::string& output) {
    OffscreenRenderer& renderer = session.Renderer();
    std::vector<uint8_t> bytes;
    if (options.Turntable == 0) {
      bytes = EncodePng(ToBitmap(
          renderer.Render(project.Scene(), options.Width, options.Height, ViewScale(options))));
    } else {
      std::vector<Bitmap> frames;
      for (int step = 0; step < options.Turntable; ++step) {
        project.ShowTurntableStep(step, options.Turntable);
        frames.push_back(ToBitmap(
            renderer.Render(project.Scene(), options.Width, options.Height, ViewScale(options))));
      }
      project.ShowTurntableStep(0, options.Turntable);
      const int delay =
          project.Animation().Playing ? project.Animation().IntervalMs : kTurntableStepMs;
      const AnimatedPicture animation = PaletteAnimation(frames, delay);
      bytes = AnimationFormatOf(output) == AnimationFormat::Gif ? EncodeAnimatedGif(animation)
                                                                : EncodeAnimatedPng(animation);
    }
    files::AtomicWrite(output, bytes);
    report(std::filesystem::absolute(output).lexically_normal().string());
  });
}

// One line of at most kMaxCommandLine bytes (its end, "\r\n" or "\n", dropped); a longer one
// is read to its end and reported. False at the end of the input.
bool ReadJobLine(std::istream& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c = 0;
  bool any = false;
  while ((c = in.get()) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxCommandLine + 1)
      line += static_cast<char>(c);
    else
      tooLong = true;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxCommandLine) tooLong = true;
  return any;
}

// Every line of the list is one render's arguments (as after "korvane-cli render"); empty
// lines and lines starting with '#' are skipped. Each picture is told on standard output as
// "ok<TAB>LINE<TAB>PATH", each failed line as "error<TAB>LINE<TAB>MESSAGE", as they happen,
// so a program reading along can show them. Consecutive lines of one project read it once.
int RunJobs(const RenderOptions& common, Session& session) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (common.Jobs != "-") {
    file.open(common.Jobs, std::ios::binary);
    if (!file) Fail("cannot read the job list " + common.Jobs);
    in = &file;
  }
  RenderDialogs dialogs;
  std::unique_ptr<RenderProject> project;
  std::string line;
  bool tooLong = false;
  int failures = 0;
  for (int number = 1; ReadJobLine(*in, line, tooLong); ++number) {
    const size_t start = line.find_first_not_of(" \t");
    if (!tooLong && (start == std::string::npos || line[start] == '#')) continue;
    try {
      if (tooLong)
        throw CommandWordsError("the line is longer than " + std::to_string(kMaxCommandLine) +
                                " bytes");
      RenderOptions options = ParseRenderOptions(SplitCommandWords(line), false);
      if (options.Home.empty()) options.Home = common.Home;
      const std::string path =
          std::filesystem::absolute(options.Project).lexically_normal().string();
      if (!project || project->Path() != path || project->Home() != options.Home) {
        project.reset();
        project = std::make_unique<RenderProject>(path, options.Home, dialogs);
      }
      Draw(*project, options, session, [&](const std::string& written) {
        std::printf("ok\t%d\t%s\n", number, written.c_str());
        std::fflush(stdout);
      });
    } catch (const std::exception& error) {
      ++failures;
      std::string message = error.what();
      for (char& c : message)
        if (c == '\n' || c == '\t') c = ' ';
      std::printf("error\t%d\t%s\n", number, message.c_str());
      std::fflush(stdout);
    }
  }
  return failures ? kExitFailure : kExitOk;
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  const RenderOptions options = ParseRenderOptions(args);
  try {
    Session session;
    if (!options.Jobs.empty()) return RunJobs(options, session);
    RenderDialogs dialogs;
    RenderProject project(options.Project, options.Home, dialogs);
    Draw(project, options, session,
         [](const std::string& written) { std::printf("%s\n", written.c_str()); });
    return kExitOk;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvane-cli render: %s\n", error.what());
    return kExitFailure;
  }
}

}  // namespace korvane::cli
