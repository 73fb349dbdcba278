// korvane-cli open-package on the compiled demo: the project it writes compiles back into
// the same INT file.
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/utx_writer.h"
#include "platform/files.h"
#include "project/app_config.h"
#include "support/cli_runner.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Drives the open-package command through test::RunCli and judges it by exit code, printed text
// and the files it leaves. Apart from the command-line mistakes, the tests first fill a home
// folder with the demo command. Three of them then compile the demo project to get the package and
// its INT file, while the one about left-out names builds a package with UtxWriter. The order
// demo, compile, open-package matters, because each step reads files the one before it wrote. All
// files lie under the test's own TempDir, so the tests share nothing on disk.
TEST(OpenPackageCli, OpensCompilesAndGivesTheSameIntBack) {
  test::TempDir dir;
  const std::string home = dir.File("home");
  ASSERT_EQ(test::RunCli({"demo", home}).Code, 0);
  auto compiled = test::RunCli({"compile", home + "/KorvaneDemoSkins_Demo.kvr", "--home", home});
  ASSERT_EQ(compiled.Code, 0) << compiled.Err;
  const std::string utx = home + "/KorvaneDemoSkins_Demo.utx";

  // No --int is given: the INT file is found because compile put it beside the .utx in the home
  // folder.
  auto opened = test::RunCli({"open-package", utx, "-o", dir.File("out"), "--home", home});
  ASSERT_EQ(opened.Code, 0) << opened.Err;
  const std::string project = dir.File("out") + "/KorvaneDemoSkins_Demo.kvr";
  // Standard output holds nothing but the project's path and a newline, so a script can pass it
  // straight to the next command.
  EXPECT_EQ(opened.Out, project + "\n");
  EXPECT_EQ(opened.Err, "");
  EXPECT_TRUE(fs::exists(dir.File("out/stel1.png")));

  // This INT file is written beside the opened project, in "out", and so does not overwrite the
  // one in the home folder it is compared with.
  auto again = test::RunCli({"compile", project, "--home", home});
  ASSERT_EQ(again.Code, 0) << again.Err;
  EXPECT_EQ(test::ReadFileText(dir.File("out/KorvaneDemoSkins_Demo.int")),
            test::ReadFileText(home + "/KorvaneDemoSkins_Demo.int"));

  // A folder in use is refused and left as it was.
  auto busy = test::RunCli({"open-package", utx, "-o", dir.File("out"), "--home", home});
  // "out" still holds the project from the first opening. Exit code 1 means a well-formed command
  // that could not be carried out; 2 is used for a mistaken command line.
  EXPECT_EQ(busy.Code, 1);
  EXPECT_EQ(busy.Err, "korvane-cli: The folder \"" + dir.File("out") +
                          "\" is not empty. Choose a new or an empty folder.\n");
}

// Names the model does not explain are listed as the package commands print names: a control
// character is escaped, so nothing reaches the terminal raw and each name stays one line.
TEST(OpenPackageCli, LeftOutNamesAreEscaped) {
  test::TempDir dir;
  const std::string home = dir.File("home");
  ASSERT_EQ(test::RunCli({"demo", home}).Code, 0);
  UtxWriter writer("KorvaneDemoSkins_x");
  const int32_t group = writer.AddGroup("abcd");
  UtxTextureInfo info;
  info.PaletteRef = writer.AddPalette("Palette1", group, Palette(256));
  // "abcd1" is a name the model explains, so it must be absent from the list below. The other two
  // cover an escape character (0x1b becomes \x1b), a newline (becomes \n) and a backslash
  // (doubled).
  for (const char* name : {"abcd1", "Bad\x1b[31mName\nX", "Back\\slash"})
    writer.AddTexture(name, group, info, {Bitmap(8, 8, PixelFormat::Bits8)});
  const std::string utx = dir.File("KorvaneDemoSkins_x.utx");
  files::AtomicWrite(utx, writer.Build(1, Guid{}));
  // The INT file has to exist beside the package under the same base name, or the command would
  // stop before it looks at any texture. An empty [Public] section is enough.
  test::WriteFileText(dir.File("KorvaneDemoSkins_x.int"), "[Public]\r\n");

  auto opened = test::RunCli({"open-package", utx, "-o", dir.File("out"), "--home", home});
  // Leaving textures out is a notice and not a failure: the exit code stays 0 and the list goes to
  // standard error.
  ASSERT_EQ(opened.Code, 0) << opened.Err;
  EXPECT_EQ(opened.Err,
            "These textures are not named as the model names its textures and were left out:\n"
            "Bad\\x1b[31mName\\nX\nBack\\\\slash\n");
}

