/*
 * Checks where FindIntFile looks for the INT file of a package and which place wins. The tests
 * create empty files, so names and folders alone decide, and add candidates from the last place
 * searched to the first, so that a nearer file must displace a farther one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "skinimport/skin_package.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(FindIntFile, BesideThenInTheGamesSystemFolderIgnoringCase) {
  test::TempDir dir;
  fs::create_directories(dir.Path() / "UnrealTournament/Textures");
  fs::create_directories(dir.Path() / "UnrealTournament/system");
  const std::string utx = dir.File("UnrealTournament/Textures/SoldierSkins_x.utx");
  test::WriteFileText(utx, "");
  EXPECT_EQ(FindIntFile(utx), "");

  // The folder, the base name and the extension all differ in case from what the package name
  // suggests, yet the path comes back as spelled on disk.
  const std::string system = dir.File("UnrealTournament/system/soldierskins_X.INT");
  test::WriteFileText(system, "");
  EXPECT_EQ(FindIntFile(utx), system);

  const std::string beside = dir.File("UnrealTournament/Textures/SOLDIERSKINS_x.int");
  test::WriteFileText(beside, "");
  EXPECT_EQ(FindIntFile(utx), beside);
}

// A package kept anywhere (a download folder) finds its INT file in the configured game's
// System folder, after the places beside it.
TEST(FindIntFile, ThenInTheConfiguredGamesSystemFolder) {
  test::TempDir dir;
  fs::create_directories(dir.Path() / "Downloads");
  fs::create_directories(dir.Path() / "Game/SYSTEM");
  const std::string utx = dir.File("Downloads/SoldierSkins_x.utx");
  test::WriteFileText(utx, "");
  EXPECT_EQ(FindIntFile(utx, dir.File("Game")), "");
  const std::string inGame = dir.File("Game/SYSTEM/SoldierSkins_x.int");
  test::WriteFileText(inGame, "");
  // Without the game folder as an argument the same file stays unfound.
  EXPECT_EQ(FindIntFile(utx), "");
  EXPECT_EQ(FindIntFile(utx, dir.File("Game")), inGame);
  // A trailing slash must not end up doubled in the returned path.
  EXPECT_EQ(FindIntFile(utx, dir.File("Game") + "/"), inGame);
  const std::string beside = dir.File("Downloads/SoldierSkins_x.int");
  test::WriteFileText(beside, "");
  EXPECT_EQ(FindIntFile(utx, dir.File("Game")), beside);
}

}  // namespace
}  // namespace korvane
