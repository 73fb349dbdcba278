/*
 * Checks how a workspace finds the game folder, keeps its settings, builds the window caption and
 * counts nested busy locks. Settings live in an INI file in the program folder, so the tests give
 * each such workspace a temporary folder. ReadConfiguration has to run before ResolveGameFolder,
 * since a configured folder takes precedence over the link handler in the Wine registry, and that
 * one over the built-in default. Paths in Windows form are mapped into the Wine prefix when there
 * is one.
 */
#include "project/workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// A Wine prefix with a C: drive and, when given, the game's link handler in system.reg.
fs::path MakePrefix(const TempDir& temp, const std::optional<std::string>& handler) {
  fs::path prefix = temp.Path() / "wine";
  // The registry file doubles its backslashes and the C++ literal doubles them again. The handler
  // is pasted in as it is, so callers must pass it already escaped for the file.
  std::string reg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
  if (handler)
    reg += "[Software\\\\Classes\\\\unreal\\\\Shell\\\\open\\\\command] 1600000000\n@=\"" +
           *handler + "\"\n\n";
  test::MakeWinePrefix(prefix, reg);
  // Lower case on purpose: the handler says Games\UT\System, so a lookup that respects case would
  // miss the folder.
  fs::create_directories(prefix / "drive_c" / "games" / "ut" / "system");
  return prefix;
}

std::string GameFolderWith(const std::optional<std::string>& prefix,
                           const std::string& configured = "") {
  // Declared first so that the variable stays set until the registry has been read and the folder
  // resolved.
  ScopedEnv env("WINEPREFIX", prefix);
  TempDir home;
  if (!configured.empty())
    test::WriteFileText(home.Path() / kConfigFileName,
                        "[Configuration]\nUnrealTournamentDirectory=" + configured + "\n");
  Workspace work(home.Path().string());
  work.ReadConfiguration();
  work.ResolveGameFolder(WineRegistry());
  return work.GameFolder;
}

TEST(WorkspaceGameFolderTest, DetectedThroughTheWinePrefix) {
  TempDir temp;
  fs::path prefix =
      MakePrefix(temp, "\\\"C:\\\\Games\\\\UT\\\\System\\\\UnrealTournament.exe\\\" \\\"%1\\\"");
  // The prefix's folders are found ignoring case.
  EXPECT_EQ(GameFolderWith(prefix.string()), (prefix / "dosdevices/c:/games/ut").string());
}

TEST(WorkspaceGameFolderTest, FallbackIsMappedOnlyWhenAPrefixExists) {
  TempDir temp;
  fs::path prefix = MakePrefix(temp, std::nullopt);
  // The default is mapped although MakePrefix made no such folder, so mapping does not depend on
  // the target being there.
  EXPECT_EQ(GameFolderWith(prefix.string()), (prefix / "dosdevices/c:/UnrealTournament").string());
  EXPECT_EQ(GameFolderWith((temp.Path() / "no-such-prefix").string()), "C:\\UnrealTournament");
  EXPECT_EQ(GameFolderWith(std::string()), "C:\\UnrealTournament");
}

TEST(WorkspaceGameFolderTest, ConfiguredFolderIsUsedWithoutItsTrailingBackslash) {
  TempDir temp;
  // The handler points elsewhere, which shows that the configured folder wins.
  fs::path prefix = MakePrefix(temp, "\\\"C:\\\\Elsewhere\\\\System\\\\UnrealTournament.exe\\\"");
  EXPECT_EQ(GameFolderWith(prefix.string(), "C:\\GAMES\\UT\\"),
            (prefix / "dosdevices/c:/games/ut").string());
  EXPECT_EQ(GameFolderWith(std::nullopt, "/srv/ut/"), "/srv/ut");
}

TEST(WorkspaceTest, ConfigurationDefaultsAndLoadAnimationsWrittenAtOnce) {
  TempDir home;
  Workspace work(home.Path().string());
  work.ReadConfiguration();
  EXPECT_TRUE(work.LoadAnimations);
  EXPECT_TRUE(work.Recent.Empty());
  // Reading the defaults must not create the file.
  EXPECT_FALSE(fs::exists(work.ConfigFile()));

  work.SetLoadAnimations(false);
  EXPECT_FALSE(work.LoadAnimations);
  EXPECT_EQ(IniFile::Load(work.ConfigFile()).ReadString("Configuration", "LoadAnimations"), "0");

  work.Recent.Add("/p/a.kvr");
  work.Recent.Add("/p/b.kvr");
  // Unlike LoadAnimations, the recent list reaches the file through this separate call, which must
  // keep the setting written earlier.
  work.WriteRecentList();
  Workspace again(home.Path().string());
  again.ReadConfiguration();
  EXPECT_FALSE(again.LoadAnimations);
  EXPECT_EQ(again.Recent.Items(), (std::vector<std::string>{"/p/a.kvr", "/p/b.kvr"}));
}

TEST(WorkspaceTest, Caption) {
  Workspace work("/home/u/korvane");
  EXPECT_EQ(work.Caption(), "Korvane v2.5 beta 5");
  work.CurrentModel.Name = "Male Soldier";
  struct Case {
    std::string ProjectFile;
    bool IgnoreCase;
    std::string Shown;
  };
  // The folder is left out when it equals the program folder, compared with or without case as
  // asked; a project in a subfolder keeps its full path.
  const Case cases[] = {
      {"/home/u/korvane/SoldierSkinsX.kvr", false, "SoldierSkinsX.kvr"},
      {"/home/u/Korvane/SoldierSkinsX.kvr", false, "/home/u/Korvane/SoldierSkinsX.kvr"},
      {"/home/u/Korvane/SoldierSkinsX.kvr", true, "SoldierSkinsX.kvr"},
      {"/home/u/korvane/sub/SoldierSkinsX.kvr", true, "/home/u/korvane/sub/SoldierSkinsX.kvr"},
  };
  for (const Case& c : cases) {
    work.ProjectFile = c.ProjectFile;
    EXPECT_EQ(work.Caption(c.IgnoreCase), "Korvane v2.5 beta 5 - (Male Soldier) " + c.Shown)
        << c.ProjectFile;
  }
}

// The count runs 0, 1, 2, 1, 0. Both entries report true, the step from 2 to 1 reports nothing,
// and the step to 0 reports false.
TEST(WorkspaceTest, BusyLockNests) {
  Workspace work("/tmp");
  std::vector<bool> told;
  work.OnBusyChanged = [&](bool locked) { told.push_back(locked); };
  {
    BusyLock outer(work);
    {
      BusyLock inner(work);
      EXPECT_EQ(work.BusyCount, 2);
    }
    EXPECT_EQ(work.BusyCount, 1);
  }
  EXPECT_EQ(work.BusyCount, 0);
  // Enter disables whenever the count is above 0; leave enables only at 0.
  EXPECT_EQ(told, (std::vector<bool>{true, true, false}));
}

TEST(WorkspaceTest, CatalogueOfAnEmptyProgramFolder) {
  TempDir home;
  Workspace work(home.Path().string());
  work.RebuildCatalogue();
  EXPECT_TRUE(work.Catalogue.Empty());
  EXPECT_EQ(work.CatalogueNotes(), "");
}

}  // namespace
}  // namespace korvane
