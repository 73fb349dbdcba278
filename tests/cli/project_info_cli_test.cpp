// korvane-cli project info on the demo, on a Windows-made project and on a damaged one.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo/demo_writer.h"
#include "image/image_io.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// Checks the report that project info prints: the skins, the sections with the state of each
// texture file, and a verdict on whether the project is complete. Both tests start from a home
// folder filled by the demo command. The first reads the demo as it is, then a copy with one
// damaged picture; the second writes its own project with Windows line ends and paths. The exit
// code follows the verdict, 0 for a complete project and 1 for one with problems, so both are
// checked together.
TEST(ProjectInfoCli, ListsTheDemoAndExitsZero) {
  test::TempDir dir;
  const std::string home = dir.File("home");
  ASSERT_EQ(test::RunCli({"demo", home}).Code, 0);
  const std::string project = home + "/" + kDemoProjectFile;
  auto run = test::RunCli({"project", "info", project, "--home", home});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("skin\tdsrt\tDesert Ranger\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("section\t1\t"), std::string::npos);
  EXPECT_NE(run.Out.find("\tok\n"), std::string::npos);
  EXPECT_EQ(run.Out.substr(run.Out.size() - 9), "complete\n");

  // Moved with another program folder, it still finds its textures; a damaged one is named.
  test::TempDir other;
  std::filesystem::copy(home, other.File("copy"), std::filesystem::copy_options::recursive);
  std::filesystem::path copied = other.File("copy") / std::filesystem::path(project).filename();
  std::string damaged;
  // Takes the first picture met outside CustomModels. The order of a directory walk is not
  // specified, so the test must not depend on which picture it gets.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(other.File("copy")))
    if (damaged.empty() &&
        (entry.path().extension() == ".bmp" || entry.path().extension() == ".png") &&
        entry.path().string().find("CustomModels") == std::string::npos)
      damaged = entry.path().string();
  ASSERT_FALSE(damaged.empty());
  // Forty bytes are too few for a usable picture, but the file still exists, so it must be
  // reported as unreadable and not as missing.
  std::filesystem::resize_file(damaged, 40);
  auto moved = test::RunCli({"project", "info", copied.string(), "--home", other.File("copy")});
  EXPECT_EQ(moved.Code, 1);
  EXPECT_NE(moved.Out.find(damaged + "\tunreadable ("), std::string::npos) << moved.Out;
  // No texture may be missing, which shows that the paths were resolved against the copied folder
  // given with --home.
  EXPECT_EQ(moved.Out.find("missing"), std::string::npos) << moved.Out;
}

TEST(ProjectInfoCli, AWindowsMadeProjectAndItsFindings) {
  test::TempDir top;
  const std::string home = top.File("home");
  ASSERT_EQ(test::RunCli({"demo", home}).Code, 0);
  const std::filesystem::path root(home);
  // Backslashes, a path relative to the program folder, a missing file and an odd size.
  std::filesystem::create_directories(root / "Skins");
  WriteImageFile(home + "/Skins/odd.bmp", Bitmap(100, 60, PixelFormat::Bits24));
  std::string model;
  // The model's name is read from the demo project, so the project written below refers to a model
  // that the home folder really has.
  for (const auto& entry : std::filesystem::directory_iterator(root))
    if (entry.path().extension() == ".kvr") {
      std::string text = test::ReadFileText(entry.path());
      size_t at = text.find("Model=");
      // "Model=" is 6 characters long, so the value starts at at + 6 and runs to the line end. For
      // "Model=abc" at position 0 the line ends at 9, and 9 - 0 - 6 = 3 characters are taken.
      model = text.substr(at + 6, text.find_first_of("\r\n", at) - at - 6);
    }
  ASSERT_FALSE(model.empty());
  // Elsewhere than the program folder, as a project copied from Windows would be.
  const std::string project = top.File(model + "SkinsWin.kvr");
  test::WriteFileText(project,
                      "[General]\r\nModel=" + model +
                          "\r\n[Groups]\r\nabcd=Old Skin\r\n"
                          "[abcd#1#< Default > ()]\r\nFilename=Skins\\odd.bmp\r\n"
                          "[abcd#2#< Default > ()]\r\nFilename=C:\\UnrealTournament\\gone.bmp\r\n");
  auto run = test::RunCli({"project", "info", project, "--home", home});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Out.find("skin\tabcd\tOld Skin\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(home + "/Skins/odd.bmp\twrong size (100x60"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("C:/UnrealTournament/gone.bmp\tmissing\n"), std::string::npos) << run.Out;
  // The findings: the reasons, then each missing texture on a line of its own.
  const std::string findings = run.Out.substr(run.Out.find("incomplete\n"));
  EXPECT_NE(findings.find("\nOld Skin (abcd)."), std::string::npos) << findings;
  EXPECT_NE(findings.find(" does not have enough textures.\n"), std::string::npos) << findings;
  EXPECT_NE(findings.find("\nneeds\tOld Skin (abcd)."), std::string::npos) << findings;
  EXPECT_EQ(findings.find("Do you want to continue?"), std::string::npos) << findings;

  // The length is given explicitly: three control characters and the seven letters of "garbage"
  // make 10.
  test::WriteFileText(top.File("noise.kvr"), std::string("\x01\x02\x03garbage", 10));
  auto refused = test::RunCli({"project", "info", top.File("noise.kvr"), "--home", home});
  EXPECT_EQ(refused.Code, 1);
  EXPECT_NE(refused.Err.find("is not a Korvane project."), std::string::npos) << refused.Err;
  // An unknown project subcommand is a usage mistake, hence 2 and not 1.
  EXPECT_EQ(test::RunCli({"project", "list"}).Code, 2);
}

}  // namespace
}  // namespace korvane
