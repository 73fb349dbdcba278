// The bonus pack's Nali Cow names its skins' textures outright (the skin's own texture called
// as the skin, its talk texture skin + "Face", a fixed pack texture and team textures that
// name no skin): the model compiled from the game's package explains them, its skins open as
// a project, and that project compiles to names the game's player setup lists and loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_runner.h"
#include "support/game_check.h"
#include "support/int_lines.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The lines of section [name] of a model extension, up to the next blank line.
std::vector<std::string> SectionLines(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  size_t at = text.find("[" + name + "]\r\n");
  if (at == std::string::npos) return out;
  at = text.find("\r\n", at) + 2;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    if (line.empty()) break;
    out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

TEST(CowSkinsCli, TheModelExplainsItsOwnSkinsAndTheyCompileBack) {
  KORVANE_REQUIRE_FIXTURES();
  const std::string fixtures = (test::SharedFixtures() / "ut99").string();
  test::TempDir dir;
  const std::string home = dir.File("home");
  fs::create_directories(home);
  auto model = test::RunCli({"model-compile", fixtures + "/multimesh.int", "--model", "Nali Cow",
                             "--no-compress", "--home", home});
  ASSERT_EQ(model.Code, 0) << model.Err;
  const std::string kvre = test::ReadFileText(home + "/CustomModels/TCowMesh.kvre");
  EXPECT_EQ(SectionLines(kvre, "Section2"),
            (std::vector<std::string>{"Name=SKIN1", "FormatNoTeamNoFace=%SKIN%", "TwoSided=Yes"}));
  EXPECT_EQ(SectionLines(kvre, "Section3"),
            (std::vector<std::string>{"Name=SKIN2", "Team=Yes", "FormatTeamNoFace=T_cow_%TEAM%",
                                      "FormatNoTeamNoFace=cowpack"}));
  EXPECT_EQ(SectionLines(kvre, "Section5"),
            (std::vector<std::string>{"Name=Talk Texture", "Face=Yes", "OneMipMap=Yes",
                                      "LODSetWorld=Yes", "TextureSize=64x64", "TalkTexture=Yes",
                                      "FormatNoTeamNoFace=%SKIN%Face"}));

  // The Nali and the Skaarj name their skins' textures skin + section number, as the default
  // patterns do: nothing is derived for them.
  for (const char* other : {"Nali", "Skaarj Hybrid"}) {
    auto compiledModel = test::RunCli({"model-compile", fixtures + "/multimesh.int", "--model",
                                       other, "--no-compress", "--home", home});
    ASSERT_EQ(compiledModel.Code, 0) << other << compiledModel.Err;
  }
  for (const char* file : {"tnalimesh.kvre", "TSkM.kvre"})
    EXPECT_EQ(test::ReadFileText(home + "/CustomModels/" + file).find("FormatNoTeamNoFace"),
              std::string::npos)
        << file;

  // The skins sit in the group TCowMeshSkins of the models' package, as the INT file names them.
  auto opened =
      test::RunCli({"open-package", fixtures + "/epiccustommodels.u", "--int",
                    fixtures + "/tcowmeshskins.int", "-o", dir.File("out"), "--home", home});
  ASSERT_EQ(opened.Code, 0) << opened.Err;
  const std::string project = dir.File("out/TCowMeshSkins.kvr");
  EXPECT_EQ(opened.Out.substr(0, opened.Out.find('\n')), project);
  // Only the picture nothing in the game names is left out.
  EXPECT_NE(opened.Err.find("left out:\nCOW-face"), std::string::npos) << opened.Err;
  const std::string kvr = test::ReadFileText(project);
  EXPECT_NE(kvr.find("[Groups]\r\natomiccow=Atomic Cow\r\nwarcow=War Cow\r\n"), std::string::npos)
      << kvr;

  // Atomic Cow lacks nothing without a pack texture of its own: the skins share one.
  auto compiled = test::RunCli({"compile", project, "--home", home});
  ASSERT_EQ(compiled.Code, 0) << compiled.Err;
  EXPECT_EQ(compiled.Err.find("incomplete"), std::string::npos) << compiled.Err;
  const std::string intFile = dir.File("out/TCowMeshSkins.int");
  EXPECT_EQ(test::IntObjectLines(test::ReadFileText(intFile)),
            test::IntObjectLines(test::ReadFileText(fixtures + "/tcowmeshskins.int")));

  // The package compiled from the project opens again as the same project: the textures the
  // skins share stay with the first skin the INT file lists.
  auto reopened = test::RunCli(
      {"open-package", dir.File("out/TCowMeshSkins.utx"), "-o", dir.File("again"), "--home", home});
  ASSERT_EQ(reopened.Code, 0) << reopened.Err;
  ASSERT_EQ(
      test::RunCli({"compile", dir.File("again/TCowMeshSkins.kvr"), "--yes", "--home", home}).Code,
      0);
  EXPECT_EQ(test::ReadFileText(dir.File("again/TCowMeshSkins.int")), test::ReadFileText(intFile));
  EXPECT_EQ(test::RunCli({"package", "exports", dir.File("again/TCowMeshSkins.utx")}).Out,
            test::RunCli({"package", "exports", dir.File("out/TCowMeshSkins.utx")}).Out);

  if (test::GameCheckScript().empty()) GTEST_SKIP() << "the game's engine is not there to judge";
  const auto engine = test::RunGameCheck(
      {"--int", intFile, "--skins", "TCowMeshSkins.", dir.File("out/TCowMeshSkins.utx")});
  EXPECT_EQ(engine.Code, 0) << engine.Out;
  EXPECT_EQ(engine.Lines("ok   TCowMeshSkins.utx"),
            std::vector<std::string>{"ok   TCowMeshSkins.utx: 9 of 9 textures exported"})
      << engine.Out;
  EXPECT_EQ(engine.Lines("ok   skins"),
            std::vector<std::string>{"ok   skins TCowMeshSkins.: the game lists 6 entries"})
      << engine.Out;
  EXPECT_TRUE(engine.Lines("FAIL").empty()) << engine.Out;
}

}  // namespace
}  // namespace korvane
