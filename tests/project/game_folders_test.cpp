/*
 * Checks how installed games are found on a Linux system. The first tests feed text to the parsers
 * that extract folders from Steam's library list, the game's own INI file and the settings of
 * Lutris and Heroic. The last ones build a home folder with such files and games in a temporary
 * directory and run the whole search over it, comparing folders, their order, their source and
 * whether they are native.
 */
#include "project/game_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A game folder as installers leave it; native ones have the Linux binary.
void MakeGame(const fs::path& folder, const char* binary = nullptr) {
  // System and Textures together make a folder count as a game; leaving one out, as a test below
  // does, makes a decoy.
  fs::create_directories(folder / "System");
  fs::create_directories(folder / "Textures");
  if (binary) {
    // System64 is not among the folders made above, so the binary's parent has to be created
    // first; for System this does nothing.
    fs::create_directories((folder / binary).parent_path());
    test::WriteFileText(folder / binary, "");
  }
}

// Keeps the order of the search, so comparing the result also checks which places come first.
std::vector<std::string> Folders(const std::vector<GameFolderCandidate>& found) {
  std::vector<std::string> folders;
  for (const GameFolderCandidate& c : found) folders.push_back(c.Folder);
  return folders;
}

TEST(SteamLibraryFolders, ReadsEveryLibraryOfBothFileForms) {
  const struct {
    const char* Text;
    std::vector<std::string> Libraries;
  } cases[] = {
      {R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/p/.local/share/Steam"
		"label"		""
		"apps"
		{
			"13240"		"1234"
		}
	}
	"1"
	{
		"path"		"/mnt/games/SteamLibrary"
	}
})",
       {"/home/p/.local/share/Steam", "/mnt/games/SteamLibrary"}},
      // The older form: the numbered entries are the paths themselves.
      {R"("LibraryFolders" { "TimeNextStatsReport" "1" "1" "/media/disk/Steam" "2" "D:\\Games\\Steam" })",
       {"/media/disk/Steam", "D:\\Games\\Steam"}},
      {"// a comment\n\"libraryfolders\" { \"0\" { \"PATH\" \"/a b/c\" } }", {"/a b/c"}},
      {"", {}},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/cut", {"/cut"}},
      {"}}}} \"path\" \"/after\"", {}},
      {"\"a\" { \"b\" { \"c\" { \"d\" { \"e\" { \"f\" { \"g\" { \"h\" { \"i\" { \"j\" { \"k\" { "
       "\"l\" "
       "{ \"m\" { \"n\" { \"o\" { \"p\" { \"q\" { \"path\" \"/deep\" }",
       {}},
  };
  // Strings must be read as key and value pairs: in the older form the "1" after
  // TimeNextStatsReport is a value, and the next "1" is the key of a path. Numbers inside "apps"
  // are not libraries. Broken text never fails: a value cut off at the end is taken as far as it
  // goes, while a path after stray braces or 17 blocks deep gives nothing.
  for (const auto& c : cases) EXPECT_EQ(SteamLibraryFolders(c.Text), c.Libraries) << c.Text;
}

TEST(GameFoldersFromIniPaths, TakesTheGameFolderOfEachPattern) {
  const std::string ini =
      "[Engine.Engine]\nGameRenderDevice=OpenGLDrv.OpenGLRenderDevice\n"
      "[Core.System]\nPurgeCacheDays=30\nPaths=../System/*.u\nPaths=../Maps/*.unr\n"
      "Paths=/opt/ut/Textures/*.utx\nPaths=\"/srv/UT Game/System64/*.u\"\npaths=..\\Music\\*.umx\n"
      "Paths=../Other/*.u\nPaths=*.u\nSavePath=../Save\n";
  EXPECT_EQ(GameFoldersFromIniPaths(ini, "/home/p/.utpg/System"),
            (std::vector<std::string>{"/home/p/.utpg", "/opt/ut", "/srv/UT Game"}));
  EXPECT_TRUE(GameFoldersFromIniPaths("[Core.System]\n", "/x/System").empty());
  EXPECT_TRUE(GameFoldersFromIniPaths("no sections at all", "/x/System").empty());
}

TEST(LauncherConfigs, NameTheirWinePrefixes) {
  // The key has to match as a whole, so prefix_command is not taken for prefix. It counts in
  // either block, and quotes around the value are removed.
  EXPECT_EQ(PrefixesFromLutrisConfig("game:\n  exe: /g/ut/System/UnrealTournament.exe\n"
                                     "  prefix: /home/p/Games/unreal-tournament\n"
                                     "system:\n  prefix_command: ''\n  prefix: '/other prefix'\n"),
            (std::vector<std::string>{"/home/p/Games/unreal-tournament", "/other prefix"}));
  // An escaped quote inside the value is decoded and does not end it, and a blank before the colon
  // is allowed.
  EXPECT_EQ(
      PrefixesFromHeroicConfig(R"({"Unreal": {"winePrefix": "/home/p/Games/Heroic/Prefixes/UT",
                                       "wineVersion": {}}, "x": {"winePrefix" : "/a\"b"}})"),
      (std::vector<std::string>{"/home/p/Games/Heroic/Prefixes/UT", "/a\"b"}));
  // Neither a number as value nor a key at which the text breaks off gives a prefix.
  EXPECT_TRUE(PrefixesFromHeroicConfig(R"({"winePrefix": 3, "winePrefix")").empty());
}

