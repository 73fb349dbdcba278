// "korvane-cli render": runs korvane-render (found beside this program, else where it is
// installed) with the same arguments. The program folder is resolved here, as every other
// command resolves it, because the helper's own folder is not this program's.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/program_folder.h"
#include "platform/files.h"
#include "project/app_config.h"

namespace korvane::cli {

#ifdef KORVANE_HAVE_RENDER
int LaunchRender(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  std::string home = TakeHomeOption(args);
  if (home.empty()) {
    try {
      home = ChooseProgramFolder(ProgramFolderSourcesFromEnvironment("", ExecutableFolder()));
    } catch (const std::exception&) {
      // The helper reports the missing folder as every command does.
    }
  }
  if (!home.empty()) args.insert(args.begin(), "--home=" + home);

  const std::string folder = ExecutableFolder();
  std::vector<std::string> candidates = {folder + "/korvane-render",
                                         folder + "/" + KORVANE_RENDER_FROM_BIN};
  std::vector<char*> argv;
  std::string name = "korvane-render";
  argv.push_back(name.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  for (const std::string& program : candidates) {
    if (folder.empty() || !files::FileExists(program)) continue;
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "korvane-cli: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return kExitFailure;
  }
  std::fprintf(stderr,
               "korvane-cli: render needs the program korvane-render, which is not installed "
               "beside korvane-cli\n");
  return kExitFailure;
}
#endif

}  // namespace korvane::cli
