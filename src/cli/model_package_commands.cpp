// korvane-cli model-compile for game packages: FILE is an INT file (its player classes) or a
// compiled package (its meshes). Without --model the models are listed; with it the model is
// compiled into the program folder's CustomModels/.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "modelcompiler/package_import.h"
#include "modelcompiler/package_import_generate.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/registry.h"
#include "preview/preview_mesh.h"
#include "project/workspace.h"
#include "unrealpackage/ut_class_factory.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

// The command line is read as UTF-8, while game files hold one byte per character: "é" becomes the
// single byte 0xE9, and a Japanese character ends in the usage error. The option's name is passed
// in just for that message.
std::string Cp1252Argument(const std::string& option, const std::string& value) {
  std::optional<std::string> text = Utf8ToCp1252(value);
  if (!text)
    throw UsageError(option + " \"" + value +
                     "\" holds characters that game files cannot store (code page 1252)");
  return *text;
}

struct Options {
  std::string File;
  // Unset means that the models are listed. The name is kept as typed; FindModel converts it.
  std::optional<std::string> Model;
  // Already in code page 1252, unlike Model.
  std::optional<std::string> Description;
  bool Mirror = false;
  bool Compress = true;
  // Stays unset when neither --yes nor --no is given, and questions are then declined.
  std::optional<bool> Answer;
  std::string Home;
};

// Takes the arguments by value because the home option is taken out of them before the loop, which
// would refuse it as unknown.
Options ParseOptions(std::vector<std::string> args) {
  Options o;
  o.Home = TakeHomeOption(args);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Accepts "--model X" and "--model=X", moving i past the value in the first form. nullopt
    // means that the argument is a different option, so the chain below tries the next name.
    // "--model=" gives an empty but present value, so it asks for a model with an empty name and
    // does not list the models.
    auto value = [&](const std::string& name) -> std::optional<std::string> {
      if (a == name) {
        if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
        return args[++i];
      }
      if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
      return std::nullopt;
    };
    if (auto v = value("--model")) {
      o.Model = *v;
    } else if (auto d = value("--description")) {
      o.Description = Cp1252Argument("--description", *d);
    } else if (a == "--mirror") {
      o.Mirror = true;
    } else if (a == "--no-compress") {
      o.Compress = false;
    } else if (a == "--yes") {
      o.Answer = true;
    } else if (a == "--no") {
      o.Answer = false;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("model-compile: unknown option \"" + a + "\"");
    } else if (o.File.empty()) {
      o.File = a;
    } else {
      throw UsageError("model-compile takes one FILE");
    }
  }
  if (o.File.empty()) throw UsageError("model-compile needs a FILE");
  return o;
}

// The entry whose caption, or else whose mesh object name, is the name given (ignoring case).
int FindModel(const PackageModelImport& import, const std::string& name) {
  // A name that code page 1252 cannot hold matches no model, so it counts as not found and not as
  // a usage error.
  const std::optional<std::string> wanted = Utf8ToCp1252(name);
  if (!wanted) return -1;
  const auto& models = import.Page.Models;
  // Two full passes, so a caption anywhere in the list beats an object name nearer the start. If
  // entry 0 has the object name "Foo" and entry 1 the caption "Foo", asking for "foo" gives 1.
  for (size_t i = 0; i < models.size(); ++i)
    if (SameText(models[i].Caption, *wanted)) return static_cast<int>(i);
  for (size_t i = 0; i < models.size(); ++i)
    if (SameText(import.Package.GetObjectName(models[i].Item.MeshRef), *wanted))
      return static_cast<int>(i);
  return -1;
}

}  // namespace

