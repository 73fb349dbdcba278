// The skins of a game folder as the game's player setup finds them, checked against the
// engine's own list.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "models/catalogue.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinlibrary/library_fixtures.h"
#include "skinlibrary/skin_library.h"
#include "util/strings.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Puts a skin on one line as model|code|description|faces|teams|package|state, so a failed
// comparison shows everything at once. Empty fields leave their bars standing: "stel|Steel
// Guard||0" has no faces and team 0. Team numbers are joined without a separator, so "0123" means
// four teams.
std::string Line(const LibrarySkin& s) {
  std::string faces, teams;
  for (const LibraryFace& f : s.Faces)
    faces += (faces.empty() ? "" : ",") + f.Key + "=" + f.Description;
  for (int t : s.Teams) teams += std::to_string(t);
  return s.ModelName + "|" + s.Code + "|" + s.Description + "|" + faces + "|" + teams + "|" +
         s.Package + "|" + s.State();
}

// Keeps the library's own order, so the tests that compare these lines check the sorting as well.
std::vector<std::string> Lines(const SkinLibrary& library) {
  std::vector<std::string> out;
  for (const LibrarySkin& s : library.Skins) out.push_back(Line(s));
  return out;
}

// What the library says of one package, in the engine's terms: every INT entry, and whether
// its texture is there.
std::map<std::string, bool> LibraryEntries(const SkinLibrary& library, const std::string& package) {
  std::map<std::string, bool> out;
  for (const LibrarySkin& s : library.Skins) {
    if (!SameText(s.Package, package)) continue;
    for (const std::string& t : s.Textures) out[LowerCase(t)] = true;
    // Has to come after the loop over Textures, because that list holds missing textures too:
    // nowl2zed stands at the end of the owl's Textures although the package lacks it. The later
    // false replaces the true.
    for (const std::string& m : s.Missing) out[LowerCase(m)] = false;
  }
  return out;
}

// Brings the engine's names to the lower-case keys that LibraryEntries uses, so the two maps can
// be compared directly.
std::map<std::string, bool> Lowered(const std::map<std::string, bool>& entries) {
  std::map<std::string, bool> out;
  for (const auto& [name, loads] : entries) out[LowerCase(name)] = loads;
  return out;
}

TEST(GameSkins, CompiledDemoProjectsInstalled) {
  test::TempDir dir;
  test::DemoGameFolder game(dir);
  auto ws = test::OpenWorkspace(game.Home);
  const SkinLibrary library = ReadGameSkins(game.Game, ws->Catalogue);
  // The Loose package is a copy of the demo's textures without an INT file. Its skins are found
  // from the texture names, which is why their descriptions are empty while code and team are
  // still known.
  const std::string noInt = "no INT file names it (the game does not list it)";
  EXPECT_EQ(Lines(library),
            (std::vector<std::string>{
                "Korvane Demo Figure|dsrt|Desert Ranger|||KorvaneDemoSkins_Demo|ok",
                "Korvane Demo Figure|stel|Steel Guard||0|KorvaneDemoSkins_Demo|ok",
                "Korvane Demo Figure|dsrt||||KorvaneDemoSkins_Loose|" + noInt,
                "Korvane Demo Figure|stel|||0|KorvaneDemoSkins_Loose|" + noInt,
                "Korvane Demo Figure|dsrt|Desert Ranger|||KorvaneDemoSkins_Owl|ok",
                "Korvane Demo Figure|nowl|Night Owl|ann=Ann,zed=Zed|1|KorvaneDemoSkins_Owl|"
                "1 texture missing: KorvaneDemoSkins_Owl.nowl2zed",
                "Korvane Demo Figure|stel|Steel Guard||0|KorvaneDemoSkins_Owl|ok",
            }));
  EXPECT_TRUE(library.Notes.empty());
  // Skins 0 and 1 belong to Demo, 2 and 3 to Loose, and 4 is the owl package's dsrt, so index 5 is
  // nowl. Adding a skin or package to the fixture shifts this.
  const LibrarySkin& owl = library.Skins[5];
  EXPECT_EQ(owl.Location.File, game.Game + "/Textures/KorvaneDemoSkins_Owl.utx");
  EXPECT_EQ(owl.Location.IntFile, game.Game + "/System/KorvaneDemoSkins_Owl.int");
  // The talk textures are the skin's too: the face's under the face.
  EXPECT_EQ(owl.Textures, (std::vector<std::string>{
                              "KorvaneDemoSkins_Owl.nowl1", "KorvaneDemoSkins_Owl.nowl1T_1",
                              "KorvaneDemoSkins_Owl.nowl2", "KorvaneDemoSkins_Owl.nowl2ann",
                              "KorvaneDemoSkins_Owl.nowl3", "KorvaneDemoSkins_Owl.nowl5",
                              "KorvaneDemoSkins_Owl.nowl5ann", "KorvaneDemoSkins_Owl.nowl2zed"}));
}

