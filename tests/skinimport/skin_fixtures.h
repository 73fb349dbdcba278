// Compiled skins to open again: the demo program folder and project, compiled as the
// window compiles them, and the packages read back for comparison.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
class Workspace;
struct CompiledFiles;
class TreeNode;
}  // namespace korvane

namespace korvane::test {

// A workspace over the program folder with its catalogue scanned.
std::unique_ptr<Workspace> OpenWorkspace(const std::string& programFolder);

// The demo written into dir/"home", its example project loaded.
struct DemoProject {
  explicit DemoProject(const TempDir& dir);
  std::string ProgramFolder;
  ScriptedDialogs Dialogs;
  std::unique_ptr<Workspace> Ws;
};

// Palettes generated, then the package and INT file written beside the project file.
CompiledFiles CompileWorkspace(Workspace& ws, Dialogs& dialogs);

// A texture of many colours in the section's size times scale (no file behind it).
void AddPictureTexture(Workspace& ws, TreeNode* section, const std::string& identifier,
                       const std::string& description, int seed, int scale = 1);

// A package as the comparison sees it.
struct PackageView {
  uint32_t Flags = 0;
  std::vector<std::string>
      Exports;  // "Class Group.Name" in export order, textures with their mip count
  std::map<std::string, Bitmap>
      TexturePixels;  // name -> first level as stored (8-bit with palette)
};
PackageView ViewPackage(const std::string& utx);

}  // namespace korvane::test
