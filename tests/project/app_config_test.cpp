/*
 * Checks the recent-projects list, the readers and writers of the settings file, the command line,
 * the choice of the program's folder and the detection of the game's folder. Cases that need the
 * disk work in temporary folders, so settings pass through real files: a writer runs, then the
 * result is read back as text, as an INI file or through the reader. The registry is replaced by a
 * fake that holds its values in a map and counts the reads, which shows whether detection ran.
 * Several rules are tables of inputs and expected results, walked by one loop.
 */
#include "project/app_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::TempDir;

// Both ends are included, so Paths(2, 11) gives ten paths and Paths(i, i)[0] is a single one.
std::vector<std::string> Paths(int first, int last) {
  std::vector<std::string> paths;
  for (int i = first; i <= last; ++i) paths.push_back("/p/Skins" + std::to_string(i) + ".kvr");
  return paths;
}

TEST(RecentListTest, AddAppendsMovesAndDropsTheOldest) {
  RecentList recent;
  // Ten entries just fill the list: the next check shows that nothing is dropped at the limit
  // itself.
  for (const std::string& path : Paths(1, 10)) recent.Add(path);
  EXPECT_EQ(recent.Items(), Paths(1, 10));

  recent.Add("/p/Skins11.kvr");  // an 11th distinct project drops the oldest
  EXPECT_EQ(recent.Items(), Paths(2, 11));

  recent.Add("/p/Skins5.kvr");  // a listed one moves to the end, no duplicate
  std::vector<std::string> expected = Paths(2, 11);
  // The list starts at Skins2, so index 3 is Skins5 (2, 3, 4, 5): it leaves its old place before
  // being appended.
  expected.erase(expected.begin() + 3);
  expected.push_back("/p/Skins5.kvr");
  EXPECT_EQ(recent.Items(), expected);

  // Skins5 has just become the last entry, so pop_back below mirrors its removal.
  recent.Remove("/p/Skins5.kvr");
  expected.pop_back();
  EXPECT_EQ(recent.Items(), expected);
  // Removing a path that is not listed changes nothing and raises no error.
  recent.Remove("/p/absent.kvr");
  EXPECT_EQ(recent.Items(), expected);
}

// Paths are compared exactly, unlike the section and key names of the settings file, because two
// files may differ only in case on Linux.
TEST(RecentListTest, PathsDifferingInCaseAreDistinct) {
  RecentList recent;
  recent.Add("/p/a.kvr");
  recent.Add("/p/A.kvr");
  EXPECT_EQ(recent.Items(), (std::vector<std::string>{"/p/a.kvr", "/p/A.kvr"}));
}

TEST(RecentListTest, LoadKeepsIndexOrderAndSkipsWhatIsNotAnEntry) {
  // Entries are ordered by their number, not by their line or as text, where Item_10 would come
  // before Item_2. The section and item_0 are in another case on purpose. An empty value, a
  // negative number, a suffix that is no number and a foreign key are passed over. That leaves
  // 0=a, 2=c, 3=a, 10=d, and the second a displaces the first, giving c, a, d.
  IniFile ini = IniFile::Parse(
      "[mru]\r\n"
      "Item_2=/p/c.kvr\r\n"
      "item_0=/p/a.kvr\r\n"
      "Other=/p/x.kvr\r\n"
      "Item_1=\r\n"
      "Item_-3=/p/neg.kvr\r\n"
      "Item_x=/p/y.kvr\r\n"
      "Item_10=/p/d.kvr\r\n"
      "Item_3=/p/a.kvr\r\n");
  RecentList recent;
  recent.Load(ini);
  // Item_3 repeats Item_0's path: as when it was added again, it is kept at its later place.
  EXPECT_EQ(recent.Items(), (std::vector<std::string>{"/p/c.kvr", "/p/a.kvr", "/p/d.kvr"}));
}

TEST(RecentListTest, LoadOfMoreThanTheLimitKeepsTheNewest) {
  IniFile ini;
  // Item_0 to Item_11 hold Skins0 to Skins11. With room for ten, the two lowest numbers fall out
  // and Skins2 to Skins11 remain.
  for (int i = 0; i < 12; ++i) ini.WriteString("MRU", "Item_" + std::to_string(i), Paths(i, i)[0]);
  RecentList recent;
  recent.Load(ini);
  EXPECT_EQ(recent.Items(), Paths(2, 11));
}

