/*
 * Carries out the project file commands on the Workspace, asking and reporting through Dialogs.
 * NewProject and LoadProject first pass ConfirmCloseProject, which may itself save, and put their
 * questions and checks before EmptyTree, so a refusal leaves the open project in place.
 * SaveProject and SaveProjectAs both end in WriteProject, which writes under ws.ProjectFile and
 * then records the saved text and the state on disk. That recorded text is what
 * ProjectDiffersFromDisk compares with, while ProjectNeedsSaving goes by the modified flags.
 */
#include "project/project_commands.h"

#include <optional>

#include "models/catalogue.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/long_work.h"
#include "project/compiled_files.h"
#include "project/lock_questions.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

namespace {

ProjectContext Context(Workspace& ws, Dialogs& dialogs) {
  ProjectContext context{ws.Tree,    ws.CurrentModel,    ws.Catalogue,
                         ws.Options, ws.ProgramFolder(), dialogs};
  context.Encoding = ws.ProjectEncoding;
  return context;
}

// Folder and extension are taken off: "Work\AbcSkinsOne.kvr" gives "AbcSkinsOne".
std::string BaseName(const std::string& path) {
  return files::ChangeFileExt(files::ExtractFileName(path), "");
}

void ResetOptions(ProjectOptions& o) {
  o = ProjectOptions{};  // the defaults of a new project, "Add Server support" on
}

// The undo history goes with the tree, as its steps belong to the project being dropped.
void EmptyTree(Workspace& ws) {
  ws.History.Clear();
  ws.Tree.Clear();
}

MsgResult AskSaveProject(Dialogs& dialogs) {
  return dialogs.MessageBox("Save the project?", "Save Project", MsgIcon::Question,
                            MsgButtons::YesNoCancel);
}

// The save dialog of a new project and of Save As: project files in the program folder, the
// name offered being the prefix the file name must start with.
std::optional<std::string> AskProjectFile(Workspace& ws, Dialogs& dialogs, const std::string& doing,
                                          const std::string& required) {
  FileDialogOptions save;
  save.Title = doing + " Korvane Project (prefix must be \"" + required + "\")";
  save.Filter = kProjectFilter;
  save.DefaultExt = "kvr";
  save.InitialDir = ws.StartFolder();
  save.FileName = required;
  std::optional<std::string> chosen = dialogs.SaveFile(save);
  // Remembered as soon as a file is chosen, even if the caller then refuses the name.
  if (chosen) ws.RememberFolderOf(*chosen);
  return chosen;
}

std::string CurrentProjectText(const Workspace& ws) {
  return ProjectIni(ws.Tree, ws.CurrentModel, ws.Options, ws.ProjectEncoding, ws.ProjectFile)
      .ToText();
}

// The file name is kept beside the text, so a text saved under another name does not count as this
// project's.
void RecordSavedText(Workspace& ws) {
  ws.Saved = Workspace::SavedText{ws.ProjectFile, CurrentProjectText(ws)};
}

// Writes the project under ws.ProjectFile, with the texture question first.
bool WriteProject(Workspace& ws, Dialogs& dialogs) {
  ProjectContext context = Context(ws, dialogs);
  // On false nothing is recorded, so the project still counts as unsaved.
  if (!WriteProjectFile(context, ws.ProjectFile)) return false;
  RecordProjectOnDisk(ws);
  RecordSavedText(ws);
  // A texture whose edits stayed in memory keeps the project asking until they are saved or
  // given up.
  ws.ProjectModified = false;
  // The flag is cleared first because ProjectNeedsSaving returns true at once when it is set; now
  // only the textures' own Modified flags decide.
  ws.ProjectModified = ProjectNeedsSaving(ws);
  // Taken out before it is added, so that the file is not listed twice.
  ws.Recent.Remove(ws.ProjectFile);
  ws.Recent.Add(ws.ProjectFile);
  return true;
}

}  // namespace

bool ProjectNeedsSaving(const Workspace& ws) {
  if (ws.ProjectFile.empty()) return false;
  if (ws.ProjectModified) return true;
  bool edited = false;
  ws.Tree.ForEach([&](TreeNode& node) { edited |= node.Texture() && node.Texture()->Modified; });
  return edited;
}

bool ProjectDiffersFromDisk(const Workspace& ws) {
  return !ws.Saved || ws.Saved->File != ws.ProjectFile || ws.Saved->Text != CurrentProjectText(ws);
}

