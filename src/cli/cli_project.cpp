#include "cli/cli_project.h"

#include "compiler/palettes.h"
#include "platform/registry.h"
#include "project/project_commands.h"
#include "project/workspace.h"

namespace korvane::cli {

bool OpenProject(Workspace& ws, const WineRegistry& registry, Dialogs& dialogs, const std::string& project) {
  ws.ReadConfiguration();
  ws.ResolveGameFolder(registry);
  ws.RebuildCatalogue();
  ProjectHooks hooks;
  hooks.GeneratePalettes = [&] { RegeneratePalettes(ws, dialogs); };
  return LoadProject(ws, dialogs, hooks, project);
}

}  // namespace korvane::cli