TEST(GameSkins, AgreesWithTheGamesPlayerSetup) {
  KORVANE_REQUIRE_GAME_CHECK();
  test::TempDir dir;
  test::DemoGameFolder game(dir);
  auto ws = test::OpenWorkspace(game.Home);
  const SkinLibrary library = ReadGameSkins(game.Game, ws->Catalogue);
  const std::string t = game.Game + "/Textures/", s = game.Game + "/System/";
  const auto engine = test::RunGameCheck(
      {"--int", s + "KorvaneDemoSkins_Demo.int", "--int", s + "KorvaneDemoSkins_Owl.int", "--skins",
       "KorvaneDemoSkins_Demo.", "--skins", "KorvaneDemoSkins_Owl.", "--skins",
       "KorvaneDemoSkins_Loose.", t + "KorvaneDemoSkins_Demo.utx", t + "KorvaneDemoSkins_Owl.utx",
       t + "KorvaneDemoSkins_Loose.utx"});
  // Loose is left out on purpose of the comparison: the library lists its textures, but the engine
  // has no entries for it, so including it would make the maps differ. The check on the engine's
  // output below covers that package instead.
  std::map<std::string, bool> ours;
  for (const char* package : {"KorvaneDemoSkins_Demo", "KorvaneDemoSkins_Owl"})
    for (const auto& e : LibraryEntries(library, package)) ours.insert(e);
  EXPECT_EQ(ours, Lowered(test::EngineSkinEntries(engine))) << engine.Out;
  // The package without an INT file: the engine finds nothing, as the library says.
  EXPECT_NE(engine.Out.find("FAIL skins KorvaneDemoSkins_Loose.: the game finds no skin entries"),
            std::string::npos)
      << engine.Out;
}

TEST(GameSkins, TheNaliCowsSkins) {
  KORVANE_REQUIRE_FIXTURES();
  const std::string fixtures = (test::SharedFixtures() / "ut99").string();
  test::TempDir dir;
  fs::create_directories(dir.Path() / "game" / "System");
  fs::copy_file(fixtures + "/tcowmeshskins.int", dir.File("game/System/tcowmeshskins.int"));
  fs::copy_file(fixtures + "/epiccustommodels.u", dir.File("game/System/epiccustommodels.u"));
  // With an empty catalogue the model's name comes from the package name, "TCowMeshSkins" without
  // "Skins", and each state begins with "model not installed". The codes keep the spelling of the
  // INT file, as in "AtomicCow".
  ModelCatalogue none;
  const SkinLibrary library = ReadGameSkins(dir.File("game"), none);
  // The textures sit in a group of the models' package, which the game does not find by the
  // INT's package name: listed, but nothing to load.
  EXPECT_EQ(
      Lines(library),
      (std::vector<std::string>{
          "TCowMesh|AtomicCow|Atomic Cow||0123|TCowMeshSkins|model not installed; package not "
          "found",
          "TCowMesh|WarCow|War Cow||0123|TCowMeshSkins|model not installed; package not found"}));
  // The comparison above needs no engine. Without a configured script the test ends at this point
  // as passed, not as skipped.
  if (test::GameCheckScript().empty()) return;
  const auto engine = test::RunGameCheck({"--int", fixtures + "/tcowmeshskins.int", "--skins",
                                          "TCowMeshSkins.", fixtures + "/epiccustommodels.u"});
  EXPECT_EQ(LibraryEntries(library, "TCowMeshSkins"), Lowered(test::EngineSkinEntries(engine)))
      << engine.Out;
}

