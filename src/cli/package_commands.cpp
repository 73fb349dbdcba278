#include <string>
#include <vector>

#include "cli/commands.h"

namespace korvane::cli {

// Defined in package_mesh_commands.cpp.
int RunPackageMesh(const std::vector<std::string>& args);
int RunPackageTextures(const std::vector<std::string>& args);

int RunPackage(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "mesh")
    return RunPackageMesh(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "textures")
    return RunPackageTextures(std::vector<std::string>(args.begin() + 1, args.end()));
  throw UsageError("package commands are not available yet");
}

}  // namespace korvane::cli