bool ConfirmCloseProject(Workspace& ws, Dialogs& dialogs) {
  if (!ProjectNeedsSaving(ws)) return true;
  switch (AskSaveProject(dialogs)) {
    // The caller may go on, and the unsaved changes are lost when it replaces the project.
    case MsgResult::No:
      return true;
    case MsgResult::Yes:
      break;
    // Cancel, and any answer other than Yes or No, keeps the project open.
    default:
      return false;
  }
  try {
    // The question was just answered, so SaveProject is told not to ask it again. No hooks are
    // passed, so a Save As reached from here updates no window caption.
    return SaveProject(ws, dialogs, false);
  } catch (const std::exception& e) {
    // Reported here and turned into false, so a caller about to close the project keeps it instead
    // of losing what was not written.
    dialogs.MessageBox(e.what(), "ERROR", MsgIcon::Error);
    return false;
  }
}

bool NewProject(Workspace& ws, Dialogs& dialogs, const ProjectHooks& hooks) {
  if (!ConfirmCloseProject(ws, dialogs)) return false;
  if (!hooks.SelectModel) return false;
  auto chosen = hooks.SelectModel(ws.Catalogue);
  // The index comes from the hook, so it is checked before it is used.
  if (!chosen || *chosen >= ws.Catalogue.Entries.size()) return false;
  TModelo& entry = *ws.Catalogue.Entries[*chosen];
  // A model with the prefix "Abc" asks for file names that start with "AbcSkins".
  const std::string required = entry.Prefix + "Skins";

  auto file = AskProjectFile(ws, dialogs, "Creating", required);
  if (!file) return false;

  const std::string lowerRequired = LowerCase(required);
  const std::string name = files::ExtractFileName(*file);
  // Tested before the prefix, as the bare prefix would pass that test. Case is ignored: with
  // "AbcSkins" required, "abcskins.kvr" stops here, "abcskinsOne.kvr" goes on and "MyAbcSkins.kvr"
  // fails the next test.
  if (LowerCase(BaseName(*file)) == lowerRequired) {
    dialogs.MessageBox("Filename needs something more after the prefix. Will not create.",
                       "Creating", MsgIcon::Error);
    return false;
  }
  if (LowerCase(name.substr(0, std::min(name.size(), lowerRequired.size()))) != lowerRequired) {
    dialogs.MessageBox("Filename prefix is incorrect. Will not create.", "Creating",
                       MsgIcon::Error);
    return false;
  }
  // The file's base name becomes the package name inside the game's files.
  if (auto problem = PackageNameProblem(BaseName(*file))) {
    dialogs.MessageBox(*problem + " Will not create.", "Creating", MsgIcon::Error);
    return false;
  }
  if (!MayTakeName(ws, dialogs, *file, "Creating")) return false;

  // The point of no return: every refusal is above, and from here on the old project is gone.
  EmptyTree(ws);
  ws.CurrentModel.Assign(entry);
  ws.ProjectFile = *file;
  ApplyLockChoice(ws, LockChoice::Take, *file);
  // Not written yet: whatever lies under that name is replaced by the first save, as the
  // save dialog said.
  ws.ProjectOnDisk.reset();
  // Without a saved text, ProjectDiffersFromDisk is true until the first save.
  ws.Saved.reset();
  ws.ProjectEncoding = TextEncoding::Ansi;
  // A new project that nobody has touched can be closed again without a question.
  ws.ProjectModified = false;
  ws.PreviewMeshLoaded = false;
  if (hooks.UpdateCaption) hooks.UpdateCaption(true);
  ResetOptions(ws.Options);
  if (hooks.ShowOptions) hooks.ShowOptions();
  ws.ProjectCommandsEnabled = true;
  ws.Tree.AddProject(BaseName(*file) + " (" + ws.CurrentModel.Prefix + ")");
  if (hooks.TreeRebuilt) hooks.TreeRebuilt();
  if (hooks.InitializePreview) hooks.InitializePreview();
  return true;
}

