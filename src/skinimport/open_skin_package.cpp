/*
 * Leads the user from a skin package or archive to a new project. Both entry points ask about
 * closing the current project first and then share OpenFrom, which finds the INT file, reads the
 * package, ranks the models, and asks for a model and a folder. The import comes after the last
 * question, so a cancel returns false before it has started. A SkinImportError from any step
 * inside the try block becomes an error message and the same false.
 */
#include "skinimport/open_skin_package.h"

#include "models/catalogue.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "project/workspace.h"
#include "skinimport/archived_skin_package.h"
#include "skinimport/skin_archive.h"

namespace korvane {

namespace {

std::optional<std::string> AskPackage(const Workspace& ws, Dialogs& dialogs) {
  FileDialogOptions open;
  open.Title = "Open Skin Package";
  open.Filter = kSkinPackageFilter;
  open.DefaultExt = "utx";
  // The dialog starts in the game's Textures folder if that can be resolved, else in the
  // workspace's start folder.
  auto textures =
      ws.GameFolder.empty() ? std::nullopt : files::ResolveInFolder(ws.GameFolder, "Textures");
  open.InitialDir = textures ? *textures : ws.StartFolder();
  return dialogs.OpenFile(open);
}

std::optional<std::string> AskIntFile(const std::string& utx, const std::string& name,
                                      Dialogs& dialogs) {
  FileDialogOptions open;
  open.Title = "Select the INT file of " + name + " (none was found beside the package)";
  open.Filter = kIntFileFilter;
  open.DefaultExt = "int";
  open.InitialDir = files::ExcludeTrailingSeparator(files::ExtractFilePath(utx));
  return dialogs.OpenFile(open);
}

// Expects a ranking that is not empty, because it reads the front entry; OpenFrom checks this
// first. Without a ChooseModel hook, a tie at the top gives nothing, which the caller treats like
// a cancel.
std::optional<size_t> PickModel(const Workspace& ws, const std::vector<ModelScore>& ranking,
                                const SkinPackageHooks& hooks) {
  if (hooks.ChooseModel) return hooks.ChooseModel(ws.Catalogue, ranking);
  if (TiedAtTop(ranking) > 1) return std::nullopt;
  return ranking.front().Entry;
}

std::string OpeningMessage(const std::string& utx) {
  return "Opening skin package " + files::ExtractFileName(utx) + "...";
}

// For an archive intFile is ignored, as the INT file is looked for inside it.
SkinPackage ReadShowingBusy(const SkinPackageSource& source, const std::string& intFile,
                            Dialogs& dialogs) {
  LongWork work(dialogs, OpeningMessage(source.File));
  return work.Aside([&] {
    return IsSkinArchiveName(source.File) ? ReadArchivedSkinPackage(source.File, source.Member)
                                          : ReadSkinPackage(source.File, intFile);
  });
}

// After the close question: the INT file, the model, the folder, the new project.
bool OpenFrom(Workspace& ws, Dialogs& dialogs, const SkinPackageHooks& hooks,
              const SkinPackageSource& source) {
  const std::string& utx = source.File;
  const std::string name = files::ChangeFileExt(files::ExtractFileName(utx), "");
  // Stays empty for an archive; for a package file it is filled below, from the search or from the
  // user's answer.
  std::string intFile;
  if (!IsSkinArchiveName(utx)) {
    intFile = FindIntFile(utx, ws.GameFolder);
    if (intFile.empty()) {
      auto asked = AskIntFile(utx, name, dialogs);
      if (!asked) return false;
      intFile = *asked;
    }
  }
  try {
    const SkinPackage package = ReadShowingBusy(source, intFile, dialogs);
    const std::vector<ModelScore> ranking = RankModels(ws.Catalogue, package);
    if (ranking.empty())
      throw SkinImportError("No installed model names its textures as the package \"" +
                            package.Name + "\" names them.");
    auto chosen = PickModel(ws, ranking, hooks);
    // The position may come from a hook, so it is checked here before it indexes Entries below.
    // One out of range ends the opening without a message, as a cancel does.
    if (!chosen || *chosen >= ws.Catalogue.Entries.size()) return false;

    FolderDialogOptions where;
    where.Title = "Folder for the pictures of " + package.Name;
    where.InitialDir = files::ExcludeTrailingSeparator(files::ExtractFilePath(utx));
    where.Prompt = "The pictures and the project go into a new folder \"" + package.Name +
                   "\" inside the folder you choose.";
    auto parent = dialogs.ChooseFolder(where);
    if (!parent) return false;

    // Declared outside the block so that the report can be shown after the lock and the busy
    // display have ended; inside it, the message box would open while the workspace is still
    // locked.
    SkinImportResult result;
    {
      // As a load: the window takes no input until the project is in place.
      BusyLock locked(ws);
      LongWork work(dialogs, OpeningMessage(utx), static_cast<int>(package.Textures.size()));
      result = ImportSkinPackage(ws, package, *ws.Catalogue.Entries[*chosen],
                                 files::JoinPath(*parent, package.Name), hooks.Project, &work);
    }
    // The report is a warning only: the project is already in place, so the result is still true.
    const std::string report = SkinImportReport(result);
    if (!report.empty()) dialogs.MessageBox(report, "WARNING", MsgIcon::Warning);
    return true;
  } catch (const SkinImportError& e) {
    // Only SkinImportError is turned into a message here; other exceptions go on to the caller.
    dialogs.MessageBox(e.what(), "ERROR", MsgIcon::Error);
    return false;
  }
}

}  // namespace

bool OpenSkinPackage(Workspace& ws, Dialogs& dialogs, const SkinPackageHooks& hooks) {
  // Asked before the file dialog, so a user who keeps the current project is not made to pick a
  // file first.
  if (!ConfirmCloseProject(ws, dialogs)) return false;
  auto utx = AskPackage(ws, dialogs);
  if (!utx) return false;
  // The empty Member means that an archive picked here must hold exactly one skin package; with
  // several, the error message lists their names.
  return OpenFrom(ws, dialogs, hooks, {*utx, {}});
}

bool OpenSkinPackageFrom(Workspace& ws, Dialogs& dialogs, const SkinPackageHooks& hooks,
                         const SkinPackageSource& source) {
  if (!ConfirmCloseProject(ws, dialogs)) return false;
  return OpenFrom(ws, dialogs, hooks, source);
}

}  // namespace korvane