// A package kept elsewhere finds its INT file in the System folder of the configured game.
TEST(OpenPackageCli, TheIntFileIsFoundInTheConfiguredGamesSystemFolder) {
  test::TempDir dir;
  const std::string home = dir.File("home");
  ASSERT_EQ(test::RunCli({"demo", home}).Code, 0);
  ASSERT_EQ(test::RunCli({"compile", home + "/KorvaneDemoSkins_Demo.kvr", "--home", home}).Code, 0);
  fs::create_directories(dir.Path() / "Game/System");
  fs::create_directories(dir.Path() / "Game/Textures");
  fs::create_directories(dir.Path() / "Downloads");
  // The two files are moved apart so that looking beside the package cannot succeed, and the
  // System folder is the one place left to find the INT file.
  fs::rename(home + "/KorvaneDemoSkins_Demo.int",
             dir.File("Game/System/KorvaneDemoSkins_Demo.int"));
  fs::rename(home + "/KorvaneDemoSkins_Demo.utx", dir.File("Downloads/KorvaneDemoSkins_Demo.utx"));
  const std::string utx = dir.File("Downloads/KorvaneDemoSkins_Demo.utx");

  // HOME names a folder that this test never creates, which keeps a game set up for the user who
  // runs the tests from being found.
  auto unconfigured = test::RunCli({"open-package", utx, "-o", dir.File("out"), "--home", home},
                                   {"HOME=" + dir.File("nohome")});
  EXPECT_EQ(unconfigured.Code, 1);
  // These settings are the one thing that changes between the two runs. The second run also reuses
  // "out", so it can pass only if the failed run left that folder absent or empty.
  WriteGameSettings(home, dir.File("Game"), true, {});
  auto opened = test::RunCli({"open-package", utx, "-o", dir.File("out"), "--home", home},
                             {"HOME=" + dir.File("nohome")});
  EXPECT_EQ(opened.Code, 0) << opened.Err;
  EXPECT_TRUE(fs::exists(dir.File("out/KorvaneDemoSkins_Demo.kvr")));
}

TEST(OpenPackageCli, CommandLineMistakes) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Err;
  };
  // The first three are mistakes in the arguments themselves: exit code 2 and a hint to try
  // --help. The last is well formed but its files do not exist, so it ends with 1 and no hint.
  const Case cases[] = {
      {{"open-package"},
       2,
       "korvane-cli: open-package needs a package file (.utx) or an archive (.zip, .umod)\nTry "
       "\"korvane-cli --help\".\n"},
      {{"open-package", "x.utx"},
       2,
       "korvane-cli: open-package needs the folder for the project: -o DIR\nTry \"korvane-cli "
       "--help\".\n"},
      {{"open-package", "x.utx", "-o"},
       2,
       "korvane-cli: -o needs a value\nTry \"korvane-cli --help\".\n"},
      {{"open-package", dir.File("none.utx"), "-o", dir.File("o"), "--home", dir.File("h")},
       1,
       "korvane-cli: No INT file was found beside \"" + dir.File("none.utx") +
           "\". Give it with --int FILE.\n"},
  };
  for (const Case& c : cases) {
    auto r = test::RunCli(c.Args);
    // The cases have 1, 2, 3 and 6 arguments, so the count tells which one failed.
    EXPECT_EQ(r.Code, c.Code) << c.Args.size();
    EXPECT_EQ(r.Err, c.Err);
  }
}

TEST(OpenPackageCli, AnArchiveOpensAsItsPackageDoes) {
  test::TempDir dir;
  const std::string home = dir.File("home");
  ASSERT_EQ(test::RunCli({"demo", home}).Code, 0);
  // With --umod the compile leaves the archive as well as the plain .utx, and both are opened
  // below.
  auto compiled =
      test::RunCli({"compile", home + "/KorvaneDemoSkins_Demo.kvr", "--umod", "--home", home});
  ASSERT_EQ(compiled.Code, 0) << compiled.Err;
  const std::string umod = home + "/KorvaneDemoSkins_Demo.umod";
  auto fromUtx = test::RunCli(
      {"open-package", home + "/KorvaneDemoSkins_Demo.utx", "-o", dir.File("a"), "--home", home});
  auto fromUmod = test::RunCli({"open-package", umod, "-o", dir.File("b"), "--home", home});
  ASSERT_EQ(fromUmod.Code, 0) << fromUmod.Err;
  EXPECT_EQ(fromUmod.Out, dir.File("b") + "/KorvaneDemoSkins_Demo.kvr\n");
  // The projects lie in different folders, so equal text also shows that the project file does not
  // record its own folder.
  EXPECT_EQ(test::ReadFileText(dir.File("b/KorvaneDemoSkins_Demo.kvr")),
            test::ReadFileText(dir.File("a/KorvaneDemoSkins_Demo.kvr")));
  EXPECT_EQ(test::ReadFileBytes(dir.File("b/stel1t_0.png")),
            test::ReadFileBytes(dir.File("a/stel1t_0.png")));

  const auto withInt =
      test::RunCli({"open-package", umod, "--int", "x.int", "-o", dir.File("c"), "--home", home});
  EXPECT_EQ(withInt.Code, 2);
  EXPECT_NE(withInt.Err.find("--int is for a package file; an archive brings its own"),
            std::string::npos)
      << withInt.Err;
  const auto missing = test::RunCli({"open-package", umod, "--package", "Textures/None.utx", "-o",
                                     dir.File("c"), "--home", home});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(missing.Err,
            "korvane-cli: The archive \"" + umod + "\" holds no file \"Textures/None.utx\".\n");
  // Both refused runs named "c" as their folder, and neither may leave it behind.
  EXPECT_FALSE(fs::exists(dir.File("c")));
}

}  // namespace
}  // namespace korvane
