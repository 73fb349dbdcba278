/*
 * Settles the program folder of a command-line run: the home option is cut out of the arguments,
 * then weighed together with the environment and the executable's own folder.
 */
#include "cli/program_folder.h"

#include <filesystem>

#include "cli/commands.h"
#include "project/app_config.h"

namespace korvane::cli {

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A link that cannot be read gives an empty string, not an exception.
  return ec ? std::string() : exe.parent_path().string();
}

std::string TakeHomeOption(std::vector<std::string>& args) {
  std::string home;
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "--home") {
      if (i + 1 >= args.size()) throw UsageError("--home needs a folder");
      home = args[i + 1];
      // i stays put, because the next argument slides into its place; of several homes the last
      // wins.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i].rfind("--home=", 0) == 0) {
      home = args[i].substr(7);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return home;
}

std::string CliProgramFolder(const std::string& homeOption) {
  return ResolveProgramFolder(ProgramFolderSourcesFromEnvironment(homeOption, ExecutableFolder()));
}

}  // namespace korvane::cli
