// New, save, save as and load: the project file commands with their prompts, working on the
// workspace and talking to the user only through Dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace korvane {

class Dialogs;
class ModelCatalogue;
class Workspace;

// What the commands need from the window around them; any may be empty.
struct ProjectHooks {
  // The model selection dialog: an index into the catalogue's entries, or nothing.
  std::function<std::optional<size_t>(const ModelCatalogue&)> SelectModel;
  // Show Workspace::Options in the options page (without counting as an edit).
  std::function<void()> ShowOptions;
  // The window caption; true when the folder comparison ignores case (new project).
  std::function<void(bool folderIgnoringCase)> UpdateCaption;
  // After the tree was rebuilt (re-expand, select the project node, ...).
  std::function<void()> TreeRebuilt;
  std::function<void()> InitializePreview;
  // Palette generation (korvane::RegeneratePalettes), run at the end of a load.
  std::function<void()> GeneratePalettes;
  // A load to compile from the command line: the pictures are read to check them, not kept
  // (ProjectContext::PicturesOnDemand).
  bool PicturesOnDemand = false;
};

inline constexpr const char* kProjectFilter = "Korvane Projects (*.kvr)|*.kvr";

// Each returns whether it went through (false: cancelled, refused or answered No).
bool NewProject(Workspace& ws, Dialogs& dialogs, const ProjectHooks& hooks);
// asking: first "Save the project?" (Yes, No, Cancel). A project open read-only, or whose file
// changed on disk since it was read or written, is not written over without the user's word;
// Save As may be chosen instead (it uses hooks). A Cancel of a texture's save question
// stops the save with nothing written. Textures whose edits were not written keep the project
// modified. Throws when the file cannot be written (the old file stays whole).
bool SaveProject(Workspace& ws, Dialogs& dialogs, bool asking, const ProjectHooks& hooks = {});
// A failed Save As keeps the project's old name and file; a saved one moves the lock to the new
// file. A name another window holds is refused.
bool SaveProjectAs(Workspace& ws, Dialogs& dialogs, const ProjectHooks& hooks);
// The project or one of its textures holds changes not yet written.
bool ProjectNeedsSaving(const Workspace& ws);
// Whether the project file written now would differ from the one last read or written (skins,
// sections, texture names and files, options; not the textures' pictures). True for a project
// never saved, and after a load that skipped damaged parts.
bool ProjectDiffersFromDisk(const Workspace& ws);
// Before the project is closed or replaced: with unsaved changes, asks "Save the project?"
// and saves on Yes. True when the caller may go on (nothing to save, No, or saved); false on
// Cancel or when the save failed, which is reported here.
bool ConfirmCloseProject(Workspace& ws, Dialogs& dialogs);
// file empty: ask with the open dialog.
bool LoadProject(Workspace& ws, Dialogs& dialogs, const ProjectHooks& hooks,
                 const std::string& file = {});

}  // namespace korvane
