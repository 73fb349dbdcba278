/*
 * Dispatches the command line: Run takes the first argument as the command, answers help and
 * version itself, and passes the remaining arguments to the function for that command, whose
 * result it returns. A UsageError, thrown here or by a command, ends as a short message and
 * kExitUsage; other exceptions pass through to the caller. The help text and the chain of
 * comparisons are separate lists, so a new command has to be added to both.
 */
#include "cli/commands.h"

#include <cstdio>

namespace korvane::cli {

namespace {

// Printed by --version right after the version line. The text ends with its own line break, so the
// printf there adds none.
const char* kLicenceNotice =
    "Licence GPL-3.0-or-later: GNU GPL version 3 or later "
    "<https://www.gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Adjacent literals are joined after preprocessing, which is why the #ifdef can sit in the middle:
// help lists render only in builds that also dispatch it. Descriptions start after 35 characters
// of output, so "  demo DIR", 10 characters long, is followed by 25 spaces. When lining up text,
// count an escaped quote as the one character it prints.
const char* kUsage =
    "Usage: korvane-cli COMMAND [ARGS...]\n"
    "\n"
    "Make Unreal Tournament player skins from the command line.\n"
    "\n"
    "Commands:\n"
    "  image info FILE                  format, size, bits per pixel and palette size\n"
    "  image convert IN OUT             any readable picture to .bmp or .png\n"
    "  image reduce IN OUT [--colors N] [--no-refine]\n"
    "                                   optimised palette of N colours (default 256; refined\n"
    "                                   after the octree unless --no-refine) and\n"
    "                                   Floyd-Steinberg reduction, written 8-bit\n"
    "  compile PROJECT.kvr [--install|--umod] [--yes|--no] [--home DIR]\n"
    "                                   generate palettes and compile the project into its\n"
    "                                   .utx and .int (and install them, or pack a .umod);\n"
    "                                   --yes/--no answer the completeness question\n"
    "  models [--home DIR]              the installed model extensions and their sections\n"
    "  model-compile FILE [--model NAME] [--mirror] [--no-compress] [--description TEXT]\n"
    "                [--home DIR]       a model extension from an INT file, a game package or\n"
    "                                   a model file (.3d, .3ds, .ms3d, .p3d); lists the\n"
    "                                   package's models without --model\n"
    "  open-package PKG.utx|ARCHIVE -o DIR [--int FILE] [--package NAME] [--model PREFIX]\n"
    "               [--home DIR]        a compiled skin as a new project: its textures as\n"
    "                                   pictures and the project file in DIR (new or empty);\n"
    "                                   prints the project's path; a .zip or .umod archive is\n"
    "                                   read from inside (--package: which package of it)\n"
    "  skins [--model NAME] [--json] [--home DIR] [--archive FILE...]\n"
    "                                   every skin of the game folder (or of the .zip and\n"
    "                                   .umod archives): model, code, description, faces,\n"
    "                                   teams, package, INT file and what the game misses\n"
    "  gallery OUTDIR [--model NAME] [--size WxH] [--home DIR]\n"
    "                                   a static HTML page of the skin library: a picture of\n"
    "                                   every skin, team and face on its model, descriptions\n"
    "                                   and packages\n"
    "  demo DIR                         write the demo model and example project into DIR\n"
    "  project info PROJECT.kvr [--home DIR]\n"
    "                                   every skin, section and texture with its file's state,\n"
    "                                   then what the completeness check finds; exit 0 when\n"
    "                                   the project would compile\n"
#ifdef KORVANE_HAVE_RENDER
    "  render PROJECT.kvr -o OUT.png [--skin CODE]... [--all-skins] [--team T] [--face F]\n"
    "         [--size WxH] [--preset N] [--sequence NAME] [--frame N] [--turntable N]\n"
    "         [--home DIR]              the 3D preview drawn offscreen, without any display\n"
    "                                   server (EGL; X when EGL gives no OpenGL); several\n"
    "                                   skins or --all-skins: OUT-SKIN-TEAM-FACE.png for\n"
    "                                   each; --sequence/--frame: that moment of the\n"
    "                                   animation; --turntable N: one turn in N steps as an\n"
    "                                   animated .gif or .png\n"
    "  render --jobs FILE|- [--home DIR]\n"
    "                                   one render per line of FILE (its arguments as\n"
    "                                   above), one OpenGL context for all; prints\n"
    "                                   ok/error TAB line TAB path-or-message per result\n"
#endif
    "  package info|names|imports|exports FILE\n"
    "  package props FILE OBJECT        tagged properties (class: default properties)\n"
    "  package mesh FILE OBJECT         mesh counts and animation sequences\n"
    "  package textures FILE DIR [--hires]\n"
    "                                   first mip level of every texture as PNG (--hires: the\n"
    "                                   largest compressed level where there is one)\n"
    "                                   OBJECT: NAME, Group.NAME, Class'Group.NAME' or #INDEX\n"
    "                                   (as \"package exports\" numbers them); a bare NAME is\n"
    "                                   the top-level object when there is one (as the engine\n"
    "                                   reads Package.NAME; the others are listed on stderr);\n"
    "                                   every package command takes --json for one JSON document\n"
    "\n"
    "Options:\n"
    "  -h, --help                       show this help\n"
    "  --version                        show the version\n"
    "\n"
    "Exit codes: 0 success, 1 failure, 2 wrong command line.\n";

}  // namespace

// args starts with the command, without the program's name. The result is an exit code, whose
// meanings are listed at the end of kUsage.
int Run(const std::vector<std::string>& args) {
  // The block spans the whole dispatch, so a command can throw UsageError at any depth and get the
  // same message and exit code as an unknown command.
  try {
    // Has to come before args[0] is read, which needs at least one element.
    if (args.empty()) {
      // Goes to stderr because a missing command is an error: a script that captures standard
      // output gets nothing. Help that was asked for goes to stdout and counts as success.
      std::fputs(kUsage, stderr);
      return kExitUsage;
    }
    const std::string& cmd = args[0];
    // The command's name is dropped: {"image", "info", "a.bmp"} passes on {"info", "a.bmp"}. A
    // command given alone gets an empty list.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Only the first argument is looked at. In "image --help" the option is handed to RunImage
    // like its other arguments.
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (cmd == "--version") {
      std::printf("korvane-cli %s\n%s", KORVANE_VERSION, kLicenceNotice);
      return kExitOk;
    }
    // Names are compared whole and by case, so neither "Image" nor an abbreviation matches.
    if (cmd == "image") return RunImage(rest);
    if (cmd == "package") return RunPackage(rest);
    if (cmd == "compile") return RunCompile(rest);
    if (cmd == "models") return RunModels(rest);
    if (cmd == "model-compile") return RunModelCompile(rest);
    if (cmd == "demo") return RunDemo(rest);
    if (cmd == "project") return RunProject(rest);
    if (cmd == "open-package") return RunOpenPackage(rest);
    if (cmd == "skins") return RunSkins(rest);
    if (cmd == "gallery") return RunGallery(rest);
#ifdef KORVANE_HAVE_RENDER
    // Without KORVANE_HAVE_RENDER this test does not exist, and "render" is reported as an unknown
    // command.
    if (cmd == "render") return LaunchRender(rest);
#endif
    // Reached only when no name matched. Throwing, instead of printing here, leaves the wording
    // and the exit code to the handler below.
    throw UsageError("unknown command \"" + cmd + "\"");
  } catch (const UsageError& e) {
    // Prints a pointer to --help instead of the long usage text, so the actual message stays
    // visible. For "imge" the first line reads: korvane-cli: unknown command "imge".
    std::fprintf(stderr, "korvane-cli: %s\nTry \"korvane-cli --help\".\n", e.what());
    return kExitUsage;
  }
}

}  // namespace korvane::cli
