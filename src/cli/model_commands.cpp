// korvane-cli model-compile: a model extension from an external model file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "modelcompiler/model_file_import.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

int RunModelCompile(const std::vector<std::string>& args);

namespace {

const char* kModelCompileUsage =
    "usage: korvane-cli model-compile FILE [--model N] [--mirror] [--no-compress] [--overwrite]\n"
    "                                 [--description TEXT] [--home DIR]";

const char* kModelCompileHelp =
    "Usage: korvane-cli model-compile FILE [OPTIONS]\n"
    "\n"
    "Writes a model extension for a model file (Unreal 3D *_d.3d or *_a.3d, 3D Studio .3ds,\n"
    "MilkShape 3D .ms3d, Painter 3D .p3d) into DIR/CustomModels/ and prints the files written.\n"
    "\n"
    "Options:\n"
    "  --model N           the mesh (3D Studio, Painter 3D) or frame (Unreal 3D) to use (default "
    "0)\n"
    "  --description TEXT  the model's display name (default: the file's name)\n"
    "  --no-compress       write loose files instead of a .kvrez archive\n"
    "  --overwrite         replace an existing loose .kvre without asking (with --no-compress)\n"
    "  --mirror            mirror the mesh on X (game packages only)\n"
    "  --home DIR          the program folder (default: $KORVANE_HOME, else\n"
    "                      $XDG_DATA_HOME/korvane or ~/.local/share/korvane)\n";

// Messages are kept for the command to report; questions get the answer the flags gave.
class ConsoleDialogs : public Dialogs {
 public:
  explicit ConsoleDialogs(bool yes) : yes_(yes) {}
  std::vector<std::string> Errors;
  std::vector<std::string> Refused;

  MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon,
                       MsgButtons buttons) override {
    if (buttons == MsgButtons::YesNo) {
      if (!yes_) Refused.push_back(text);
      return yes_ ? MsgResult::Yes : MsgResult::No;
    }
    if (title == "ERROR") Errors.push_back(text);
    return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
  }
  std::vector<std::string> OpenFiles(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  std::optional<Rgb> ChooseColor(Rgb) override { return std::nullopt; }
  void ShowProgress(const std::string&, bool) override {}
  void SetProgress(int, int) override {}
  void CloseProgress() override {}
  void ProcessEvents() override {}
  void SetBusyCursor(bool) override {}

 private:
  bool yes_;
};

std::string DefaultHome() {
  if (const char* home = std::getenv("KORVANE_HOME"); home && *home) return home;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return files::JoinPath(data, "korvane");
  if (const char* user = std::getenv("HOME"); user && *user)
    return files::JoinPath(files::JoinPath(user, ".local/share"), "korvane");
  throw UsageError("no program folder: give --home DIR or set KORVANE_HOME");
}

bool IsGamePackage(const std::string& path) {
  std::string ext = LowerCase(files::ExtractFileExt(path));
  return ext == ".int" || ext == ".u" || ext == ".utx";
}

}  // namespace

int RunModelCompile(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string model, description, home;
  bool haveModel = false, haveDescription = false, mirror = false, noCompress = false,
       overwrite = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const std::string& option) -> std::string {
      if (a.size() > option.size() && a.compare(0, option.size() + 1, option + "=") == 0)
        return a.substr(option.size() + 1);
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    auto is = [&](const std::string& option) {
      return a == option || a.rfind(option + "=", 0) == 0;
    };
    if (a == "-h" || a == "--help") {
      std::fputs(kModelCompileHelp, stdout);
      return kExitOk;
    } else if (is("--model")) {
      model = value("--model");
      haveModel = true;
    } else if (is("--description")) {
      description = value("--description");
      haveDescription = true;
    } else if (is("--home")) {
      home = value("--home");
    } else if (a == "--mirror") {
      mirror = true;
    } else if (a == "--no-compress") {
      noCompress = true;
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option \"" + a + "\"\n" + kModelCompileUsage);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) throw UsageError(kModelCompileUsage);
  const std::string& file = positional[0];
  if (IsGamePackage(file)) {
    std::fputs("korvane-cli: model-compile of game packages is not available yet\n", stderr);
    return kExitFailure;
  }
  int number = 0;
  if (haveModel && (!ParseInteger(model, number) || number < 0))
    throw UsageError("--model must be a mesh or frame number (0, 1, ...), not \"" + model + "\"");
  if (!files::FileExists(files::ResolvePath(file))) {
    std::fprintf(stderr, "korvane-cli: %s: no such file\n", file.c_str());
    return kExitFailure;
  }
  if (home.empty()) home = DefaultHome();

  ConsoleDialogs dialogs(overwrite);
  ExternalModelImport import(dialogs);
  if (!import.LoadModelFile(file)) {
    for (const std::string& e : dialogs.Errors)
      std::fprintf(stderr, "korvane-cli: %s\n", e.c_str());
    return kExitFailure;
  }
  if (number > 0 && number > import.Maximum()) {
    std::fprintf(stderr, "korvane-cli: %s has no mesh/frame %d (the numbers go from 0 to %d)\n",
                 file.c_str(), number, std::max(0, import.Maximum()));
    return kExitFailure;
  }
  if (mirror)
    std::fputs("korvane-cli: note: --mirror applies to game package models only; ignored\n",
               stderr);
  TObjeto3D mesh;
  import.GetMeshData(number, mesh);
  ExternalCompileOptions options;
  options.Name = haveDescription ? description : import.Description();
  options.UseCompression = !noCompress;
  options.MirrorX = mirror;
  GenerationResult result = import.CompileExternalModel(mesh, options, home);
  for (const std::string& path : result.Written) std::printf("%s\n", path.c_str());
  if (!result.ExtensionWritten) {
    std::fprintf(stderr,
                 "korvane-cli: %s already exists and was not overwritten (use --overwrite)\n",
                 result.ExtensionFile.c_str());
    return kExitFailure;
  }

  // The catalogue lists the first model extension found with a prefix: say so when that is
  // another file, so the user knows why the new model does not show.
  try {
    ModelCatalogue catalogue;
    TModelo current;
    RebuildCatalogue(catalogue, current, home, false);
    const std::string ours = result.ArchiveFile.empty() ? result.ExtensionFile : result.ArchiveFile;
    const std::string prefix = ModelExtensionBaseName(import.ModelFile());
    TModelo* listed = catalogue.FindByPrefix(prefix);
    if (listed && listed->ModelFilePath() != ours)
      std::fprintf(
          stderr,
          "korvane-cli: warning: the model list shows %s for the prefix %s, not the new file\n",
          listed->ModelFilePath().c_str(), prefix.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli: warning: the model list could not be read: %s\n", e.what());
  }
  return kExitOk;
}

}  // namespace korvane::cli
