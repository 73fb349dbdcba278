/*
 * Compiles small projects built by a fixture and checks the package bytes, the dialog texts, the
 * outcomes and the window state left behind. The export order is checked with a small table walker
 * written here, so that test doesn't depend on the package library. The other tests queue dialog
 * answers first, compile, then compare messages and files on disk. A fixture keeps its dialogs,
 * folder and enabled log between compiles, which is why later checks on a reused fixture look at
 * the last message.
 */
#include "compiler/compile_project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/compile_fixture.h"
#include "models/model_description.h"
#include "platform/byte_reader.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/compact_index.h"

namespace korvane {
namespace {

using test::CompileFixture;
using Fixture = CompileFixture;

// One export table row with name and class resolved to text; PackageRef stays the raw stored
// reference.
struct ExportInfo {
  std::string Name, Class;
  int32_t PackageRef;
};

// Returns the exports in table order. Each export's class must be an import, since a zero or
// positive class reference has no slot in importNames.
std::vector<ExportInfo> Exports(const std::vector<uint8_t>& file) {
  ByteReader r(file);
  r.Seek(12);
  // The header stores count and offset pairs for names, exports and imports in this order. Each
  // declarator finishes before the next starts, so the reads can't swap.
  int32_t nameCount = r.ReadInt32(), nameOffset = r.ReadInt32();
  int32_t exportCount = r.ReadInt32(), exportOffset = r.ReadInt32();
  int32_t importCount = r.ReadInt32(), importOffset = r.ReadInt32();
  std::vector<std::string> names;
  r.Seek(static_cast<size_t>(nameOffset));
  for (int i = 0; i < nameCount; ++i) {
    names.push_back(r.ReadFixedString(r.ReadByte()));
    // Skips the name's flags so the next entry starts at its length byte.
    r.ReadInt32();
  }
  // Imports are parsed before exports, although their header pair comes last, because the export
  // loop looks up class names here.
  std::vector<std::string> importNames;
  r.Seek(static_cast<size_t>(importOffset));
  for (int i = 0; i < importCount; ++i) {
    // Only the object name is kept, but the fields before it still have to be decoded: compact
    // indices vary in length, so no fixed skip would reach it.
    ReadCompactIndex(r);
    ReadCompactIndex(r);
    r.ReadInt32();
    importNames.push_back(names[static_cast<size_t>(ReadCompactIndex(r))]);
  }
  std::vector<ExportInfo> out;
  r.Seek(static_cast<size_t>(exportOffset));
  for (int i = 0; i < exportCount; ++i) {
    int32_t cls = ReadCompactIndex(r);
    ReadCompactIndex(r);
    int32_t pkg = r.ReadInt32();
    std::string name = names[static_cast<size_t>(ReadCompactIndex(r))];
    r.ReadInt32();
    int32_t size = ReadCompactIndex(r);
    // The data offset is stored only for a non-empty export; reading it regardless would shift
    // every later row.
    if (size > 0) ReadCompactIndex(r);
    // Negative references count imports from -1, so -1 gives importNames[0] and -3 gives
    // importNames[2].
    out.push_back({name, importNames[static_cast<size_t>(-cls - 1)], pkg});
  }
  return out;
}

std::vector<std::string> Names(const std::vector<ExportInfo>& e) {
  std::vector<std::string> out;
  for (const auto& x : e) out.push_back(x.Name);
  return out;
}

// The same two skins with two textures each are written in every mode, so only the palette exports
// vary: four, two or one, giving lists of 10, 8 and 7 names.
TEST(Compile, ExportOrderPerPaletteMode) {
  for (PaletteMode mode :
       {PaletteMode::OnePerTexture, PaletteMode::OnePerSkin, PaletteMode::OneForAll}) {
    Fixture f;
    f.options.ReducePalettes = mode;
    TreeNode* a = f.Skin("abcd");
    f.Texture(a, "", 1);
    f.Texture(a, "t_0", 2);
    TreeNode* b = f.Skin("efgh");
    f.Texture(b, "", 3);
    f.Texture(b, "t_0", 4);
    CompiledFiles files = WritePackageFiles(f.Request());
    auto exports = Exports(test::ReadFileBytes(files.Utx));
    std::vector<std::string> want;
    switch (mode) {
      case PaletteMode::OnePerTexture:
        // Each palette comes directly before its texture, and numbering runs on across skins: efgh
        // starts at Palette3.
        want = {"abcd", "Palette1", "abcd1", "Palette2", "abcd1T_0",
                "efgh", "Palette3", "efgh1", "Palette4", "efgh1T_0"};
        break;
      case PaletteMode::OnePerSkin:
        want = {"abcd", "Palette_abcd", "abcd1", "abcd1T_0",
                "efgh", "Palette_efgh", "efgh1", "efgh1T_0"};
        break;
      case PaletteMode::OneForAll:
        // The shared palette follows the first skin's export, ahead of the first texture that
        // needs it; efgh adds none.
        want = {"abcd", "Palette_All", "abcd1", "abcd1T_0", "efgh", "efgh1", "efgh1T_0"};
        break;
    }
    EXPECT_EQ(Names(exports), want);
    EXPECT_EQ(test::ReadFileText(files.Int).substr(0, 10), "[Public]\r\n");
  }
}

TEST(Compile, CompletenessQuestion) {
  Fixture f(TModeloPart::NeedsDefault | TModeloPart::NeedsTeam);
  TreeNode* a = f.Skin("abcd");
  // Only the red team texture exists, so abcd lacks the default and three teams, while the empty
  // efgh lacks all five.
  f.Texture(a, "t_0", 1);
  f.Skin("efgh");
  f.dialogs.Answers = {MsgResult::No};
  // An older package at the output path shows that answering No leaves existing files untouched.
  test::WriteFileText(f.dir.File("soldierSkins_x.utx"), "old");
  EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Files), CompileOutcome::Stopped);
  EXPECT_EQ(test::ReadFileText(f.dir.File("soldierSkins_x.utx")), "old");
  auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "Error, project is incomplete!");
  EXPECT_EQ(boxes[0].Text,
            "Skin abcd (abcd).Body needs a default texture.\r\n"
            "Skin abcd (abcd).Body needs all default team textures.\r\n"
            "Skin efgh (efgh).Body does not have enough textures.\r\n"
            "\r\nMissing textures:"
            "\r\nSkin abcd (abcd).Body: < Default >"
            "\r\nSkin abcd (abcd).Body: <Blue Team>"
            "\r\nSkin abcd (abcd).Body: <Green Team>"
            "\r\nSkin abcd (abcd).Body: <Gold Team>"
            "\r\nSkin efgh (efgh).Body: < Default >"
            "\r\nSkin efgh (efgh).Body: <Red Team>"
            "\r\nSkin efgh (efgh).Body: <Blue Team>"
            "\r\nSkin efgh (efgh).Body: <Green Team>"
            "\r\nSkin efgh (efgh).Body: <Gold Team>"
            "\r\n\r\nDo you want to continue?");
  // The question comes before the window is disabled, so a stopped compile logs no change at all.
  EXPECT_TRUE(f.enabledLog.empty());

  // A project without skins still raises the question, and Yes lets it pass.
  ArbolTexturas empty;
  empty.AddProject("P (x)");
  test::ScriptedDialogs d;
  d.Answers = {MsgResult::Yes};
  EXPECT_TRUE(CheckProjectComplete(empty, d));
  EXPECT_EQ(d.Messages()[0].Text,
            "There isn't any skins in the project.\r\n\r\nDo you want to continue?");
}

