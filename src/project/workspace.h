// What the main window owns for the whole run, without any widget: the program folder, the
// configuration values, the recent projects, the game folder, the open project's file and
// state, the model catalogue and the current model. Commands of the core work on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "models/catalogue.h"
#include "models/mesh_container.h"
#include "models/model_description.h"
#include "platform/text_encoding.h"
#include "project/app_config.h"
#include "project/file_snapshot.h"
#include "project/project_lock.h"
#include "project/project_options.h"
#include "project/skin_commands.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "project/undo_history.h"

namespace korvane {

class WineRegistry;

// Both come from the build's one version (KORVANE_VERSION, set in the top CMakeLists.txt).
inline constexpr const char* kProgramCaption = "Korvane v" KORVANE_VERSION;
inline constexpr const char* kVersionText = KORVANE_VERSION;

class Workspace {
 public:
  explicit Workspace(std::string programFolder, bool updateExtensions = false);
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Absolute, without a trailing separator.
  const std::string& ProgramFolder() const { return programFolder_; }
  std::string ConfigFile() const { return ConfigFilePath(programFolder_); }

  // "LoadAnimations", the game folder as configured, and the recent list.
  void ReadConfiguration();
  // Sets the value and writes it to the configuration file at once.
  void SetLoadAnimations(bool value);
  void WriteRecentList() const { korvane::WriteRecentList(programFolder_, Recent); }
  // Keeps a configured folder, detects it otherwise (see FindGameFolder; Windows paths are
  // mapped only when the Wine prefix exists); with none registered either, the first game
  // folder FindGameFolders finds.
  void ResolveGameFolder(const WineRegistry& registry);

  // The window caption: the program's alone, or with the model and the project file (its
  // bare name when the project lies in the program folder). New project compares the
  // folders ignoring case, load and save-as exactly.
  std::string Caption(bool folderIgnoringCase = false) const;
  // The project file as the caption shows it.
  std::string CaptionFile(bool folderIgnoringCase = false) const;

  // The busy lock: the window is disabled while the count is above 0.
  void EnterBusy();
  void LeaveBusy();
  // Told true when the window must be disabled, false when it may be enabled again.
  std::function<void(bool locked)> OnBusyChanged;

  bool UpdateExtensions = false;
  bool LoadAnimations = true;
  std::string GameFolder;
  RecentList Recent;
  UmodRequirementAddresses UmodRequirement;

  // Scans the model folders again; see korvane::RebuildCatalogue. Throws
  // ModelExtensionError when the scan stops at a malformed file.
  void RebuildCatalogue();
  // What the last rebuild skipped, as one text for the user; empty when nothing was.
  std::string CatalogueNotes() const;

  // The installed models, and a copy of the entry the open project uses (empty until a
  // project is open).
  ModelCatalogue Catalogue;
  TModelo CurrentModel;
  // The project: borrows CurrentModel's sections, so it is declared (and destroyed) after it.
  ArbolTexturas Tree;
  // Holds nodes taken out of the tree, which borrow CurrentModel's sections too.
  UndoHistory History{Tree};
  TextureRefresher Refresher;
  FaceHistory Faces;
  // The preview's mesh, built from CurrentModel's game mesh.
  std::unique_ptr<TObjeto3D> PreviewMesh;

  std::string ProjectFile;
  // The text encoding the project file had when it was read; saves keep it.
  TextEncoding ProjectEncoding = TextEncoding::Ansi;
  // The "Project Options" page's values; the window keeps the two in step.
  ProjectOptions Options;
  // The project file or the tree differs from what is on disk (texture edits are marked on
  // the textures themselves).
  bool ProjectModified = false;
  // The lock beside the open project; null where projects are not locked (the command line,
  // which only reads them).
  std::unique_ptr<ProjectLock> Lock;
  // The project file opened read-only because another window holds its lock: Save offers
  // Save As instead. Bound to the file, so a project made or saved under another name is not.
  std::string ReadOnlyFile;
  bool ReadOnly() const { return !ProjectFile.empty() && ReadOnlyFile == ProjectFile; }
  // The project's file text as the program last read (when nothing was skipped) or wrote it,
  // and under which file: an undo leaves the project modified exactly when it differs.
  struct SavedText {
    std::string File, Text;
  };
  std::optional<SavedText> Saved;
  // The project file as last read or written, to tell whether something else changed it since.
  std::optional<FileSnapshot> ProjectOnDisk;
  // Gives up the lock of the open project (closing the window, leaving the program).
  void ReleaseLock() {
    if (Lock) Lock->Release();
  }
  bool PreviewMeshLoaded = false;
  // Set by the first new project or load; the project commands stay enabled from then on.
  bool ProjectCommandsEnabled = false;
  int BusyCount = 0;

  // The folder the project and picture dialogs open in, and the picture dialog's filter.
  std::string DialogFolder;
  // Where the project, picture and package dialogs open: the open project's folder, else the
  // folder last chosen in one of them (the program folder at first).
  std::string StartFolder() const;
  // A file was chosen in one of those dialogs: its folder is the one to come back to.
  void RememberFolderOf(const std::string& file);
  // UMOD read-me and bitmap files the user chose in the file dialog this session: packed
  // even from outside the project's folder (a stored path alone never reaches out of it).
  std::set<std::string> ChosenUmodFiles;
  std::string PictureFilter = "Bitmaps (*.bmp)|*.bmp";
  std::string PictureDefaultExt = "bmp";

 private:
  std::string programFolder_;
};

// Enters the busy lock for a scope.
class BusyLock {
 public:
  explicit BusyLock(Workspace& workspace) : workspace_(workspace) { workspace_.EnterBusy(); }
  ~BusyLock() { workspace_.LeaveBusy(); }
  BusyLock(const BusyLock&) = delete;
  BusyLock& operator=(const BusyLock&) = delete;

 private:
  Workspace& workspace_;
};

}  // namespace korvane
