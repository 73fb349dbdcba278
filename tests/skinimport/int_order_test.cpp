// An opened package compiled again gives its INT file back: the same lines in the same order,
// and no line for a texture the original did not list.
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "compiler/utx_writer.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinimport/skin_package_import.h"
#include "support/game_check.h"
#include "support/int_lines.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The stock soldier's sections, small: teams on the first two, faces on the head and the
// talk texture, the default naming patterns.
constexpr const char* kSoldierModel =
    "[Model]\r\nFormatVersion=2\r\nName=Soldier\r\nPrefix=Soldier\r\n"
    "[Section1]\r\nName=SKIN0\r\nTeam=Yes\r\nTextureSize=8x8\r\n"
    "[Section2]\r\nName=SKIN1\r\nTeam=Yes\r\nTextureSize=8x8\r\n"
    "[Section3]\r\nName=SKIN2\r\nTextureSize=8x8\r\n"
    "[Section4]\r\nName=SKIN3\r\nFace=Yes\r\nTextureSize=8x8\r\n"
    "[Section5]\r\nName=Talk Texture\r\nFace=Yes\r\nOneMipMap=Yes\r\nTextureSize=8x8\r\n"
    "TalkTexture=Yes\r\n";

// A package holding one small texture for each name.
std::string WritePackage(const std::string& path, const std::vector<std::string>& textures) {
  UtxWriter writer(files::ChangeFileExt(files::ExtractFileName(path), ""));
  const int32_t group = writer.AddGroup("skins");
  const int32_t palette = writer.AddPalette("Palette1", group, Palette(256));
  int seed = 0;
  for (const std::string& t : textures) {
    Bitmap b(8, 8, PixelFormat::Bits8);
    b.SetIndex(0, 0, static_cast<uint8_t>(++seed));
    UtxTextureInfo info;
    info.PaletteRef = palette;
    writer.AddTexture(t, group, info, {b});
  }
  files::AtomicWrite(path, writer.Build(1, Guid{}));
  return path;
}

TEST(IntOrder, TheStockSoldiersIntFileComesBackLineForLine) {
  KORVANE_REQUIRE_FIXTURES();
  const std::string original = (test::SharedFixtures() / "ut99/SoldierSkins.int").string();
  test::TempDir dir;
  const std::string home = dir.File("home");
  fs::create_directories(home + "/CustomModels");
  test::WriteFileText(home + "/CustomModels/Soldier.kvre", kSoldierModel);
  std::vector<std::string> names;
  for (const IntObject& o : ReadIntTextures(original)) names.push_back(o.Name);
  ASSERT_EQ(names.size(), 98u);
  // The package holds its textures in another order than the INT file lists them.
  std::sort(names.begin(), names.end());
  const std::string utx = WritePackage(dir.File("SoldierSkins.utx"), names);

  auto ws = test::OpenWorkspace(home);
  const SkinPackage package = ReadSkinPackage(utx, original);
  ASSERT_EQ(ws->Catalogue.Entries.size(), 1u);
  const SkinImportResult result =
      ImportSkinPackage(*ws, package, *ws->Catalogue.Entries[0], dir.File("out"), ProjectHooks{});
  EXPECT_EQ(SkinImportReport(result), "");
  EXPECT_FALSE(ws->Options.ReducedInt);
  test::ScriptedDialogs dialogs;
  const CompiledFiles compiled = test::CompileWorkspace(*ws, dialogs);
  EXPECT_EQ(test::IntObjectLines(test::ReadFileText(compiled.Int)),
            test::IntObjectLines(test::ReadFileText(original)));
  if (!test::GameCheckScript().empty()) {
    const auto engine =
        test::RunGameCheck({"--int", compiled.Int, "--skins", "SoldierSkins.", compiled.Utx});
    EXPECT_EQ(engine.Code, 0) << engine.Out;
    EXPECT_EQ(engine.Lines("ok   skins SoldierSkins."),
              std::vector<std::string>{"ok   skins SoldierSkins.: the game lists 98 entries"})
        << engine.Out;
  }

  // The places are kept by the project file.
  ProjectHooks hooks;
  ASSERT_TRUE(SaveProject(*ws, dialogs, false));
  auto reopened = test::OpenWorkspace(home);
  ASSERT_TRUE(LoadProject(*reopened, dialogs, hooks, ws->ProjectFile));
  const CompiledFiles again = test::CompileWorkspace(*reopened, dialogs);
  EXPECT_EQ(test::ReadFileText(again.Int), test::ReadFileText(compiled.Int));
}

}  // namespace
}  // namespace korvane
