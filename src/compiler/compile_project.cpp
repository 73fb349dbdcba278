/*
 * Turns a project into a package and its INT file, and can install the pair or pack it into a UMOD
 * archive. The package is planned and laid out in memory, the files are written under temporary
 * names through StagedFiles, and one commit puts them in place. CompileProject wraps that path in
 * a completeness check, a progress bar and a closing message, while WritePackageFiles runs it
 * without them. Both call FinishInterruptedCompile before building. Every commit is given the
 * journal of the same project file, so the commits must follow one another.
 */
#include "compiler/compile_project.h"

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "compiler/compile_checks.h"
#include "compiler/compile_plan.h"
#include "compiler/umod_sources.h"
#include "compiler/utx_writer.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "platform/random.h"
#include "project/compiled_files.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Only the file name of file is kept. The folder as ResolveInFolder finds it is preferred; the
// plainly joined path serves when it finds none.
std::string InstallTarget(const std::string& gameFolder, const std::string& subfolder,
                          const std::string& file) {
  std::string folder = files::ResolveInFolder(gameFolder, subfolder)
                           .value_or(files::JoinPath(gameFolder, subfolder));
  return files::JoinPath(folder, files::ExtractFileName(file));
}

void Require(const std::optional<std::string>& problem) {
  if (problem) throw std::runtime_error(*problem);
}

// Every other spelling of name in folder (the game may load any of them) goes once the new
// file is in place.
void RemoveOtherSpellings(const std::string& target) {
  const std::string folder = files::ExtractFilePath(target), name = files::ExtractFileName(target);
  // The exact comparison spares the file just put in place, which SameText alone would match as
  // well and so delete.
  for (const std::string& entry : files::ScanFolder(folder))
    if (entry != name && SameText(entry, name)) files::DeleteFile(files::JoinPath(folder, entry));
}

// Both files land in the game's folders under temporary names first; only then are both
// renamed into place, so a failure leaves the earlier pair as it was. Returns where they went.
std::vector<std::string> InstallTargets(const CompileRequest& request) {
  if (request.GameFolder.empty()) return {};
  // Worked out from the project's name, because the callers need the paths before there is a
  // build: a project named Foo gives Foo.utx under Textures and Foo.int under System.
  return {InstallTarget(request.GameFolder, "Textures",
                        files::ChangeFileExt(request.ProjectFile, ".utx")),
          InstallTarget(request.GameFolder, "System",
                        files::ChangeFileExt(request.ProjectFile, ".int"))};
}

std::vector<std::string> Install(const PackageBuild& build, const CompileRequest& request) {
  const std::string& gameFolder = request.GameFolder;
  const std::string utx = InstallTarget(gameFolder, "Textures", build.Files.Utx);
  const std::string intFile = InstallTarget(gameFolder, "System", build.Files.Int);
  // A link to a file elsewhere is replaced by the real file: the game folder must hold what
  // the game loads, and installing must never write over a file outside it.
  auto links = [&](const std::string& path) {
    return files::LinkPointsInside(path, gameFolder) ? files::Links::Follow : files::Links::Replace;
  };
  files::StagedFiles staged;
  // The package is written out again from the build, with the same flags and GUID as the copy
  // beside the project.
  build.StageUtx(staged, utx, links(utx));
  staged.Write(intFile, build.Int, links(intFile));
  staged.Commit(CompileJournalOf(request.ProjectFile));
  // Old spellings go only after the commit, so a failure while staging or renaming has not yet
  // deleted any of them.
  RemoveOtherSpellings(utx);
  RemoveOtherSpellings(intFile);
  return {utx, intFile};
}

// The files beside the project share one folder: it is named once, then the file names, so
// the lines stay short. Paths elsewhere (the game's folders) are given whole.
std::vector<std::string> WrittenFileLines(const CompiledFiles& files, bool umod) {
  // The INT and UMOD files are listed by bare name, so they must lie in the same folder as the
  // UTX.
  const std::string folder = files::ExcludeTrailingSeparator(files::ExtractFilePath(files.Utx));
  std::vector<std::string> lines{"Files written in " + folder + ":",
                                 files::ExtractFileName(files.Utx),
                                 files::ExtractFileName(files.Int)};
  if (umod) lines.push_back(files::ExtractFileName(files.Umod));
  return lines;
}

