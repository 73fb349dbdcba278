// A compiled skin opened as a project and compiled again gives the same package: the same
// exports in the same order, the same pixels, the same INT lines.
#include <gtest/gtest.h>

#include "compiler/compile_project.h"
#include "models/catalogue.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinimport/skin_package_import.h"

namespace korvane {
namespace {

void ExpectSamePixels(const Bitmap& a, const Bitmap& b, const std::string& name) {
  ASSERT_EQ(a.Width(), b.Width()) << name;
  ASSERT_EQ(a.Height(), b.Height()) << name;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << name << " at " << x << "," << y;
}

// Opens the compiled files as a new project in folder, compiles it, and compares.
std::unique_ptr<Workspace> RoundTrip(const test::DemoProject& first, const CompiledFiles& compiled,
                                     const std::string& folder, test::ScriptedDialogs& dialogs) {
  auto ws = test::OpenWorkspace(first.ProgramFolder);
  SkinPackage package = ReadSkinPackage(compiled.Utx, FindIntFile(compiled.Utx));
  EXPECT_EQ(package.Int, compiled.Int);
  auto ranking = RankModels(ws->Catalogue, package);
  EXPECT_EQ(ranking.size(), 1u);
  if (ranking.empty()) return ws;
  SkinImportResult result =
      ImportSkinPackage(*ws, package, *ws->Catalogue.Entries[ranking[0].Entry], folder, ProjectHooks{});
  EXPECT_EQ(SkinImportReport(result), "");
  EXPECT_TRUE(ws->ProjectModified);
  EXPECT_EQ(ws->ProjectFile, folder + "/" + package.Name + ".kvr");
  CompiledFiles again = test::CompileWorkspace(*ws, dialogs);

  EXPECT_EQ(test::ReadFileText(again.Int), test::ReadFileText(compiled.Int));
  test::PackageView a = test::ViewPackage(compiled.Utx), b = test::ViewPackage(again.Utx);
  EXPECT_EQ(b.Exports, a.Exports);
  EXPECT_EQ(b.TexturePixels.size(), a.TexturePixels.size());
  for (const auto& [name, pixels] : a.TexturePixels) {
    auto other = b.TexturePixels.find(name);
    if (other == b.TexturePixels.end()) {
      ADD_FAILURE() << "missing texture " << name;
      continue;
    }
    ExpectSamePixels(pixels, other->second, name);
  }
  return ws;
}

TEST(SkinRoundTrip, DemoProject) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  CompiledFiles compiled = test::CompileWorkspace(*demo.Ws, demo.Dialogs);
  test::ScriptedDialogs dialogs;
  auto ws = RoundTrip(demo, compiled, dir.File("opened"), dialogs);
  // The tree reads as the original: skins with their descriptions, teams, faces.
  std::vector<std::string> want, got;
  demo.Ws->Tree.ForEach([&](TreeNode& n) { if (n.Level() > 0) want.push_back(n.Caption()); });
  ws->Tree.ForEach([&](TreeNode& n) { if (n.Level() > 0) got.push_back(n.Caption()); });
  EXPECT_EQ(got, want);
}

class SkinRoundTripModes : public ::testing::TestWithParam<PaletteMode> {};

TEST_P(SkinRoundTripModes, SkinsTeamsFacesAndTalkTexture) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  Workspace& ws = *demo.Ws;
  ws.Options.ReducePalettes = GetParam();
  TreeNode* skin = ws.Tree.AddSkin(SkinCaption("Night Owl", "nowl"));
  for (auto& entry : ws.CurrentModel.Parts) ws.Tree.AddSection(skin, entry.Name, entry.Part.get());
  int seed = 1;
  for (const auto& section : skin->Children()) {
    TreeNode* s = section.get();
    test::AddPictureTexture(ws, s, "", "< Default >", seed++);
    for (int team = 1; team <= 4; ++team) {
      test::AddPictureTexture(ws, s, Team(team).Code, Team(team).Tag, seed++);
      test::AddPictureTexture(ws, s, std::string(Team(team).Code) + "bighead", std::string(Team(team).Tag) + "Big Head", seed++);
    }
    test::AddPictureTexture(ws, s, "bighead", "< Default >Big Head", seed++);
    test::AddPictureTexture(ws, s, "ann", "< Default >Ann", seed++);
  }
  CompiledFiles compiled = test::CompileWorkspace(ws, demo.Dialogs);
  test::ScriptedDialogs dialogs;
  auto opened = RoundTrip(demo, compiled, dir.File("opened"), dialogs);
  EXPECT_EQ(opened->Options.ReducePalettes, GetParam());
}

INSTANTIATE_TEST_SUITE_P(PaletteModes, SkinRoundTripModes,
                         ::testing::Values(PaletteMode::OnePerTexture, PaletteMode::OnePerSkin, PaletteMode::OneForAll));

}  // namespace
}  // namespace korvane
