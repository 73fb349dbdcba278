// The mesh and texture subcommands of "korvane-cli package"; placeholders until the mesh and
// texture readers provide them.
#include <string>
#include <vector>

#include "cli/commands.h"

namespace korvane::cli {

int RunPackageMesh(const std::vector<std::string>& args) {
  (void)args;
  throw UsageError("package mesh is not available yet");
}

int RunPackageTextures(const std::vector<std::string>& args) {
  (void)args;
  throw UsageError("package textures is not available yet");
}

}  // namespace korvane::cli
