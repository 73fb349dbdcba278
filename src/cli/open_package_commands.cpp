// korvane-cli open-package: a compiled skin (.utx and its .int) turned into a project.
#include <cstdio>
#include <filesystem>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/archived_skin_package.h"
#include "skinimport/skin_archive.h"
#include "skinimport/skin_package_import.h"

namespace korvane::cli {

namespace {

// Picks the model the skin is imported for. A given prefix decides alone and skips the ranking;
// without one, a single model must stand at the top. The result refers to an entry of
// ws.Catalogue, so rebuild the catalogue before this call and not while the reference is in use.
TModelo& ChooseModel(Workspace& ws, const SkinPackage& package, const std::string& prefix) {
  if (!prefix.empty()) {
    TModelo* chosen = ws.Catalogue.FindByPrefixIgnoringCase(prefix);
    if (!chosen) throw SkinImportError("No installed model has the prefix \"" + prefix + "\".");
    return *chosen;
  }
  const std::vector<ModelScore> ranking = RankModels(ws.Catalogue, package);
  if (ranking.empty())
    throw SkinImportError("No installed model names its textures as the package \"" + package.Name +
                          "\" names them.");
  // The tied models are the first ones of the ranking: with 2 tied, ranking[0] and ranking[1] are
  // named in the message. Guessing between them is refused, because the choice decides which model
  // the project is built for.
  const size_t tied = TiedAtTop(ranking);
  if (tied > 1) {
    std::string names;
    for (size_t i = 0; i < tied; ++i)
      names += (i ? ", " : "") + ws.Catalogue.Entries[ranking[i].Entry]->Prefix;
    throw SkinImportError("These models explain the package equally well: " + names +
                          ". Choose one with --model PREFIX.");
  }
  // Entry is the model's index in Catalogue.Entries, not its place in the ranking.
  return *ws.Catalogue.Entries[ranking.front().Entry];
}

}  // namespace

// Mistakes in the arguments are thrown as UsageError before the try block, so they reach the
// caller; what fails during the import is printed here and becomes kExitFailure.
int RunOpenPackage(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  const std::string home = TakeHomeOption(args);
  std::string utx, intFile, prefix, out, member;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop's own ++i then steps past it: for "-o DIR" at 0 and 1
    // it returns args[1] and the loop goes on at 2. The value is taken as it stands, even when it
    // begins with a dash.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--int")
      intFile = value();
    else if (a == "--model")
      prefix = value();
    else if (a == "-o")
      out = value();
    else if (a == "--package")
      member = value();
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option \"" + a + "\" for open-package");
    else if (utx.empty())
      utx = a;
    else
      throw UsageError("open-package takes one package file");
  }
  if (utx.empty())
    throw UsageError("open-package needs a package file (.utx) or an archive (.zip, .umod)");
  if (out.empty()) throw UsageError("open-package needs the folder for the project: -o DIR");
  const bool archive = IsSkinArchiveName(utx);
  if (archive && !intFile.empty())
    throw UsageError("--int is for a package file; an archive brings its own");
  if (!archive && !member.empty()) throw UsageError("--package is for an archive (.zip, .umod)");

  ConsoleDialogs dialogs;
  try {
    Workspace ws(CliProgramFolder(home));
    ws.ReadConfiguration();
    // Has to come before the search for the INT file and the error text below, since both use
    // ws.GameFolder.
    ws.ResolveGameFolder(WineRegistry());
    if (!archive && intFile.empty()) intFile = FindIntFile(utx, ws.GameFolder);
    if (!archive && intFile.empty())
      throw SkinImportError(
          "No INT file was found beside \"" + utx + "\"" +
          (!files::DirectoryExists(ws.GameFolder)
               ? std::string()
               : " or in the System folder of the game in \"" + ws.GameFolder + "\"") +
          ". Give it with --int FILE.");
    SkinPackage package =
        archive ? ReadArchivedSkinPackage(utx, member) : ReadSkinPackage(utx, intFile);
    // ChooseModel looks only at the catalogue, so it must be filled first. Reading the package
    // earlier lets an unreadable one fail before any model is loaded.
    ws.RebuildCatalogue();
    TModelo& model = ChooseModel(ws, package, prefix);
    SkinImportResult result = ImportSkinPackage(ws, package, model, out, ProjectHooks{});
    try {
      // The import has already written its folder, so a failed save removes that folder again
      // rather than leave a project without its file. The error_code form of remove_all keeps a
      // failed removal from replacing the first exception, which is rethrown to the outer handler.
      SaveProject(ws, dialogs, false);
    } catch (...) {
      std::error_code ec;
      std::filesystem::remove_all(result.Folder, ec);
      throw;
    }
    // Names come from the package: escaped as the package commands escape them, so no
    // control character reaches the terminal or splits a line of the list.
    const std::string report = SkinImportReport(result);
    if (!report.empty()) std::fprintf(stderr, "%s\n", PrintableMessage(report).c_str());
    // The path of the project is the only text on standard output, so a script can take it as it
    // is; the report goes to standard error.
    std::printf("%s\n", result.ProjectFile.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli: %s\n", PrintableMessage(e.what()).c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace korvane::cli
