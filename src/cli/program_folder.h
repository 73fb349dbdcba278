// The program folder for command-line jobs: --home, else KORVANE_HOME, else the rule of the
// desktop program (the executable's folder when writable, else the XDG data folder).
#pragma once

#include <string>
#include <vector>

namespace korvane::cli {

std::string ExecutableFolder();
// Takes "--home DIR" / "--home=DIR" out of args when present.
std::string TakeHomeOption(std::vector<std::string>& args);
std::string CliProgramFolder(const std::string& homeOption);

}  // namespace korvane::cli