bool SaveProject(Workspace& ws, Dialogs& dialogs, bool asking, const ProjectHooks& hooks) {
  if (ws.ProjectFile.empty()) return false;
  if (asking && AskSaveProject(dialogs) != MsgResult::Yes) return false;
  // Tested before the disk check, since a read-only project is not written under its own name
  // whatever the disk holds.
  if (ws.ReadOnly()) {
    if (dialogs.MessageBox("The project \"" + ws.ProjectFile +
                               "\" is open read-only: another window holds it, and Save does "
                               "not write over it.\r\nSave it under another name with Save As?",
                           "Save Project", MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
      return false;
    return SaveProjectAs(ws, dialogs, hooks);
  }
  switch (CheckDiskBeforeSave(ws, dialogs)) {
    case OverwriteChoice::Write:
      break;
    case OverwriteChoice::SaveAs:
      return SaveProjectAs(ws, dialogs, hooks);
    case OverwriteChoice::Cancel:
      return false;
  }
  return WriteProject(ws, dialogs);
}

bool SaveProjectAs(Workspace& ws, Dialogs& dialogs, const ProjectHooks& hooks) {
  // Like SaveProject, does nothing when no project is open.
  if (ws.ProjectFile.empty()) return false;
  const std::string required = ws.CurrentModel.Prefix + "Skins";
  auto file = AskProjectFile(ws, dialogs, "Saving", required);
  if (!file) return false;
  if (auto problem = PackageNameProblem(BaseName(*file))) {
    dialogs.MessageBox(*problem + " Will not save.", "Saving", MsgIcon::Error);
    return false;
  }
  if (!MayTakeName(ws, dialogs, *file, "Saving")) return false;
  // Kept to undo the rename if the write fails or is cancelled.
  const std::string oldFile = ws.ProjectFile;
  const std::string oldCaption = ws.Tree.Project() ? ws.Tree.Project()->Caption() : std::string();
  auto rename = [&](const std::string& to, const std::string& caption) {
    ws.ProjectFile = to;
    if (hooks.UpdateCaption) hooks.UpdateCaption(false);
    if (ws.Tree.Project()) ws.Tree.SetCaption(ws.Tree.Project(), caption);
  };
  // Renamed before the write because WriteProject takes its target, and the name in the saved
  // text, from ws.ProjectFile.
  rename(*file, BaseName(*file));
  bool saved = false;
  try {
    saved = WriteProject(ws, dialogs);
  } catch (...) {
    // Both ways of failing, an exception and a plain false, put the old name and caption back; the
    // exception then goes on to the caller.
    rename(oldFile, oldCaption);
    throw;
  }
  if (!saved) {
    rename(oldFile, oldCaption);
    return false;
  }
  // The lock moves to the new file; a project open read-only is the user's own from now on.
  ApplyLockChoice(ws, LockChoice::Take, *file);
  // Called a second time because the rename above ran before the lock moved.
  if (hooks.UpdateCaption) hooks.UpdateCaption(false);
  return true;
}

bool LoadProject(Workspace& ws, Dialogs& dialogs, const ProjectHooks& hooks,
                 const std::string& requested) {
  if (!ConfirmCloseProject(ws, dialogs)) return false;
  std::string file = requested;
  if (file.empty()) {
    FileDialogOptions open;
    open.Title = "Opening Korvane Project";
    open.Filter = kProjectFilter;
    open.DefaultExt = "kvr";
    open.InitialDir = ws.StartFolder();
    auto chosen = dialogs.OpenFile(open);
    if (!chosen) return false;
    ws.RememberFolderOf(*chosen);
    file = *chosen;
  }
  if (!files::FileExists(file)) {
    dialogs.MessageBox("The project file \"" + file + "\" does not exist.", "ERROR",
                       MsgIcon::Error);
    return false;
  }

  // Read and checked before anything changes: a file that is not a project leaves the open
  // one alone.
  IniFile ini;
  std::vector<std::string> damage;
  TextEncoding encoding = TextEncoding::Ansi;
  FileSnapshot onDisk;
  {
    // Taken before the bytes are read: taken after them, a write in between would pair a new stamp
    // with the old content.
    const int64_t stamp = SnapshotStamp(file);
    const std::string bytes = files::ReadFileText(file, kMaxProjectBytes);
    onDisk = SnapshotOfBytes(file, stamp, bytes);
    const std::optional<ProjectText> text = ReadProjectText(bytes);
    // The parse is skipped when there is no text. A file counts as a project only if it names a
    // model, since any ini file would parse.
    if (!text || !(ini = IniFile::Parse(text->Text)).ValueExists("General", "Model")) {
      dialogs.MessageBox(NotAProjectMessage(file), "ERROR", MsgIcon::Error);
      return false;
    }
    encoding = text->Encoding;
    damage = text->Damage;
  }
  // Asked while the old project is still whole, so Cancel costs nothing; the choice is applied
  // only once the tree has been emptied.
  const LockChoice lockChoice = AskAboutLock(ws, dialogs, file);
  if (lockChoice == LockChoice::Cancel) return false;
  // A compile of this project killed between its renames is completed before anything reads
  // its package.
  FinishInterruptedCompile(file);
  // The window takes no input until the project is in place: nothing may start or edit
  // while the tree is half read.
  std::optional<BusyLock> locked(std::in_place, ws);
  std::optional<LongWork> work(std::in_place, dialogs,
                               "Loading project " + files::ExtractFileName(file) + "...",
                               TextureSectionCount(ini));
  const std::string fallback =
      ws.Catalogue.Entries.empty() ? std::string() : ws.Catalogue.Entries.front()->Prefix;
  const std::string prefix = ini.ReadString("General", "Model", fallback);
  TModelo* entry = ws.Catalogue.FindByPrefixIgnoringCase(prefix);
  // The last way out that leaves the open project as it was. Progress and lock are released first,
  // so the message does not come up over a locked window.
  if (!entry) {
    work.reset();
    locked.reset();
    dialogs.MessageBox(
        ws.Catalogue.Entries.empty()
            ? std::string(
                  "The model data of the project is not installed! (No model is installed.)")
            : std::string("The model data of the project is not installed!"),
        "ERROR", MsgIcon::Error);
    return false;
  }

  // Once the tree is emptied there is no old project to go back to. An error is therefore kept
  // here while the rest brings the workspace into a usable state, and is thrown at the very end.
  std::string failure;
  ProjectReadNotes notes;
  notes.Skipped = std::move(damage);
  try {
    EmptyTree(ws);
    ws.CurrentModel.Assign(*entry);
    ReadProjectOptions(ini, ws.Options);
    // A model with masked parts overrides the mode in the file, so this has to come after the
    // options are read and before they are shown.
    if (ws.CurrentModel.HasMasked) ws.Options.ReducePalettes = PaletteMode::OnePerTexture;
    if (hooks.ShowOptions) hooks.ShowOptions();
    ws.ProjectFile = file;
    ApplyLockChoice(ws, lockChoice, file);
    ws.ProjectOnDisk = onDisk;
    // Saved back as the user's editor wrote it.
    ws.ProjectEncoding = encoding;
    ws.Tree.AddProject(BaseName(file) + " (" + ws.CurrentModel.Prefix + ")");
    ProjectContext context = Context(ws, dialogs);
    context.ProjectFolder = files::ExtractFilePath(file);
    // A plain pointer, so work must not be reset until the textures are read.
    context.Work = &*work;
    context.PicturesOnDemand = hooks.PicturesOnDemand;
    ReadProjectTextures(context, ini, notes);
    ws.Tree.ForEach([](TreeNode& n) { n.Expanded = true; });
    ws.Tree.SelectOnly(ws.Tree.Project());
    if (hooks.TreeRebuilt) hooks.TreeRebuilt();
    if (hooks.UpdateCaption) hooks.UpdateCaption(false);
  } catch (const std::exception& e) {
    failure = e.what();
  }

  dialogs.CloseProgress();
  try {
    // Run even after a failed read, for the textures that did get in. An error here does not
    // replace an earlier one, which is nearer the cause.
    if (hooks.GeneratePalettes) hooks.GeneratePalettes();
  } catch (const std::exception& e) {
    if (failure.empty()) failure = e.what();
  }
  // What was skipped would be gone after a save: the user decides.
  ws.ProjectModified = !notes.Skipped.empty();
  // After skipped parts or an error the tree does not match the file, so no text is recorded.
  // Otherwise it is built from the loaded project and not taken from the file's bytes, so a mere
  // difference in layout does not count as a change.
  if (ws.ProjectModified || !failure.empty())
    ws.Saved.reset();
  else
    RecordSavedText(ws);
  ws.PreviewMeshLoaded = false;
  ws.ProjectCommandsEnabled = true;
  work.reset();
  if (hooks.InitializePreview) hooks.InitializePreview();
  // Released before the warnings below and before the throw.
  locked.reset();
  ws.Recent.Remove(file);
  ws.Recent.Add(file);
  auto list = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\r\n" + line;
    return text;
  };
  if (!notes.Skipped.empty())
    dialogs.MessageBox("Parts of the project file \"" + file +
                           "\" could not be read and were skipped:" + list(notes.Skipped) +
                           "\r\nSaving the project leaves them out.",
                       "WARNING", MsgIcon::Warning);
  if (!notes.UnreadableTextures.empty())
    dialogs.MessageBox(
        "These texture files cannot be read; their textures stay in the project and come back when "
        "the files are mended:" +
            list(notes.UnreadableTextures),
        "WARNING", MsgIcon::Warning);
  // Thrown after the warnings so that they are still shown. The project stays open with whatever
  // was read.
  if (!failure.empty()) throw std::runtime_error(failure);
  return true;
}

}  // namespace korvane
