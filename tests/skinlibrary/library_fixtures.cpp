/*
 * Builds a game folder from skins compiled on the spot and turns the game check's report into a
 * map that tests can compare. The DemoGameFolder constructor compiles the demo project, adds a
 * third skin to the same open workspace, compiles again under another project name, and then
 * installs the results. The order matters: the first package must be finished before the new skin
 * goes in.
 */
#include "skinlibrary/library_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "project/skin_commands.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"

namespace korvane::test {

namespace fs = std::filesystem;

void WriteGameConfig(const std::string& home, const std::string& game) {
  WriteFileText(home + "/korvane.ini",
                "[Configuration]\r\nUnrealTournamentDirectory=" + game + "\r\n");
}

DemoGameFolder::DemoGameFolder(const TempDir& dir) {
  DemoProject demo(dir);
  Workspace& ws = *demo.Ws;
  Home = demo.ProgramFolder;
  Game = dir.File("game");
  const CompiledFiles first = CompileWorkspace(ws, demo.Dialogs);
  DemoUtx = first.Utx;
  DemoInt = first.Int;

  TreeNode* skin = ws.Tree.AddSkin(SkinCaption("Night Owl", "nowl"));
  for (auto& entry : ws.CurrentModel.Parts) ws.Tree.AddSection(skin, entry.Name, entry.Part.get());
  int seed = 1;
  for (const auto& section : skin->Children())
    AddPictureTexture(ws, section.get(), "", "< Default >", seed++);
  // Children follow the model's sections 1, 2, 3 and 5, so index 3 is section 5. These three lines
  // become nowl1T_1, nowl2ann and nowl5ann.
  AddPictureTexture(ws, skin->Child(0), "t_1", "<Blue Team>", seed++);
  AddPictureTexture(ws, skin->Child(1), "ann", "< Default >Ann", seed++);
  AddPictureTexture(ws, skin->Child(3), "ann", "< Default >Ann", seed++);
  // Gives the second compile files of its own, so the first pair still exists when it is copied
  // below.
  ws.ProjectFile = Home + "/KorvaneDemoSkins_Owl.kvr";
  const CompiledFiles second = CompileWorkspace(ws, demo.Dialogs);
  OwlUtx = second.Utx;
  OwlInt = second.Int;

  fs::create_directories(Game + "/Textures");
  fs::create_directories(Game + "/System");
  fs::copy_file(DemoUtx, Game + "/Textures/KorvaneDemoSkins_Demo.utx");
  fs::copy_file(DemoInt, Game + "/System/KorvaneDemoSkins_Demo.int");
  fs::copy_file(OwlUtx, Game + "/Textures/KorvaneDemoSkins_Owl.utx");
  // Only the installed INT file gains the line for zed; OwlInt stays as compiled, and tests may
  // copy it without the missing texture.
  WriteFileText(
      Game + "/System/KorvaneDemoSkins_Owl.int",
      ReadFileText(OwlInt) +
          "Object=(Name=KorvaneDemoSkins_Owl.nowl2zed,Class=Texture,Description=\"Zed\")\r\n");
  fs::copy_file(DemoUtx, Game + "/Textures/KorvaneDemoSkins_Loose.utx");
  WriteGameConfig(Home, Game);
}

std::map<std::string, bool> EngineSkinEntries(const GameCheckResult& result) {
  std::map<std::string, bool> out;
  for (const char* lead : {"ok   skin ", "FAIL skin "})
    for (const std::string& line : result.Lines(lead)) {
      const size_t start = std::string(lead).size();
      const size_t end = line.find(' ', start);
      if (end == std::string::npos) continue;
      // The wording decides, not the lead: a FAIL line without "does not load" counts as loading.
      out[line.substr(start, end - start)] = line.find("does not load") == std::string::npos;
    }
  return out;
}

}  // namespace korvane::test
