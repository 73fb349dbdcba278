// korvane-cli models: the catalogue as the desktop program builds it at start-up.
#include <cstdio>

#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "models/catalogue.h"
#include "models/model_extension_file.h"

namespace korvane::cli {

// TakeHomeOption is expected to take --home and its value out of args, so whatever is still there
// afterwards is refused. Records go to standard output; notes, errors and the hint about an empty
// catalogue go to standard error.
int RunModels(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  const std::string home = TakeHomeOption(args);
  if (!args.empty()) throw UsageError("models takes no arguments but --home DIR");
  const std::string folder = CliProgramFolder(home);
  ModelCatalogue catalogue;
  TModelo current;
  int code = kExitOk;
  try {
    // A failure here does not end the command: the notes and entries gathered before the exception
    // are still listed below, and only the exit code tells that the list may be incomplete.
    RebuildCatalogue(catalogue, current, folder, false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli: %s\n", ConsoleText(e.what()).c_str());
    code = kExitFailure;
  }
  for (const auto& note : catalogue.Notes)
    std::fprintf(stderr, "note: %s\n", ConsoleText(note).c_str());
  for (const auto& m : catalogue.Entries) {
    std::printf("%s\t%s\t%s\n", m->Name.c_str(), m->Prefix.c_str(), m->ModelFilePath().c_str());
    for (const auto& part : m->Parts)
      std::printf("\t%s\t%s\n", part.Name.c_str(), part.Part->Describe().c_str());
  }
  // Held back after a failed build, whose error has already been printed.
  if (catalogue.Entries.empty() && code == kExitOk)
    std::fprintf(stderr, "No model extension found in %s or its CustomModels folder.\n",
                 folder.c_str());
  return code;
}

}  // namespace korvane::cli