// Faces, team faces and a section without any texture or need; a long list is cut short.
TEST(Compile, CompletenessListNamesEachMissingTexture) {
  {
    Fixture f(TModeloPart::NeedsFace | TModeloPart::NeedsTeamFace);
    TreeNode* a = f.Skin("abcd");
    // This faceless default doesn't meet the face requirement, so it is still listed below. The
    // two team faces differ in the case of their T, and both count.
    f.Texture(a, "", 1);
    f.Texture(a, "t_1big", 2);
    f.Texture(a, "T_3big", 3);
    f.dialogs.Answers = {MsgResult::Yes};
    EXPECT_TRUE(CheckProjectComplete(f.tree, f.dialogs));
    EXPECT_EQ(f.dialogs.Messages()[0].Text,
              "Skin abcd (abcd).Body needs a face texture.\r\n"
              "Skin abcd (abcd).Body needs all team textures with face.\r\n"
              "\r\nMissing textures:"
              "\r\nSkin abcd (abcd).Body: < Default > with a face"
              "\r\nSkin abcd (abcd).Body: <Red Team> with a face"
              "\r\nSkin abcd (abcd).Body: <Green Team> with a face"
              "\r\n\r\nDo you want to continue?");
  }
  {
    // Without any specific need, an empty section is still incomplete and is reported as lacking
    // any texture.
    Fixture f;
    f.Skin("abcd");
    f.dialogs.Answers = {MsgResult::No};
    EXPECT_FALSE(CheckProjectComplete(f.tree, f.dialogs));
    EXPECT_EQ(f.dialogs.Messages()[0].Text,
              "Skin abcd (abcd).Body does not have enough textures.\r\n"
              "\r\nMissing textures:\r\nSkin abcd (abcd).Body: any texture"
              "\r\n\r\nDo you want to continue?");
  }
  {
    Fixture f(TModeloPart::NeedsDefault | TModeloPart::NeedsTeam);
    for (const char* code : {"aaaa", "bbbb", "cccc"}) f.Skin(code);  // 5 missing each
    f.dialogs.Answers = {MsgResult::No};
    EXPECT_FALSE(CheckProjectComplete(f.tree, f.dialogs));
    const std::string text = f.dialogs.Messages()[0].Text;
    // Of 15 missing textures 12 are listed: five for aaaa, five for bbbb and two for cccc, which
    // leaves 3 for the closing count.
    EXPECT_NE(
        text.find("\r\nSkin cccc (cccc).Body: < Default >\r\nSkin cccc (cccc).Body: <Red Team>"
                  "\r\n... and 3 more"),
        std::string::npos)
        << text;
    const std::string tail = "... and 3 more\r\n\r\nDo you want to continue?";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  }
}

