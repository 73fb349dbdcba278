// The "Actions" commands: check the project, write the UTX package and its INT file next to
// the project file, then install them into the game or pack them into a UMOD installer.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/project_gaps.h"
#include "compiler/umod_writer.h"
#include "compiler/utx_writer.h"
#include "platform/files.h"
#include "platform/random.h"
#include "project/project_options.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class TModelo;
class Workspace;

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
  // Read-me and bitmap files the user chose in the window's file dialog: packed even when
  // they lie outside the project's folder.
  std::set<std::string> ChosenFiles = {};
  // The tree holds no pictures (a project loaded by the command line to be compiled): each
  // texture's file is read again, and corrected, whenever a step needs its picture, and the
  // palettes are made here.
  bool PicturesFromFiles = false;
};

enum class CompileTarget { Files, Install, Umod };

struct CompiledFiles {
  std::string Utx, Int, Umod;
  // What the compiler adapted (sizes, quotes), one line each, for the closing message.
  std::vector<std::string> Notes;
};

// The package and the INT file built in memory; nothing is written. Throws, naming the cause,
// for a name the game cannot read (package name, skin code, texture name).
struct PackageBuild {
  CompiledFiles Files;
  // The package laid out, its objects held once: staged to a file a piece at a time, or made
  // whole in memory where it must be (a UMOD archive packs it).
  std::unique_ptr<UtxWriter> Package;
  uint32_t PackageFlags = 0;
  Guid PackageGuid{};
  std::string Int;

  std::vector<uint8_t> Utx() const { return Package->Build(PackageFlags, PackageGuid); }
  void StageUtx(files::StagedFiles& staged, const std::string& path,
                files::Links links = files::Links::Follow) const {
    staged.Write(
        path,
        [this](const files::StagedFiles::Sink& sink) {
          Package->Write(PackageFlags, PackageGuid, sink);
        },
        links);
  }
};
PackageBuild BuildPackageFiles(const CompileRequest& request);

// Writes the package and the INT file (both to temporary files first, renamed together) and
// returns their paths; no message.
CompiledFiles WritePackageFiles(const CompileRequest& request);

enum class CompileOutcome {
  Stopped,       // the user answered No to the completeness question; nothing written
  Compiled,      // everything asked for was done
  NotInstalled,  // compiled next to the project, but the installation failed
};

// The whole command with its closing message, which names the files written (and where they
// were installed). Every file of the command is written under a
// temporary name and renamed into place only once all are complete. Errors propagate after
// the window is enabled again.
CompileOutcome CompileProject(const CompileRequest& request, CompileTarget target);

}  // namespace korvane
