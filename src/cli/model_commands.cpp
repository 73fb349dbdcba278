// korvane-cli model-compile: a model extension from an external model file.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "modelcompiler/model_file_import.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

// The short reminder that goes with a UsageError; the full text below is printed by --help.
const char* kModelCompileUsage =
    "usage: korvane-cli model-compile FILE [--model N] [--mirror] [--no-compress] [--yes|--no]\n"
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
    "  --yes, --no         the answer to \"overwrite?\" for an existing loose .kvre (default No)\n"
    "  --mirror            mirror the mesh on X (game packages only)\n"
    "  --home DIR          the program folder (default: $KORVANE_HOME, else the program's\n"
    "                      folder when writable, else $XDG_DATA_HOME/korvane)\n";

// Game files hold code page 1252 text; nullopt for text that is not UTF-8 or has a character
// that code page lacks.
std::optional<std::string> Utf8ToCp1252(const std::string& text) {
  // The characters of bytes 0x80 to 0x9F in order, so an index plus 0x80 is the byte. 0 marks the
  // five bytes without a character: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
  static const char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The leading bits of the first byte give the length of the sequence. 0 stands for a byte that
    // cannot start one, such as a stray continuation byte.
    size_t length = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // Drops the length bits and then adds six bits for each following byte. For E2 82 AC: 0xE2 &
    // 0x0F is 2, then 0x82, then 0x20AC, which is entry 0 of kHigh and so becomes byte 0x80.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    i += length;
    // In these two ranges the code page has the same numbers as Unicode. What remains, U+0080 to
    // U+009F included, must be found in kHigh or the whole text is refused.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] != 0 && kHigh[k] == c) found = k;
    if (found < 0) return std::nullopt;
    out += static_cast<char>(0x80 + found);
  }
  return out;
}

// Decides by the name alone, in upper or lower case, which of the two importers gets the file.
bool IsGamePackage(const std::string& path) {
  std::string ext = LowerCase(files::ExtractFileExt(path));
  return ext == ".int" || ext == ".u" || ext == ".utx";
}

}  // namespace

// Parses and checks the command line, loads the model through ExternalModelImport, compiles one
// mesh or frame into the program folder and then looks the result up in a fresh catalogue.
// Mistakes in the arguments are thrown as UsageError; failures after that are reported on standard
// error and return kExitFailure.
int RunModelCompile(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string model, description, home;
  bool haveModel = false, haveDescription = false, mirror = false, noCompress = false;
  std::optional<bool> answer;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the value from "--model=3" or from the next argument, in which case i moves past it.
    // "--description=" gives an empty value, which is why separate flags record that an option was
    // given.
    auto value = [&](const std::string& option) -> std::string {
      if (a.size() > option.size() && a.compare(0, option.size() + 1, option + "=") == 0)
        return a.substr(option.size() + 1);
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    // The option must stand alone or be followed by "=", so "--models" is not taken for "--model"
    // and ends up as an unknown option.
    auto is = [&](const std::string& option) {
      return a == option || a.rfind(option + "=", 0) == 0;
    };
    // Help wins over whatever follows it, but a wrong argument before it has already thrown.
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
    } else if (a == "--yes") {
      answer = true;
    } else if (a == "--no") {
      answer = false;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option \"" + a + "\"\n" + kModelCompileUsage);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) throw UsageError(kModelCompileUsage);
  const std::string& file = positional[0];
  // The package command parses the same arguments again for itself. This must come before the
  // number check, because for a package --model is a name.
  if (IsGamePackage(file)) return RunModelCompilePackage(args);
  int number = 0;
  // Without --model the number stays 0, the first mesh or frame.
  if (haveModel && (!ParseInteger(model, number) || number < 0))
    throw UsageError("--model must be a mesh or frame number (0, 1, ...), not \"" + model + "\"");
  if (!files::FileExists(files::ResolvePath(file))) {
    std::fprintf(stderr, "korvane-cli: %s: no such file\n", file.c_str());
    return kExitFailure;
  }
  if (haveDescription) {
    std::optional<std::string> text = Utf8ToCp1252(description);
    if (!text)
      throw UsageError("--description \"" + description +
                       "\" holds characters that game files cannot store (code page 1252)");
    description = *text;
  }
  home = CliProgramFolder(home);

  // Without --yes or --no the answer stays unset, which counts as No to overwriting. The dialogs
  // are declared before the import that uses them, so they outlive it.
  ConsoleDialogs dialogs;
  dialogs.Answer = answer;
  ExternalModelImport import(dialogs);
  // A refusal (unknown format, not a file of its kind) has been shown by the dialogs.
  if (!import.LoadModelFile(file)) return kExitFailure;
  // Number 0 is let through whatever Maximum() returns, and the message never shows an upper limit
  // below 0.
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
  // The written files are listed even when the extension itself was kept, so the output matches
  // what is now on disk.
  for (const std::string& path : result.Written) std::printf("%s\n", path.c_str());
  if (!result.ExtensionWritten) {
    std::fprintf(
        stderr,
        "korvane-cli: %s already exists and was not overwritten (give --yes to replace it)\n",
        result.ExtensionFile.c_str());
    return kExitFailure;
  }

  // The catalogue lists the first model extension found with a prefix: say so when that is
  // another file, so the user knows why the new model does not show.
  try {
    ModelCatalogue catalogue;
    TModelo current;
    RebuildCatalogue(catalogue, current, home, false);
    // The catalogue entry is compared by path: with the archive when one was written, else with
    // the loose extension file.
    const std::string ours = result.ArchiveFile.empty() ? result.ExtensionFile : result.ArchiveFile;
    const std::string prefix = ModelExtensionBaseName(import.ModelFile());
    TModelo* listed = catalogue.FindByPrefix(prefix);
    if (listed && listed->ModelFilePath() != ours)
      std::fprintf(
          stderr,
          "korvane-cli: warning: the model list shows %s for the prefix %s, not the new file\n",
          listed->ModelFilePath().c_str(), prefix.c_str());
  } catch (const std::exception& e) {
    // The model has been written by now, so trouble with the catalogue is only a warning and the
    // exit code stays kExitOk.
    std::fprintf(stderr, "korvane-cli: warning: the model list could not be read: %s\n", e.what());
  }
  return kExitOk;
}

}  // namespace korvane::cli
