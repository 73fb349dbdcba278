// korvane-cli render: a project's preview drawn offscreen into a PNG, for skin showcases.
// The project is loaded as compile loads it; the preview is built as the window builds it,
// then the chosen skin, team, face and camera preset are applied.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/preview/headless/egl_context.h"
#include "app/preview/offscreen_render.h"
#include "app/preview/preview_renderer.h"
#include "cli/cli_project.h"
#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "platform/registry.h"
#include "preview/preview.h"
#include "project/project_commands.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

int RunRender(const std::vector<std::string>& args);

namespace {

constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 640;

struct RenderOptions {
  std::string Project;
  std::string Skin;
  std::string Team;
  std::string Face;
  std::string Preset;
  std::string Output;
  int Width = kDefaultWidth;
  int Height = kDefaultHeight;
};

void ParseSize(const std::string& text, RenderOptions& options) {
  const size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseInteger(text.substr(0, x), w) ||
      !ParseInteger(text.substr(x + 1), h) || w < 1 || h < 1 || w > kMaxRenderSize ||
      h > kMaxRenderSize)
    throw UsageError("--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxRenderSize) +
                     " (\"" + text + "\" given)");
  options.Width = w;
  options.Height = h;
}

RenderOptions ParseOptions(std::vector<std::string> args, std::string& home) {
  home = TakeHomeOption(args);
  RenderOptions options;
  auto value = [&](size_t& i, const std::string& name) -> std::string {
    if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
    return args[++i];
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string inlineValue;
    bool hasInline = false;
    if (a.rfind("--", 0) == 0) {
      if (size_t eq = a.find('='); eq != std::string::npos) {
        inlineValue = a.substr(eq + 1);
        a = a.substr(0, eq);
        hasInline = true;
      }
    }
    auto take = [&](const std::string& name) { return hasInline ? inlineValue : value(i, name); };
    if (a == "--skin")
      options.Skin = take(a);
    else if (a == "--team")
      options.Team = take(a);
    else if (a == "--face")
      options.Face = take(a);
    else if (a == "--preset")
      options.Preset = take(a);
    else if (a == "--size")
      ParseSize(take(a), options);
    else if (a == "-o" || a == "--output")
      options.Output = take(a);
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option \"" + a + "\" for render");
    else if (options.Project.empty())
      options.Project = a;
    else
      throw UsageError("render takes one project file");
  }
  if (options.Project.empty()) throw UsageError("render needs a project file (.kvr)");
  if (options.Output.empty()) throw UsageError("render needs -o OUT.png");
  return options;
}

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

// A platform Qt can draw on: an X server, a Wayland compositor, or a platform named outright.
// Without one Qt would stop the process on its own.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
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