// Reads the package's model list first and then either prints it or goes on to select, adjust and
// compile one model. The dialogs object is shared by the import and the extension writer, so an
// error box from either one makes the command fail at the end.
int RunModelCompilePackage(const std::vector<std::string>& args) {
  const Options options = ParseOptions(args);
  RegisterReaderClasses();
  ConsoleDialogs dialogs;
  dialogs.Answer = options.Answer;
  PackageModelImport import(dialogs);
  const std::string folder = CliProgramFolder(options.Home);
  // As in the window: imported meshes are also looked for where the game keeps its packages,
  // and the closing message says when the preview would not find the mesh package.
  Workspace ws(folder);
  // The configuration is read before the game folder is resolved, and the mesh folder below is
  // worked out from that game folder.
  const WineRegistry registry;
  ws.ReadConfiguration();
  ws.ResolveGameFolder(registry);
  const std::string meshFolder =
      MeshPackageFolder(kModelGameUnrealTournament, ws.GameFolder, registry, folder);
  import.MeshPackageFolders = {meshFolder};
  import.FinishedNote = [&](const PackageModelOutput& out) {
    return MeshPackageReachNote(meshFolder, folder, out.MeshPackage, out.SourceFolder);
};
import.Page.UseIntFiles = EndsWithText(options.File, ".int");
// The chosen model is read below; another's problem must not show.
import.ListOnly = true;
if (!import.ListPackageModels(options.File)) return kExitFailure;

// One line per model: the caption, a tab and the mesh's object path. The caption is what --model
// matches first. The list is printed even if an error was shown, but the exit code then reports
// failure.
if (!options.Model) {
  for (const auto& m : import.Page.Models)
    std::printf("%s\t%s\n", Cp1252ToUtf8(m.Caption).c_str(),
                Cp1252ToUtf8(import.Package.GetObjectPath(m.Item.MeshRef)).c_str());
  return dialogs.Errors > 0 ? kExitFailure : kExitOk;
}
const int index = FindModel(import, *options.Model);
// The message names every caption, so the user can correct the name without listing the models
// again.
if (index < 0) {
  std::string known;
  for (const auto& m : import.Page.Models)
    known += (known.empty() ? "" : ", ") + Cp1252ToUtf8(m.Caption);
  std::fprintf(stderr, "korvane-cli: %s has no model \"%s\" (models: %s)\n", options.File.c_str(),
               options.Model->c_str(), known.c_str());
  return kExitFailure;
}
// Comes before the options are applied, so that they change the page of the chosen model.
if (!import.SelectModel(index)) return kExitFailure;
import.Page.MirrorX = options.Mirror;
import.Page.UseCompression = options.Compress;
// Without --description the page keeps the text it has at this point.
if (options.Description) import.Page.Description = *options.Description;

GenerationResult result;
std::vector<std::string> notes;
bool listed = false;
// Handed to CompilePackageModel as a callback. It reads the catalogue afresh from the program
// folder and looks for the new model by its mesh name as it stands at the time of the call. The
// catalogue ends with the call, so only a copy of the notes and a yes or no leave it. If the
// callback never runs, listed stays false.
auto rebuild = [&] {
  ModelCatalogue catalogue;
  TModelo current;
  RebuildCatalogue(catalogue, current, folder, false);
  notes = catalogue.Notes;
  listed = catalogue.FindByPrefix(import.State.MeshName) != nullptr;
};
TObjeto3D mesh;
// The extension writer reports through the pointer to result, which is read further down and must
// therefore outlive this call.
const bool compiled = import.CompilePackageModel(
    mesh, PackageModelExtensionWriter(folder, dialogs, {}, &result), rebuild);
// Printed before the result is tested, so that notes also appear when the compile failed.
for (const auto& note : notes) std::fprintf(stderr, "note: %s\n", ConsoleText(note).c_str());
if (!compiled) return kExitFailure;
for (const auto& file : result.Written) std::printf("%s\n", file.c_str());
// Files that were written have been printed by now, but a kept extension file still makes the
// command fail. Without --yes this is what a declined question leads to.
if (!result.ExtensionWritten) {
  std::fprintf(stderr, "korvane-cli: %s was kept as it was (give --yes to replace it)\n",
               result.ExtensionFile.c_str());
  return kExitFailure;
}
if (!listed)
  std::fprintf(stderr, "korvane-cli: the new model is not listed by the catalogue of %s\n",
               folder.c_str());
// Success takes a model the catalogue can find and a run without a single error box; a finished
// compile alone is not enough.
return listed && dialogs.Errors == 0 ? kExitOk : kExitFailure;
}  // namespace korvane::cli

}  // namespace korvane::cli
