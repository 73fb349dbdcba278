// korvane-render: "korvane-cli render" in a program of its own, so that only this job loads
// Qt's GUI and OpenGL libraries. korvane-cli runs it with the render arguments.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return korvane::cli::RunRender(args);
  } catch (const korvane::cli::UsageError& e) {
    std::fprintf(stderr, "korvane-cli: %s\nTry \"korvane-cli --help\".\n", e.what());
    return korvane::cli::kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli: %s\n", e.what());
    return korvane::cli::kExitFailure;
  }
}