TEST(RecentListTest, StoreErasesTheSectionFirst) {
  IniFile ini = IniFile::Parse("[MRU]\nItem_0=/old/a.kvr\nItem_7=/old/b.kvr\nStray=1\n");
  RecentList recent;
  recent.Add("/p/one.kvr");
  recent.Add("/p/two.kvr");
  // Item_7 and Stray have no counterpart in the new list, so they would survive if Store merely
  // overwrote Item_0 and Item_1. Old entries would then return at the next load.
  recent.Store(ini);
  EXPECT_EQ(ini.ReadSectionValues("MRU"),
            (std::vector<std::string>{"Item_0=/p/one.kvr", "Item_1=/p/two.kvr"}));
}

TEST(AppConfigTest, MissingOrUnreadableFileGivesTheDefaults) {
  TempDir missing;
  TempDir unreadable;
  // A folder with the settings file's name exists but cannot be read as a file. This fails for
  // root too, which removing read permission would not ensure.
  std::filesystem::create_directory(unreadable.Path() / kConfigFileName);
  for (const TempDir* folder : {&missing, &unreadable}) {
    AppConfig config = ReadAppConfig(folder->Path().string());
    EXPECT_TRUE(config.LoadAnimations);
    EXPECT_EQ(config.UnrealTournamentDirectory, "");
    EXPECT_TRUE(config.Recent.Empty());
  }
}

TEST(AppConfigTest, ReadsTheStoredValues) {
  TempDir home;
  // Names are in lower case, and the folder value has blanks and quotes around it. Reading strips
  // both but keeps the trailing backslash; removing that is left to FindGameFolder.
  test::WriteFileText(home.Path() / kConfigFileName,
                      "[configuration]\r\nloadanimations=0\r\n"
                      "UnrealTournamentDirectory=  \"D:\\Games\\UT\\\"  \r\n"
                      "[MRU]\r\nItem_0=/p/a.kvr\r\nItem_1=/p/b.kvr\r\n"
                      "[UMOD]\r\nVersionURL=http://example.org/ut/\r\n");
  AppConfig config = ReadAppConfig(home.Path().string());
  EXPECT_EQ(config.UmodRequirement.VersionUrl, "http://example.org/ut/");
  // The file sets only VersionURL, so this address must keep its own default: one stored address
  // does not blank the others.
  EXPECT_EQ(config.UmodRequirement.ProductUrl, "http://www.unrealtournament.com/");
  // The folder itself does not exist here, which counts as a missing file and gives the defaults.
  EXPECT_EQ(ReadAppConfig(home.File("nothing-here")).UmodRequirement.DeveloperUrl,
            "http://www.epicgames.com/");
  EXPECT_FALSE(config.LoadAnimations);
  EXPECT_EQ(config.UnrealTournamentDirectory, "D:\\Games\\UT\\");
  EXPECT_EQ(config.Recent.Items(), (std::vector<std::string>{"/p/a.kvr", "/p/b.kvr"}));
}

TEST(AppConfigTest, WritersChangeOnlyTheirOwnKeysAndRoundTrip) {
  TempDir home;
  const std::string folder = home.Path().string();
  test::WriteFileText(home.Path() / kConfigFileName,
                      "[Configuration]\r\nUnrealTournamentDirectory=/games/ut\r\n"
                      "; kept\r\n[MRU]\r\nItem_0=/old.kvr\r\nItem_1=/older.kvr\r\n");
  WriteLoadAnimations(folder, false);
  // The whole text is compared to show what must stay untouched: the comment, the CRLF line ends
  // and the other section. A new key goes to the end of its section, here after the comment and
  // before [MRU].
  EXPECT_EQ(test::ReadFileText(home.Path() / kConfigFileName),
            "[Configuration]\r\nUnrealTournamentDirectory=/games/ut\r\n; kept\r\n"
            "LoadAnimations=0\r\n[MRU]\r\nItem_0=/old.kvr\r\nItem_1=/older.kvr\r\n");

  RecentList recent;
  recent.Add("/new.kvr");
  // The two writers run in turn on the same file, so each must keep what the other stored. The
  // second write of LoadAnimations now meets an existing key, whose 0 must become 1.
  WriteRecentList(folder, recent);
  WriteLoadAnimations(folder, true);
  AppConfig config = ReadAppConfig(folder);
  EXPECT_TRUE(config.LoadAnimations);
  EXPECT_EQ(config.UnrealTournamentDirectory, "/games/ut");
  EXPECT_EQ(config.Recent.Items(), std::vector<std::string>{"/new.kvr"});
  IniFile ini = IniFile::Load(ConfigFilePath(folder));
  EXPECT_EQ(ini.ReadString("Configuration", "LoadAnimations"), "1");
  // Item_1=/older.kvr must be gone: a shorter list leaves no entries of the longer one behind.
  EXPECT_EQ(ini.ReadSectionKeys("MRU"), std::vector<std::string>{"Item_0"});
}