// Each group of lines follows the message after a blank line.
std::string WithNotes(std::string message, const std::vector<std::string>& notes) {
  // An empty group adds nothing, not even the blank line. Otherwise "Done" with the notes a and b
  // becomes Done, a blank line, a, b.
  if (notes.empty()) return message;
  message += "\r\n";
  for (const std::string& note : notes) message += "\r\n" + note;
  return message;
}
std::string WithNotes(std::string message, std::initializer_list<std::vector<std::string>> groups) {
  for (const std::vector<std::string>& group : groups)
    message = WithNotes(std::move(message), group);
  return message;
}

}  // namespace

UmodRequirementUrls RequirementUrlsOf(const Workspace& ws) {
  UmodRequirementUrls urls;
  urls.ProductUrl = ws.UmodRequirement.ProductUrl;
  urls.VersionUrl = ws.UmodRequirement.VersionUrl;
  urls.DeveloperUrl = ws.UmodRequirement.DeveloperUrl;
  return urls;
}

std::string PackageNameOf(const std::string& projectFile) {
  return files::ChangeFileExt(files::ExtractFileName(projectFile), "");
}

PackageBuild BuildPackageFiles(const CompileRequest& request) {
  return WritePlan(PlanPackage(request), request);
}

CompiledFiles WritePackageFiles(const CompileRequest& request) {
  // Runs before the build, as in CompileProject. No completeness question is asked on this path,
  // and errors reach the caller as exceptions.
  FinishInterruptedCompile(request.ProjectFile, InstallTargets(request));
  PackageBuild build = BuildPackageFiles(request);
  files::StagedFiles staged;
  build.StageUtx(staged, build.Files.Utx);
  staged.Write(build.Files.Int, build.Int);
  staged.Commit(CompileJournalOf(request.ProjectFile));
  return build.Files;
}

