/*
 * Turns the words after "render" into checked RenderOptions, and derives output names and
 * animation formats from paths. The home option is removed first, wherever it stands; one loop
 * then sorts the rest into options and a single project, and the checks that weigh several options
 * together follow it. Bad input is refused with a UsageError before the project it names is
 * opened. The lines of a job list go through the same parser as the command line.
 */
#include "cli/render_options.h"

#include <filesystem>

#include "cli/commands.h"
#include "cli/program_folder.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

void ParseSize(const std::string& text, RenderOptions& options) {
  // The first x of either case divides the text, so "640X480" gives 640 and 480. Nothing is stored
  // until both sides have passed.
  const size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseInteger(text.substr(0, x), w) ||
      !ParseInteger(text.substr(x + 1), h) || w < 1 || h < 1 || w > kMaxRenderSide ||
      h > kMaxRenderSide)
    throw UsageError("--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxRenderSide) +
                     " (\"" + text + "\" given)");
  options.Width = w;
  options.Height = h;
}

int ParseCount(const std::string& name, const std::string& text, int low, int high) {
  int value = 0;
  if (!ParseInteger(text, value) || value < low || value > high)
    throw UsageError(name + " takes a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + " (\"" + text + "\" given)");
  return value;
}

// Letters, digits, '_', '.' and '-' kept; anything else (spaces, slashes) becomes '_'.
std::string FileNamePart(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Bytes are judged one by one, so a letter of two UTF-8 bytes becomes "__".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '.' || c == '-';
    out += plain ? c : '_';
  }
  // A part is never empty and never names the current or parent folder.
  if (out.empty() || out == "." || out == "..") out = "_";
  return out;
}

}  // namespace

RenderOptions ParseRenderOptions(std::vector<std::string> args, bool jobsAllowed) {
  RenderOptions options;
  options.Home = TakeHomeOption(args);
  auto value = [&](size_t& i, const std::string& name) -> std::string {
    if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
    // Moving i on makes the loop pass over the value, which is taken even if it starts with a
    // dash.
    return args[++i];
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string inlineValue;
    bool hasInline = false;
    if (a.rfind("--", 0) == 0) {
      // Cut at the first "=", so "--output=a=b.png" gives the value "a=b.png". Short options are
      // not split.
      if (size_t eq = a.find('='); eq != std::string::npos) {
        inlineValue = a.substr(eq + 1);
        a = a.substr(0, eq);
        hasInline = true;
      }
    }
    auto take = [&](const std::string& name) { return hasInline ? inlineValue : value(i, name); };
    // Where jobs are not allowed, --jobs falls through to the unknown option error, so a line of a
    // job list cannot name another list.
    if (a == "--skin")
      options.Skins.push_back(take(a));
    else if (a == "--all-skins")
      options.AllSkins = true;
    else if (a == "--team")
      options.Team = take(a);
    else if (a == "--face")
      options.Face = take(a);
    else if (a == "--preset")
      options.Preset = take(a);
    else if (a == "--sequence")
      options.Sequence = take(a);
    else if (a == "--frame")
      options.Frame = ParseCount(a, take(a), 0, 1 << 20);
    else if (a == "--turntable")
      options.Turntable = ParseCount(a, take(a), 2, kMaxTurntableSteps);
    else if (a == "--size")
      ParseSize(take(a), options);
    else if (a == "-o" || a == "--output")
      options.Output = take(a);
    else if (a == "--jobs" && jobsAllowed)
      options.Jobs = take(a);
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option \"" + a + "\" for render");
    else if (options.Project.empty())
      options.Project = a;
    else
      throw UsageError("render takes one project file");
  }
  if (!options.Jobs.empty()) {
    if (!options.Project.empty() || !options.Output.empty())
      throw UsageError("--jobs takes the projects and outputs from its lines");
    // The checks below are left to each line of the list, which is parsed on its own.
    return options;
  }
  if (options.Project.empty()) throw UsageError("render needs a project file (.kvr)");
  if (options.Output.empty()) throw UsageError("render needs -o OUT.png");
  if (options.AllSkins && !options.Skins.empty())
    throw UsageError("--all-skins and --skin do not go together");
  if (options.Turntable) {
    // Called just for its throw, so a wrong extension is refused before any frame is drawn.
    AnimationFormatOf(options.Output);
    // The 64-bit first factor keeps the whole product from overflowing int: 36 steps at 800x600
    // are 17280000 pixels.
    const int64_t pixels = int64_t{options.Turntable} * options.Width * options.Height;
    if (pixels > kMaxTurntablePixels)
      throw UsageError("--turntable " + std::to_string(options.Turntable) + " at " +
                       std::to_string(options.Width) + "x" + std::to_string(options.Height) +
                       " holds " + std::to_string(pixels) + " pixels; at most " +
                       std::to_string(kMaxTurntablePixels) + " (steps x width x height)");
  }
  return options;
}

std::string ManyOutputName(const std::string& output, const std::string& skin,
                           const std::string& team, const std::string& face) {
  const std::filesystem::path path(output);
  const std::string extension = path.has_extension() ? path.extension().string() : ".png";
  // The stem keeps its folders: "out/cat.png" with "Blue Cat", "red" and "Face 1" becomes
  // "out/cat-Blue_Cat-red-Face_1.png".
  std::filesystem::path stem = path;
  stem.replace_extension();
  return stem.string() + "-" + FileNamePart(skin) + "-" + FileNamePart(team) + "-" +
         FileNamePart(face) + extension;
}

// Draw asks again to choose the encoder. ManyOutputName keeps an extension the output has, so a
// derived name gives the same format.
AnimationFormat AnimationFormatOf(const std::string& output) {
  const std::string extension = std::filesystem::path(output).extension().string();
  if (SameText(extension, ".gif")) return AnimationFormat::Gif;
  if (SameText(extension, ".png") || SameText(extension, ".apng")) return AnimationFormat::Apng;
  throw UsageError("--turntable writes a .gif or an animated .png (\"" + output + "\" given)");
}

}  // namespace korvane::cli
