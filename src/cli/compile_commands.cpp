// korvane-cli compile: load a project as the window does and run one of the three compile
// commands. The project holds no pictures: the compile reads each when it needs it, so its
// memory does not grow with the project.
#include <cstdio>
#include <filesystem>

#include "cli/cli_project.h"
#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "compiler/compile_project.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "project/app_config.h"
#include "project/project_commands.h"
#include "project/workspace.h"

namespace korvane::cli {

int RunCompile(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  const std::string home = TakeHomeOption(args);
  std::string project;
  bool install = false, umod = false;
  ConsoleDialogs dialogs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--install")
      install = true;
    else if (a == "--umod")
      umod = true;
    else if (a == "--yes")
      dialogs.Answer = true;
    else if (a == "--no")
      dialogs.Answer = false;
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option \"" + a + "\" for compile");
    else if (project.empty())
      project = a;
    else
      throw UsageError("compile takes one project file");
  }
  if (project.empty()) throw UsageError("compile needs a project file (.kvr)");
  if (install && umod) throw UsageError("--install and --umod exclude each other");
  project = std::filesystem::absolute(project).lexically_normal().string();

  Workspace ws(CliProgramFolder(home));
  WineRegistry registry;
  if (!OpenProject(ws, registry, dialogs, project, true)) return kExitFailure;

  CompileRequest request{ws.Tree, ws.CurrentModel,       ws.Options, ws.ProjectFile, ws.GameFolder,
                         dialogs, RequirementUrlsOf(ws), {}};
  request.PicturesFromFiles = true;
  CompileTarget target = umod      ? CompileTarget::Umod
                         : install ? CompileTarget::Install
                                   : CompileTarget::Files;
  const CompileOutcome outcome = CompileProject(request, target);
  if (outcome == CompileOutcome::Stopped) {
    std::fprintf(stderr, "korvane-cli: compilation stopped: the project is incomplete\n");
    return kExitFailure;
  }
  std::printf("%s\n%s\n", files::ChangeFileExt(ws.ProjectFile, ".utx").c_str(),
              files::ChangeFileExt(ws.ProjectFile, ".int").c_str());
  if (umod) std::printf("%s\n", files::ChangeFileExt(ws.ProjectFile, ".umod").c_str());
  // The files next to the project exist, but the command asked for more.
  return outcome == CompileOutcome::NotInstalled ? kExitFailure : kExitOk;
}

}  // namespace korvane::cli
