/*
 * Keeps the settings and project state that the window's commands work on, and derives the
 * caption, the dialogs' start folder and the game folder from them. ReadConfiguration has to run
 * before ResolveGameFolder, which starts from the configured folder and replaces it with the
 * result. The busy count is shared by direct callers, BusyLock scopes and the texture refresher.
 */
#include "project/workspace.h"

#include <utility>

#include "platform/files.h"
#include "platform/registry.h"
#include "project/game_folders.h"
#include "util/strings.h"

namespace korvane {

std::string Workspace::StartFolder() const {
  if (!ProjectFile.empty())
    return files::ExcludeTrailingSeparator(files::ExtractFilePath(ProjectFile));
  return DialogFolder;
}

void Workspace::RememberFolderOf(const std::string& file) {
  const std::string folder = files::ExcludeTrailingSeparator(files::ExtractFilePath(file));
  // A bare file name has no folder part, and the folder remembered before then stays.
  if (!folder.empty()) DialogFolder = folder;
}

Workspace::Workspace(std::string programFolder, bool updateExtensions)
    : UpdateExtensions(updateExtensions), programFolder_(std::move(programFolder)) {
  DialogFolder = programFolder_;
  // The closure captures this, which stays valid because a Workspace can be neither copied nor
  // moved.
  Refresher.HoldWindow = [this](bool hold) { hold ? EnterBusy() : LeaveBusy(); };
}

void Workspace::ReadConfiguration() {
  AppConfig config = ReadAppConfig(programFolder_);
  LoadAnimations = config.LoadAnimations;
  GameFolder = config.UnrealTournamentDirectory;
  Recent = std::move(config.Recent);
  UmodRequirement = config.UmodRequirement;
}

void Workspace::SetLoadAnimations(bool value) {
  LoadAnimations = value;
  WriteLoadAnimations(programFolder_, value);
}

void Workspace::ResolveGameFolder(const WineRegistry& registry) {
  const bool prefixExists = !registry.Prefix().empty() && files::DirectoryExists(registry.Prefix());
  // Must be read before the next line overwrites GameFolder; afterwards a configured folder could
  // not be told from a detected one.
  const bool configured = !GameFolder.empty();
  GameFolder = FindGameFolder(GameFolder, registry, prefixExists);
  // Nothing chosen and nothing registered under Wine: where Linux players have the game.
  if (!configured && !GameFolderProblem(GameFolder).empty()) {
    GameSearchPlaces places = GameSearchPlacesFromEnvironment();
    places.WinePrefix = registry.Prefix();
    // When the search finds nothing, GameFolder keeps what FindGameFolder returned.
    if (const auto found = FindGameFolders(places); !found.empty())
      GameFolder = found.front().Folder;
  }
}

void Workspace::RebuildCatalogue() {
  korvane::RebuildCatalogue(Catalogue, CurrentModel, programFolder_, UpdateExtensions);
}

std::string Workspace::CatalogueNotes() const {
  std::string text;
  for (const std::string& note : Catalogue.Notes) {
    if (!text.empty()) text += '\n';
    text += note;
  }
  return text;
}

std::string Workspace::Caption(bool folderIgnoringCase) const {
  if (ProjectFile.empty()) return kProgramCaption;
  return std::string(kProgramCaption) + " - (" + CurrentModel.Name + ") " +
         CaptionFile(folderIgnoringCase);
}

std::string Workspace::CaptionFile(bool folderIgnoringCase) const {
  const std::string projectFolder =
      files::ExcludeTrailingSeparator(files::ExtractFilePath(ProjectFile));
  const std::string programFolder = files::ExcludeTrailingSeparator(programFolder_);
  // Only the folders are compared, so a project in a subfolder of the program folder is shown with
  // its full path.
  const bool inProgramFolder =
      folderIgnoringCase ? SameText(projectFolder, programFolder) : projectFolder == programFolder;
  return inProgramFolder ? files::ExtractFileName(ProjectFile) : ProjectFile;
}

void Workspace::EnterBusy() {
  // Nested calls tell true again at each level, while LeaveBusy tells false only at the end: from
  // 2 to 1 it stays silent, from 1 to 0 it releases the window.
  if (++BusyCount > 0 && OnBusyChanged) OnBusyChanged(true);
}

void Workspace::LeaveBusy() {
  if (--BusyCount <= 0 && OnBusyChanged) OnBusyChanged(false);
}

}  // namespace korvane
