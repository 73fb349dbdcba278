#include "cli/commands.h"

namespace korvane::cli {

int RunImage(const std::vector<std::string>& args) {
  (void)args;
  throw UsageError("image commands are not available yet");
}

}  // namespace korvane::cli