TEST(AppConfigTest, AFileThatCannotBeReadIsNotOverwritten) {
  TempDir home;
  std::filesystem::create_directory(home.Path() / kConfigFileName);
  try {
    WriteLoadAnimations(home.Path().string(), false);
    // Reaching this line means that no exception came, so the test must fail here explicitly.
    FAIL() << "expected ConfigError";
  } catch (const ConfigError& error) {
    // The message has to name the setting in the user's words, not by its key in the file.
    EXPECT_NE(std::string(error.what()).find("\"Load Animations\" setting was not saved"),
              std::string::npos)
        << error.what();
  }
  // An empty list is refused as well: the error comes from the file, whatever the content to be
  // stored.
  EXPECT_THROW(WriteRecentList(home.Path().string(), RecentList{}), ConfigError);
  EXPECT_TRUE(std::filesystem::is_directory(home.Path() / kConfigFileName));
}

TEST(CommandLineTest, Arguments) {
  struct Case {
    std::vector<std::string> Args;
    bool Update;
    std::string Home;
  };
  // The update switch is matched ignoring case, and --home takes its value either as the next
  // argument or after "=". A relative folder is passed on as typed; ResolveProgramFolder makes it
  // absolute later.
  const Case cases[] = {
      {{}, false, ""},
      {{"/updatekvre"}, true, ""},
      {{"/UPDATEKVRE"}, true, ""},
      {{"/UpdateKvre", "--home", "/h"}, true, "/h"},
      {{"--home=/h"}, false, "/h"},
      {{"--home", "rel/dir"}, false, "rel/dir"},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.Args);
    EXPECT_EQ(line.UpdateExtensions, c.Update) << testing::PrintToString(c.Args);
    EXPECT_EQ(line.Home, c.Home) << testing::PrintToString(c.Args);
  }
  EXPECT_TRUE(ParseCommandLine({"--help"}).ShowHelp);
  // The .kvr extension is accepted in any case, and the path keeps its spelling.
  EXPECT_EQ(ParseCommandLine({"--home", "/h", "demo/soldierSkins_Demo.KVR"}).ProjectFile,
            "demo/soldierSkins_Demo.KVR");
}

TEST(CommandLineTest, WrongArgumentsAreRefused) {
  // In order: a missing value, an empty value in both forms, an update switch that comes after
  // --home, an unknown switch, a file that is no project, and two projects. The update switch was
  // accepted before --home in the test above, so its position matters.
  const std::vector<std::string> wrong[] = {
      {"--home"}, {"--home="}, {"--home", ""},    {"--home", "/h", "/updatekvre"},
      {"-x"},     {"a.txt"},   {"a.kvr", "b.kvr"}};
  for (const auto& args : wrong)
    EXPECT_THROW(ParseCommandLine(args), CommandLineError) << testing::PrintToString(args);
}