CompileOutcome CompileProject(const CompileRequest& request, CompileTarget target) {
  // An unusable name ends the command before any question is asked or any file is staged.
  Require(PackageNameProblem(PackageNameOf(request.ProjectFile)));
  FinishInterruptedCompile(request.ProjectFile, InstallTargets(request));
  // Asked before the window is disabled, so stopping here has nothing to restore.
  if (!CheckProjectComplete(request.Tree, request.UserDialogs)) return CompileOutcome::Stopped;
  Dialogs& dialogs = request.UserDialogs;
  if (request.SetWindowEnabled) request.SetWindowEnabled(false);
  // Enables the window on every way out from here, exceptions included. Being declared before the
  // progress object, it is destroyed after it, so the window comes back only when the work has
  // ended and the closing message has returned.
  struct Restore {
    const CompileRequest& r;
    ~Restore() {
      if (r.SetWindowEnabled) r.SetWindowEnabled(true);
    }
  } restore{request};
  // The bar counts the textures as the walk writes them.
  int textures = 0;
  request.Tree.ForEach([&](TreeNode& node) { textures += node.Level() == 3 && node.Texture(); });
  LongWork work(dialogs, "Compiling project " + files::ExtractFileName(request.ProjectFile) + "...",
                textures);

  PackageBuild build = BuildPackageFiles(request);
  const CompiledFiles& compiled = build.Files;
  files::StagedFiles staged;
  // Both files are staged for every target, but the commit is left to the branches below, because
  // the UMOD branch adds a third file to the same set.
  RunAside(dialogs, [&] {
    build.StageUtx(staged, compiled.Utx);
    staged.Write(compiled.Int, build.Int);
  });
  switch (target) {
    case CompileTarget::Umod: {
      const ProjectOptions& o = request.Options;
      UmodOptions umod;
      umod.ProductName = o.UmodProductName;
      umod.Url = o.UmodUrl;
      umod.Developer = o.UmodDeveloper;
      umod.Version = o.UmodVersion;
      umod.BitmapFile = o.UmodBitmap;
      umod.ReadmeFile = o.UmodReadme;
      umod.ServerSupport = o.ServerSupport;
      umod.Requirement = request.RequirementUrls;
      const std::string base = PackageNameOf(request.ProjectFile);
      const std::string folder = files::ExtractFilePath(request.ProjectFile);
      UmodSource readme, bitmap;
      if (!umod.ReadmeFile.empty())
        readme = ReadUmodReadme(umod.ReadmeFile, folder, request.ChosenFiles);
      if (!umod.BitmapFile.empty())
        bitmap = ReadUmodBitmap(umod.BitmapFile, folder, request.ChosenFiles);
      auto entries = ComputeAside(dialogs, [&] {
        // The package's entry is made with no bytes and pointed at the staged file below, which
        // relies on it being entry 0.
        auto made =
            UmodFileEntries(base, {}, std::vector<uint8_t>(build.Int.begin(), build.Int.end()),
                            umod, &readme.Data, &bitmap.Data);
        // The package goes into the archive from the file just staged, a piece at a time.
        const std::optional<std::string> utx = staged.TemporaryOf(compiled.Utx);
        if (!utx) throw std::logic_error("the package was not staged before its UMOD archive");
        made[0].SourceFile = *utx;
        made[0].SourceSize = static_cast<size_t>(std::filesystem::file_size(*utx));
        staged.Write(compiled.Umod, [&](const files::StagedFiles::Sink& sink) {
          WriteUmodArchive(base, umod, made, sink);
        });
        // The commit must wait until the archive is written, since the archive reads the package
        // under its temporary name and the renaming ends that name. Package, INT and archive then
        // go into place together.
        staged.Commit(CompileJournalOf(request.ProjectFile));
        return made;
      });
      // The archive is given away: every file in it is named, with where it came from.
      std::vector<std::string> lines{"The archive holds:", "System\\Manifest.ini",
                                     "System\\Manifest.int"};
      for (const UmodEntry& e : entries) {
        const UmodSource* source = e.Name == "Help\\" + base + ".bmp" ? &bitmap
                                   : e.Name.rfind("Help\\", 0) == 0   ? &readme
                                                                      : nullptr;
        lines.push_back(source ? e.Name + " (from " + source->Path + ")" : e.Name);
      }
      dialogs.MessageBox(WithNotes("Project compiled and UMOD created!",
                                   {WrittenFileLines(compiled, true), lines, compiled.Notes}),
                         "Compilation", MsgIcon::None);
      return CompileOutcome::Compiled;
    }
    case CompileTarget::Install: {
      // Committed outside the try block: a failure here propagates as a failed compile, whereas a
      // failed Install leaves the compiled pair beside the project and gives NotInstalled.
      RunAside(dialogs, [&] { staged.Commit(CompileJournalOf(request.ProjectFile)); });
      std::string failure;
      std::vector<std::string> installed{"Installed as:"};
      try {
        for (const std::string& path :
             ComputeAside(dialogs, [&] { return Install(build, request); }))
          installed.push_back(path);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      if (!failure.empty()) {
        dialogs.MessageBox(WithNotes("Project compiled, but it could not be installed: " + failure,
                                     {WrittenFileLines(compiled, false), compiled.Notes}),
                           "Compilation", MsgIcon::Warning);
        return CompileOutcome::NotInstalled;
      }
      dialogs.MessageBox(WithNotes("Project compiled and installed under " + request.GameFolder,
                                   {WrittenFileLines(compiled, false), installed, compiled.Notes}),
                         "Compilation", MsgIcon::None);
      return CompileOutcome::Compiled;
    }
    case CompileTarget::Files:
      break;
  }
  // Only the Files target gets here; the other two commit and return in their own branches.
  RunAside(dialogs, [&] { staged.Commit(CompileJournalOf(request.ProjectFile)); });
  dialogs.MessageBox(
      WithNotes("Project compiled!", {WrittenFileLines(compiled, false), compiled.Notes}),
      "Compilation", MsgIcon::Information);
  return CompileOutcome::Compiled;
}

}  // namespace korvane