std::string Listing(const SelectionList& list) {
  std::string text;
  for (const std::string& item : list.Items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "none" : text;
}

// The skin whose code (in its caption's parentheses) or whole caption matches, ignoring case.
int FindSkin(const SelectionList& skins, const std::string& wanted) {
  for (int i = 0; i < skins.Count(); ++i) {
    const std::string& caption = skins.Items[static_cast<size_t>(i)];
    if (SameText(SkinCodeOfCaption(caption), wanted) || SameText(caption, wanted)) return i;
  }
  return -1;
}

// "< Default >" / "default", a team tag, its colour ("red"), or 0 to 3 / t_0 to t_3.
int FindTeam(const SelectionList& teams, const std::string& wanted) {
  static const char* const kColours[] = {"Red", "Blue", "Green", "Gold"};
  std::string tag = wanted;
  if (SameText(wanted, "default")) tag = kDefaultTeamEntry;
  for (int t = 0; t < 4; ++t)
    if (SameText(wanted, kColours[t]) || wanted == std::to_string(t) ||
        SameText(wanted, "t_" + std::to_string(t)))
      tag = std::string("<") + kColours[t] + " Team>";
  for (int i = 0; i < teams.Count(); ++i)
    if (SameText(teams.Items[static_cast<size_t>(i)], tag)) return i;
  return -1;
}

int FindFace(const SelectionList& faces, const std::string& wanted) {
  const std::string name = SameText(wanted, "default") ? std::string(kDefaultTeamEntry) : wanted;
  for (int i = 0; i < faces.Count(); ++i)
    if (SameText(faces.Items[static_cast<size_t>(i)], name)) return i;
  return -1;
}

// A preset by its number (from 1, as the model extension counts them) or its name.
int FindPreset(const SelectionList& presets, const std::string& wanted) {
  int number = 0;
  if (ParseInteger(wanted, number))
    return number >= 1 && number <= presets.Count() ? number - 1 : -1;
  for (int i = 0; i < presets.Count(); ++i)
    if (SameText(presets.Items[static_cast<size_t>(i)], wanted)) return i;
  return -1;
}

// The console's dialogs, telling each progress message once however often it is shown again.
class RenderDialogs : public ConsoleDialogs {
 public:
  void ShowProgress(const std::string& message, bool withBar) override {
    if (message == shown_) return;
    shown_ = message;
    ConsoleDialogs::ShowProgress(message, withBar);
  }

 private:
  std::string shown_;
};

void WritePng(const QImage& picture, const std::string& path) {
  // Written beside the target and renamed over it when complete.
  QSaveFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::WriteOnly))
    Fail("Cannot write " + path + ": " + file.errorString().toStdString());
  if (!picture.save(&file, "PNG")) {
    file.cancelWriting();
    Fail("Cannot write " + path + ": the PNG could not be encoded");
  }
  if (!file.commit()) Fail("Cannot write " + path + ": " + file.errorString().toStdString());
}

int Render(const RenderOptions& options, const std::string& home) {
  const std::string project =
      std::filesystem::absolute(options.Project).lexically_normal().string();
  RenderDialogs dialogs;
  Workspace ws(CliProgramFolder(home));
  WineRegistry registry;
  if (!OpenProject(ws, registry, dialogs, project)) return kExitFailure;

  Preview preview(ws, dialogs, registry);
  preview.InitializePreview();
  if (!preview.PanelEnabled) Fail("the preview of " + project + " could not be built");

  if (!options.Skin.empty()) {
    const int row = FindSkin(preview.skin_selection, options.Skin);
    if (row < 0)
      Fail("no skin \"" + options.Skin +
           "\" in the project (skins: " + Listing(preview.skin_selection) + ")");
    preview.SkinSelectionChange(row);
  }
  if (!options.Team.empty()) {
    const int row = FindTeam(preview.team_selection, options.Team);
    if (row < 0)
      Fail("no team \"" + options.Team +
           "\" in the skin (teams: " + Listing(preview.team_selection) + ")");
    preview.TeamSelectionChange(row);
  }
  if (!options.Face.empty()) {
    const int row = FindFace(preview.face_selection, options.Face);
    if (row < 0)
      Fail("no face \"" + options.Face +
           "\" in the skin (faces: " + Listing(preview.face_selection) + ")");
    preview.FaceSelectionChange(row);
  }
  if (!options.Preset.empty()) {
    const int row = FindPreset(preview.presets, options.Preset);
    if (row < 0)
      Fail("no camera preset \"" + options.Preset + "\" (presets: " + Listing(preview.presets) +
           ")");
    preview.PresetDoubleClick(row);
  }

  const std::unique_ptr<OffscreenRenderer> renderer = MakeRenderer();
  const QImage picture = renderer->Render(preview.Scene, options.Width, options.Height);
  WritePng(picture, options.Output);
  std::printf("%s\n", std::filesystem::absolute(options.Output).lexically_normal().c_str());
  return kExitOk;
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  std::string home;
  const RenderOptions options = ParseOptions(args, home);
  try {
    return Render(options, home);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvane-cli render: %s\n", error.what());
    return kExitFailure;
  }
}

}  // namespace korvane::cli