TEST(ProgramFolderTest, PreferenceOrder) {
  TempDir temp;
  // This folder really exists, since the third source is used only when it does; the absent one
  // below makes the choice move on.
  const std::string exe = temp.File("bin");
  std::filesystem::create_directory(exe);
  const std::string absent = temp.File("absent");
  struct Case {
    ProgramFolderSources Sources;
    std::string Expected;
  };
  // The sources are given in order of preference, and the first rows blank one more of them from
  // the front so that the next one shows. A trailing slash is dropped from the choice. The fourth
  // source gets "korvane" appended and counts only when absolute: "relative/xdg" is passed over in
  // favour of the home folder.
  const Case cases[] = {
      {{"/opt/k/", "/env/k", exe, "/xdg", "/home/u"}, "/opt/k"},
      {{"", "/env/k", exe, "/xdg", "/home/u"}, "/env/k"},
      {{"", "", exe, "/xdg", "/home/u"}, exe},
      {{"", "", absent, "/xdg", "/home/u"}, "/xdg/korvane"},
      // An installed program never keeps its files in the system's folders, even as root.
      {{"", "", "/usr/bin", "/xdg", "/home/u"}, "/xdg/korvane"},
      {{"", "", "/usr/libexec/korvane", "/xdg", "/home/u"}, "/xdg/korvane"},
      {{"", "", absent, "relative/xdg", "/home/u"}, "/home/u/.local/share/korvane"},
      {{"", "", "", "", "/home/u"}, "/home/u/.local/share/korvane"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseProgramFolder(c.Sources), c.Expected);
  // With no usable source left the choice fails with an error instead of falling back to the
  // current folder.
  EXPECT_THROW(ChooseProgramFolder({"", "", absent, "", ""}), ConfigError);
}

TEST(ProgramFolderTest, RelativeChoiceBecomesAbsoluteAndIsCreated) {
  TempDir temp;
  // The current folder belongs to the whole process. It is put back before any check and before
  // the temporary folder is removed, so later tests start from where they expect.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.Path());
  std::string folder = ResolveProgramFolder({"made/here/", "", "", "", ""});
  std::filesystem::current_path(previous);
  // The temporary folder may be reached through a link, while the current folder is reported
  // resolved, hence canonical(). The trailing slash of the input is gone.
  EXPECT_EQ(folder, (std::filesystem::canonical(temp.Path()) / "made/here").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ProgramFolderTest, AFolderThatCannotBeMadeIsReported) {
  TempDir temp;
  test::WriteFileText(temp.Path() / "file", "x");
  // A regular file stands where a parent folder is needed, so creating the folder fails for any
  // user.
  EXPECT_THROW(ResolveProgramFolder({temp.File("file") + "/sub", "", "", "", ""}), ConfigError);
}

// A registry with fixed default values; counts the reads.
class FakeRegistry : public Registry {
 public:
  std::map<std::string, std::string> Values;
  // Mutable because the read below is const; FindGameFolder's test relies on this count.
  mutable int Reads = 0;
  // A missing key gives nullopt, which stays distinct from a key that holds an empty string.
  // Lookup is exact, so tests must spell the key just as the detection asks for it.
  std::optional<std::string> ReadClassesRootDefault(const std::string& key) const override {
    ++Reads;
    auto found = Values.find(key);
    if (found == Values.end()) return std::nullopt;
    return found->second;
  }
  // The two characters of the drive are replaced whatever the letter, and backslashes stay:
  // "E:\UT" becomes "/prefix/drive_c\UT". Paths without a colon in second place pass unchanged.
  std::string MapWindowsPath(const std::string& path) const override {
    if (path.size() >= 2 && path[1] == ':') return "/prefix/drive_c" + path.substr(2);
    return path;
  }
};

// The leading backslash is part of the key; without it the fake would not find the value and the
// cases would see the fallback.
constexpr const char* kHandlerKey = "\\unreal\\Shell\\open\\command";

TEST(GameFolderTest, DetectionFromTheLinkHandler) {
  struct Case {
    std::optional<std::string> Command;
    std::string Expected;
  };
  // The result is the text before "\System\UnrealTournament.exe", less an opening quote. No key,
  // an empty command, a command without that text and one with nothing before it give the fallback
  // folder.
  const Case cases[] = {
      {std::nullopt, "C:\\UnrealTournament"},
      {"", "C:\\UnrealTournament"},
      {"\"D:\\Games\\UT\\System\\UnrealTournament.exe\" \"%1\"", "D:\\Games\\UT"},
      {"D:\\UT\\System\\UnrealTournament.exe %1", "D:\\UT"},
      // The search is case-sensitive.
      {"D:\\UT\\system\\unrealtournament.exe %1", "C:\\UnrealTournament"},
      {"\\System\\UnrealTournament.exe", "C:\\UnrealTournament"},
      {"notepad.exe %1", "C:\\UnrealTournament"},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    // Left unset for nullopt, so that case tests a missing key and the next one an empty value.
    if (c.Command) registry.Values[kHandlerKey] = *c.Command;
    EXPECT_EQ(DetectGameFolder(registry), c.Expected) << c.Command.value_or("(no key)");
  }
}

TEST(GameFolderTest, ConfiguredFolderWinsAndLosesOneTrailingSeparator) {
  struct Case {
    std::string Configured;
    bool Map;
    std::string Expected;
  };
  // One separator goes, not the whole run: "E:\UT\\" keeps one backslash. A lone "/" stays, as
  // removing it would leave no folder at all. With Map set, the result also goes through the
  // registry's path mapping.
  const Case cases[] = {
      {"E:\\UT\\", false, "E:\\UT"},
      {"E:\\UT\\\\", false, "E:\\UT\\"},
      {"E:\\UT\\", true, "/prefix/drive_c\\UT"},
      {"/games/ut/", true, "/games/ut"},
      {"/", true, "/"},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    // A valid handler pointing elsewhere is registered, so a wrong preference would show in the
    // result; the zero count shows that the registry was not even asked.
    registry.Values[kHandlerKey] = "X:\\Other\\System\\UnrealTournament.exe";
    EXPECT_EQ(FindGameFolder(c.Configured, registry, c.Map), c.Expected) << c.Configured;
    EXPECT_EQ(registry.Reads, 0);
  }
  // With nothing configured the registry is read once, and its missing key leads to the fallback.
  FakeRegistry registry;
  EXPECT_EQ(FindGameFolder("", registry, false), "C:\\UnrealTournament");
  EXPECT_EQ(registry.Reads, 1);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(GameFolderTest, AFolderWithSystemAndTexturesIsAccepted) {
  TempDir dir;
  namespace fs = std::filesystem;
  const struct {
    std::vector<const char*> Folders;
    const char* Binary;  // a file to create, or null
    bool Usable;
    bool Native;
    // For usable rows this is "", with which any text ends, so their real check is that the
    // problem is empty.
    const char* Problem;  // the message's ending
  } cases[] = {
      {{"System", "Textures"}, nullptr, true, false, ""},
      {{"system", "textures"}, nullptr, true, false, ""},  // found ignoring case
      {{"System", "Textures", "System64"}, "System64/ut-bin", true, true, ""},
      {{"System", "Textures"}, "System/ut-bin", true, true, ""},
      {{"System"}, nullptr, false, false, "it has no \"Textures\" folder."},
      {{"Maps"}, nullptr, false, false, "it has no \"System\" and \"Textures\" folders."},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each row gets its own folder, as directories left from an earlier row would make a bad one
    // look usable.
    const fs::path game = dir.Path() / ("game" + std::to_string(n++));
    fs::create_directories(game);
    for (const char* folder : c.Folders) fs::create_directories(game / folder);
    if (c.Binary) test::WriteFileText((game / c.Binary).string(), "#!/bin/sh\n");
    const std::string problem = GameFolderProblem(game.string());
    EXPECT_EQ(problem.empty(), c.Usable) << problem;
    EXPECT_TRUE(problem.ends_with(c.Problem)) << problem;
    if (!c.Usable) {
      // Position 0 means that the message begins with this text; together with the ending it pins
      // both halves.
      EXPECT_EQ(problem.find("The folder " + game.string() + " is not an Unreal Tournament folder"),
                0u);
    }
    EXPECT_EQ(IsNativeGameFolder(game.string()), c.Native) << game;
  }
  EXPECT_EQ(GameFolderProblem((dir.Path() / "absent").string()),
            "The game folder " + (dir.Path() / "absent").string() + " does not exist.");
  EXPECT_EQ(GameFolderProblem(""), "No game folder is set.");
  // The fallback is only a guess, so it has to pass the same check as a folder the user chose, and
  // here it does not.
  EXPECT_FALSE(GameFolderProblem(kGameFolderFallback).empty());
}

TEST(GameFolderTest, SettingsAndWindowLayoutAreWrittenBesideTheOtherKeys) {
  TempDir dir;
  const std::string home = dir.Path().string();
  RecentList recent;
  recent.Add("/p/a.kvr");
  WriteRecentList(home, recent);
  // One address is changed and the others keep their defaults, so reading back must return both
  // kinds.
  UmodRequirementAddresses umod;
  umod.ProductUrl = "http://example.invalid/product";
  // The recent list is already in the file, and the window layout follows. The reads below show
  // that none of the three writers disturbs the others.
  WriteGameSettings(home, "/games/ut", false, umod);
  WindowSettings window;
  // These are arbitrary strings: they must come back unaltered, not be interpreted.
  window.Geometry = "AAAA";
  window.DockState = "BBBB";
  window.AdvancedMode = true;
  window.Zoom = "1/2X";
  WriteWindowSettings(home, window);

  const AppConfig config = ReadAppConfig(home);
  EXPECT_EQ(config.UnrealTournamentDirectory, "/games/ut");
  EXPECT_FALSE(config.LoadAnimations);
  EXPECT_EQ(config.UmodRequirement.ProductUrl, "http://example.invalid/product");
  EXPECT_EQ(config.UmodRequirement.DeveloperUrl, umod.DeveloperUrl);
  EXPECT_EQ(config.Recent.Items(), std::vector<std::string>{"/p/a.kvr"});
  const WindowSettings read = ReadWindowSettings(home);
  EXPECT_EQ(read.Geometry, "AAAA");
  EXPECT_EQ(read.DockState, "BBBB");
  EXPECT_TRUE(read.AdvancedMode);
  EXPECT_EQ(read.Zoom, "1/2X");
  EXPECT_FALSE(ReadWindowSettings((dir.Path() / "none").string()).AdvancedMode);
}

}  // namespace
}  // namespace korvane