TEST(GameSkins, FoldersFoundIgnoringCaseAndLocalizedIntFiles) {
  test::TempDir dir;
  test::DemoGameFolder demo(dir);
  // The same skins in a folder spelled as a Linux copy of a Windows game may spell it.
  const std::string game = dir.File("other");
  fs::create_directories(game + "/system");
  fs::create_directories(game + "/SystemLocalized/det");
  fs::create_directories(game + "/TEXTURES");
  fs::copy_file(demo.DemoUtx, game + "/TEXTURES/korvanedemoskins_demo.UTX");
  // The owl package is placed outside the textures folder and with the extension .u, so the search
  // for a package must cover both.
  fs::copy_file(demo.OwlUtx, game + "/system/KorvaneDemoSkins_Owl.u");
  fs::copy_file(demo.DemoInt, game + "/SystemLocalized/KORVANEDEMOSKINS_DEMO.INT");
  // One INT file lies directly in SystemLocalized and this one in a language folder below it.
  // OwlInt is the compiled file, without the line for the face zed that the fixture adds to its
  // installed copy, so nowl is "ok" here and has no missing texture.
  fs::copy_file(demo.OwlInt, game + "/SystemLocalized/det/KorvaneDemoSkins_Owl.int");
  auto ws = test::OpenWorkspace(demo.Home);
  const SkinLibrary library = ReadGameSkins(game, ws->Catalogue);
  std::vector<std::string> got;
  for (const LibrarySkin& s : library.Skins)
    got.push_back(s.Package + " " + s.Code + " " + s.State());
  EXPECT_EQ(got, (std::vector<std::string>{
                     "KorvaneDemoSkins_Demo dsrt ok", "KorvaneDemoSkins_Demo stel ok",
                     "KorvaneDemoSkins_Owl dsrt ok", "KorvaneDemoSkins_Owl nowl ok",
                     "KorvaneDemoSkins_Owl stel ok"}));
  // Index 3 is nowl, after the two Demo skins and the owl package's dsrt. The path must carry the
  // folder's spelling on disk, "system", and not a standard one.
  EXPECT_EQ(library.Skins[3].Location.File, game + "/system/KorvaneDemoSkins_Owl.u");
}

TEST(GameSkins, TheModelAPackageBelongsTo) {
  test::TempDir dir;
  test::DemoGameFolder demo(dir);
  auto ws = test::OpenWorkspace(demo.Home);
  const std::string game = dir.File("other");
  fs::create_directories(game + "/System");
  fs::create_directories(game + "/Textures");
  // Named for another model: that model's, though the demo's patterns read its names.
  test::WriteFileText(
      game + "/System/SoldierSkins.int",
      "[Public]\r\nObject=(Name=SoldierSkins.dsrt1,Class=Texture,Description=A)\r\n");
  // Named for no model: the model whose patterns read all its names.
  test::WriteFileText(game + "/System/Plain.int",
                      "[Public]\r\nObject=(Name=Plain.dsrt1,Class=Texture,Description=B)\r\n"
                      "Object=(Name=Plain.dsrt3,Class=Texture)\r\n");
  // Supplies dsrt1 and dsrt3 under the package name Plain, so the skin is "ok". The copy also
  // holds stel's textures, but Plain.int does not name them and no stel skin is expected: once an
  // INT file has entries, they decide what is listed.
  fs::copy_file(demo.DemoUtx, game + "/Textures/Plain.utx");
  // A name the demo's patterns do not read (section 4): no model.
  test::WriteFileText(game + "/System/Odd.int",
                      "[Public]\r\nObject=(Name=Odd.dsrt4,Class=Texture,Description=C)\r\n");
  const SkinLibrary library = ReadGameSkins(game, ws->Catalogue);
  // Shows that the model's name sorts before the package's. By package alone Odd would come before
  // Plain, but Plain belongs to "Korvane Demo Figure" and so leads.
  EXPECT_EQ(Lines(library),
            (std::vector<std::string>{
                "Korvane Demo Figure|dsrt|B|||Plain|ok",
                "Odd|dsrt|C|||Odd|model not installed; package not found",
                "Soldier|dsrt|A|||SoldierSkins|model not installed; package not found"}));
}

// A missing folder yields a note, whereas a package that cannot be read still yields its skin,
// because the INT file names it; the trouble then appears in the skin's state.
TEST(GameSkins, MissingAndDamagedFolders) {
  test::TempDir dir;
  ModelCatalogue none;
  EXPECT_EQ(ReadGameSkins("", none).Notes,
            std::vector<std::string>{"No game folder is configured."});
  EXPECT_EQ(
      ReadGameSkins(dir.File("none"), none).Notes,
      std::vector<std::string>{"The game folder \"" + dir.File("none") + "\" does not exist."});
  fs::create_directories(dir.Path() / "g" / "System");
  fs::create_directories(dir.Path() / "g" / "Textures");
  test::WriteFileText(dir.File("g/System/BadSkins.int"),
                      "[Public]\r\nObject=(Name=BadSkins.abcd1,Class=Texture,Description=A)\r\n");
  test::WriteFileText(dir.File("g/Textures/BadSkins.utx"), "not a package");
  const SkinLibrary library = ReadGameSkins(dir.File("g"), none);
  ASSERT_EQ(library.Skins.size(), 1u);
  // rfind with position 0 tests whether the state starts with this text. The reader's own reason
  // follows it and is left open.
  EXPECT_EQ(library.Skins[0].State().rfind("model not installed; package unreadable: ", 0), 0u)
      << library.Skins[0].State();
}

}  // namespace
}  // namespace korvane
