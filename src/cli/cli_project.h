// Opening a project from the command line as the desktop program does at start-up:
// configuration, game folder, catalogue, then the project with its palettes.
#pragma once

#include <string>

namespace korvane {
class Dialogs;
class WineRegistry;
class Workspace;
}  // namespace korvane

namespace korvane::cli {

// The configuration and the model catalogue, as the skin library commands read them: a broken
// model extension, or a catalogue that cannot be read, is said and the command goes on.
void ReadLibraryWorkspace(Workspace& ws);

// project must be absolute. Returns false when the load was refused (the message was shown).
// forCompile: the pictures are checked and let go, and no palettes are made: the compile
// reads each picture again when it needs it.
bool OpenProject(Workspace& ws, const WineRegistry& registry, Dialogs& dialogs,
                 const std::string& project, bool forCompile = false);

}  // namespace korvane::cli
