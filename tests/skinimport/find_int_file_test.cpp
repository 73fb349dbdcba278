/*
 * Adds INT files one at a time to show the search order: nothing found gives an empty string, then
 * the system folder next to Textures is used.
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

  const std::string system = dir.File("UnrealTournament/system/soldierskins_X.INT");
  test::WriteFileText(system, "");
  EXPECT_EQ(FindIntFile(utx), system);

  // The system copy still exists here, so this checks that the file beside the package takes
  // precedence.
  const std::string beside = dir.File("UnrealTournament/Textures/SOLDIERSKINS_x.int");
  test::WriteFileText(beside, "");
  EXPECT_EQ(FindIntFile(utx), beside);
}

}  // namespace
}  // namespace korvane
