// Game folders holding compiled demo skins, for the library to read back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/game_check.h"

#include "support/temp_dir.h"

namespace korvane::test {

// dir/"home": the demo's program folder, its korvane.ini naming dir/"game" as the game folder.
// The game folder holds, in Textures/ and System/:
//   KorvaneDemoSkins_Demo  the demo project compiled (dsrt; stel with a red team texture; talk
//   textures) KorvaneDemoSkins_Owl   the same project with a third skin nowl "Night Owl": a blue
//   team
//                          texture, the face ann "Ann" with its talk texture, and an INT line
//                          for a face zed "Zed" whose texture the package lacks
//   KorvaneDemoSkins_Loose the demo's package again, with no INT file
struct DemoGameFolder {
  explicit DemoGameFolder(const TempDir& dir);
  std::string Home, Game;
  // The compiled files in the program folder, before they were installed.
  std::string DemoUtx, DemoInt, OwlUtx, OwlInt;
};

void WriteGameConfig(const std::string& home, const std::string& game);

// The skin entries the engine's player setup listed ("ok   skin NAME ..." / "FAIL skin NAME
// ... does not load"): object name -> whether it loads.
std::map<std::string, bool> EngineSkinEntries(const GameCheckResult& result);

}  // namespace korvane::test
