// The bundled demo: the figure's mesh package in the program folder, its model extension and
// wire bitmaps in CustomModels/, and an example project with drawn textures for two skins and
// a team, so a newcomer can open, preview and compile a project without the game installed.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

class DemoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kDemoPrefix = "KorvaneDemo";
inline constexpr const char* kDemoModelName = "Korvane Demo Figure";
inline constexpr const char* kDemoGame = "KorvaneDemo";  // any game but Unreal Tournament
inline constexpr const char* kDemoProjectFile = "KorvaneDemoSkins_Demo.kvr";
inline constexpr const char* kDemoTextureFolder = "DemoTextures";

enum class DemoFolderState {
  Missing,  // created by the demo
  Empty,
  EarlierDemo,  // holds the demo's mesh package: the demo is written again over it
  Occupied,     // anything else in it: refused
  NotAFolder,
};
DemoFolderState InspectDemoFolder(const std::string& folder);

struct DemoOutput {
  std::string ProgramFolder;         // absolute, without a trailing "/"
  std::vector<std::string> Written;  // every file, in the order written
  std::string Project;               // the example project
};

// Writes the whole demo into folder, the program folder to run the program with. Throws
// DemoError for a folder that holds other files (nothing is written then) and with the reason
// when a file cannot be written.
DemoOutput WriteDemo(const std::string& folder);

}  // namespace korvane
