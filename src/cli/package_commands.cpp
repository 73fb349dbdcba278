#include "cli/commands.h"

namespace korvane::cli {

int RunPackage(const std::vector<std::string>& args) {
  (void)args;
  throw UsageError("package commands are not available yet");
}

}  // namespace korvane::cli