TEST(Compile, InstallUmodAndMessages) {
  Fixture f;
  f.Texture(f.Skin("abcd"), "", 1);
  // Both target folders are created up front. The lower-case textures folder must be reused as
  // spelled, which the expected install path confirms.
  std::filesystem::create_directories(f.dir.Path() / "game" / "textures");
  std::filesystem::create_directories(f.dir.Path() / "game" / "System");
  EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Install), CompileOutcome::Compiled);
  EXPECT_EQ(f.dialogs.Messages().back().Text,
            "Project compiled and installed under " + f.dir.File("game") +
                "\r\n\r\nFiles written in " + f.dir.Path().string() +
                ":\r\nsoldierSkins_x.utx\r\nsoldierSkins_x.int\r\n\r\nInstalled as:\r\n" +
                f.dir.File("game/textures/soldierSkins_x.utx") + "\r\n" +
                f.dir.File("game/System/soldierSkins_x.int"));
  EXPECT_TRUE(std::filesystem::exists(f.dir.Path() / "game" / "textures" / "soldierSkins_x.utx"));
  EXPECT_TRUE(std::filesystem::exists(f.dir.Path() / "game" / "System" / "soldierSkins_x.int"));
  EXPECT_EQ(f.enabledLog, (std::vector<bool>{false, true}));
  EXPECT_FALSE(f.dialogs.Busy);

  // With no game folder the compile itself succeeds but installing fails, giving a warning and its
  // own outcome.
  Fixture g;
  g.Texture(g.Skin("abcd"), "", 1);
  EXPECT_EQ(CompileProject(g.Request(), CompileTarget::Install), CompileOutcome::NotInstalled);
  EXPECT_EQ(g.dialogs.Messages().back().Title, "Compilation");
  EXPECT_EQ(g.dialogs.Messages().back().Icon, MsgIcon::Warning);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the reason after the colon open.
  EXPECT_EQ(g.dialogs.Messages().back().Text.rfind(
                "Project compiled, but it could not be installed: ", 0),
            0u);

  EXPECT_EQ(CompileProject(g.Request(), CompileTarget::Umod), CompileOutcome::Compiled);
  EXPECT_EQ(
      g.dialogs.Messages().back().Text,
      "Project compiled and UMOD created!\r\n\r\nFiles written in " + g.dir.Path().string() +
          ":\r\nsoldierSkins_x.utx\r\nsoldierSkins_x.int\r\nsoldierSkins_x.umod"
          "\r\n\r\nThe archive holds:\r\nSystem\\Manifest.ini\r\n"
          "System\\Manifest.int\r\nTextures\\soldierSkins_x.utx\r\nSystem\\soldierSkins_x.int");
  EXPECT_TRUE(std::filesystem::exists(g.dir.Path() / "soldierSkins_x.umod"));
  // Neither the failed install nor the archive build may create the game folder.
  EXPECT_FALSE(std::filesystem::exists(g.dir.Path() / "game"));

  // The message names only this run's files, so the archive made just before is not listed.
  EXPECT_EQ(CompileProject(g.Request(), CompileTarget::Files), CompileOutcome::Compiled);
  EXPECT_EQ(g.dialogs.Messages().back().Text, "Project compiled!\r\n\r\nFiles written in " +
                                                  g.dir.Path().string() +
                                                  ":\r\nsoldierSkins_x.utx\r\nsoldierSkins_x.int");
  EXPECT_EQ(g.dialogs.Messages().back().Icon, MsgIcon::Information);
}

TEST(Compile, TwiceDiffersOnlyInGuidAndTimes) {
  Fixture f;
  f.Texture(f.Skin("abcd"), "", 1);
  // The bytes are loaded into memory before the second write, which uses the same request and
  // output name.
  auto first = test::ReadFileBytes(WritePackageFiles(f.Request()).Utx);
  auto second = test::ReadFileBytes(WritePackageFiles(f.Request()).Utx);
  ASSERT_EQ(first.size(), second.size());
  size_t differing = 0;
  for (size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i];
  EXPECT_GT(differing, 0u);
  // At most 16 GUID bytes and 8 time bytes may change. The time allowance covers a single texture,
  // so adding textures here would need a larger bound.
  EXPECT_LE(differing, 16u + 8u);
}

TEST(Compile, ErrorsEnableTheWindowAgain) {
  Fixture f;
  TreeNode* a = f.Skin("abcd");
  auto t = std::make_unique<TObjetoTextura>();
  t->Filename = "/nowhere/gone.bmp";
  t->Missing = true;
  // Child(0) is the section that the fixture placed under the skin; textures hang there, not on
  // the skin itself.
  f.tree.AddTexture(a->Child(0), std::move(t));
  EXPECT_THROW(CompileProject(f.Request(), CompileTarget::Files), std::runtime_error);
  // The exception reaches the caller, yet the window is enabled again and the busy state cleared
  // on the way out.
  EXPECT_EQ(f.enabledLog, (std::vector<bool>{false, true}));
  EXPECT_FALSE(f.dialogs.Busy);
}

}  // namespace
}  // namespace korvane
