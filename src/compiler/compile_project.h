// The "Actions" commands: check the project, write the UTX package and its INT file next to
// the project file, then install them into the game or pack them into a UMOD installer.
#pragma once

#include <functional>
#include <string>

#include "compiler/umod_writer.h"
#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class TModelo;
class Workspace;

// Lists the skins that lack textures their sections require and asks whether to go on;
// true to continue.
bool CheckProjectComplete(const ArbolTexturas& tree, Dialogs& dialogs);

// The requirement section's addresses as the configuration holds them.
UmodRequirementUrls RequirementUrlsOf(const Workspace& workspace);

struct CompileRequest {
  const ArbolTexturas& Tree;
  const TModelo& Model;
  const ProjectOptions& Options;
  std::string ProjectFile;  // the outputs are its twins: .utx, .int, .umod
  std::string GameFolder;   // no trailing separator
  Dialogs& UserDialogs;
  UmodRequirementUrls RequirementUrls;
  // Disables (false) and enables (true) the main window around the work.
  std::function<void(bool enabled)> SetWindowEnabled;
};

enum class CompileTarget { Files, Install, Umod };

struct CompiledFiles {
  std::string Utx, Int, Umod;
};

// Writes the package and the INT file (each atomically) and returns their paths; no message.
CompiledFiles WritePackageFiles(const CompileRequest& request);

// The whole command with its closing message. Returns false when the user stopped at the
// completeness question. Errors propagate after the window is enabled again.
bool CompileProject(const CompileRequest& request, CompileTarget target);

}  // namespace korvane