TEST(FindGameFolders, LooksWhereLinuxPlayersHaveTheGame) {
  TempDir home;
  const fs::path h = home.Path();
  // Native 469 installation named by the patch's user settings.
  MakeGame(h / "opt/ut469", "System64/ut-bin");
  // This settings folder has a System but no Textures, so it must not be reported itself, only the
  // game its file names.
  fs::create_directories(h / ".utpg/System");
  test::WriteFileText(h / ".utpg/System/UnrealTournament.ini",
                      "[Core.System]\nPaths=" + (h / "opt/ut469/System64").string() + "/*.u\n");
  MakeGame(h / ".loki/ut", "System/ut-bin");
  // Steam's own library and another one its list names.
  MakeGame(h / "mnt/lib/steamapps/common/Unreal Tournament");
  fs::create_directories(h / ".steam/steam/steamapps");
  // Steam's own folder is in the list too, but holds no game, so it adds no result.
  test::WriteFileText(h / ".steam/steam/steamapps/libraryfolders.vdf",
                      "\"libraryfolders\" { \"0\" { \"path\" \"" + (h / "mnt/lib").string() +
                          "\" } \"1\" { \"path\" \"" + (h / ".steam/steam").string() + "\" } }");
  // A Wine prefix of Lutris, named by its settings, with the game in its drive C (any case).
  MakeGame(h / "prefixes/ut/drive_c/unrealtournament");
  fs::create_directories(h / ".config/lutris/games");
  test::WriteFileText(h / ".config/lutris/games/ut-1.yml",
                      "game:\n  prefix: " + (h / "prefixes/ut").string() + "\n");
  // Heroic's default prefix folder.
  MakeGame(h / "Games/Heroic/Prefixes/UTGOTY/drive_c/GOG Games/Unreal Tournament GOTY");
  // Not games: a folder without Textures, a missing prefix.
  fs::create_directories(h / "UnrealTournament/System");
  test::WriteFileText(h / ".config/lutris/games/gone.yml",
                      "game:\n  prefix: /nonexistent/prefix\n");

  GameSearchPlaces places;
  places.Home = h.string();
  // A prefix that does not exist is simply passed over.
  places.WinePrefix = (h / "no-wine").string();
  const std::vector<GameFolderCandidate> found = FindGameFolders(places);
  EXPECT_EQ(
      Folders(found),
      (std::vector<std::string>{
          (h / "opt/ut469").string(), (h / ".loki/ut").string(),
          (h / "mnt/lib/steamapps/common/Unreal Tournament").string(),
          (h / "prefixes/ut/drive_c/unrealtournament").string(),
          (h / "Games/Heroic/Prefixes/UTGOTY/drive_c/GOG Games/Unreal Tournament GOTY").string()}));
  // Stops the test here on a wrong count, since the loop below indexes the table of five by
  // position in the result.
  ASSERT_EQ(found.size(), 5u);
  const struct {
    const char* Source;
    bool Native;
  } expected[] = {{"469 patch settings", true},
                  {"Home folder", true},
                  {"Steam library", false},
                  {"Lutris prefix", false},
                  {"Heroic prefix", false}};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].Source, expected[i].Source) << i;
    EXPECT_EQ(found[i].Native, expected[i].Native) << i;
  }
}

TEST(FindGameFolders, FindsNothingInAnEmptyHomeAndEachFolderOnce) {
  TempDir home;
  GameSearchPlaces places;
  places.Home = home.Path().string();
  EXPECT_TRUE(FindGameFolders(places).empty());
  // Places without even a home folder must give an empty result rather than a search from some
  // other folder.
  EXPECT_TRUE(FindGameFolders(GameSearchPlaces{}).empty());
  // The same game reached as the home folder and through a link in Steam's library.
  MakeGame(home.Path() / "UnrealTournament");
  fs::create_directories(home.Path() / ".steam/steam/steamapps/common");
  // Both paths end at one folder, so it may appear once, under the path found first: the home
  // folder is searched before Steam.
  fs::create_directory_symlink(home.Path() / "UnrealTournament",
                               home.Path() / ".steam/steam/steamapps/common/Unreal Tournament");
  EXPECT_EQ(Folders(FindGameFolders(places)),
            (std::vector<std::string>{(home.Path() / "UnrealTournament").string()}));
}

}  // namespace
}  // namespace korvane
