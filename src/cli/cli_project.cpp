/*
 * Prepares a Workspace for the commands in a fixed order: configuration, then catalogue, then, in
 * OpenProject, the project itself. ReadLibraryWorkspace prints a catalogue failure and returns
 * normally, while OpenProject lets the exception reach its caller.
 */
#include "cli/cli_project.h"

#include <cstdio>
#include <exception>

#include "cli/package_cli.h"
#include "platform/registry.h"
#include "project/palettes.h"
#include "project/project_commands.h"
#include "project/workspace.h"

namespace korvane::cli {

void ReadLibraryWorkspace(Workspace& ws) {
  ws.ReadConfiguration();
  ws.Catalogue.SkipBroken = true;
  try {
    ws.RebuildCatalogue();
  } catch (const std::exception& e) {
    PrintError(e.what());
  }
}

bool OpenProject(Workspace& ws, const WineRegistry& registry, Dialogs& dialogs,
                 const std::string& project, bool forCompile) {
  ws.ReadConfiguration();
  ws.ResolveGameFolder(registry);
  // An unrelated broken model extension is noted; the project's model may well be fine.
  ws.Catalogue.SkipBroken = true;
  ws.RebuildCatalogue();
  for (const std::string& note : ws.Catalogue.Notes)
    std::fprintf(stderr, "korvane-cli: note: %s\n", note.c_str());
  // The palette hook captures ws and dialogs by reference, so it must not be kept beyond this
  // call.
  ProjectHooks hooks;
  if (forCompile)
    hooks.PicturesOnDemand = true;
  else
    hooks.GeneratePalettes = [&] { RegeneratePalettes(ws, dialogs); };
  return LoadProject(ws, dialogs, hooks, project);
}

}  // namespace korvane::cli
