// korvane-cli compile on a small project made here, checked file by file.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/image_io.h"
#include "models/model_description.h"
#include "models/model_extension_file.h"
#include "support/cli_runner.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The tests here run korvane-cli against a temporary directory that serves both as the project's
// folder and as the --home folder. Home fills it with a one-part model extension, a picture and a
// project naming both, so an unmodified Home compiles. A test then spoils or adds one thing, runs
// the command and compares the exit code, the text on each output stream and the files left
// behind. Its destination files sit beside the project, so a check that a file is absent relies on
// nothing having been compiled in that Home before.
struct Home {
  test::TempDir dir;
  // flags is OR-ed into the part's own flags, so a test can add a demand such as NeedsTeam without
  // losing AllowsTeam.
  Home(uint32_t flags = 0) {
    TModelo model;
    model.Name = "Soldier";
    model.Prefix = "soldier";
    auto part = std::make_unique<TModeloPart>();
    part->Flags = 1 | TModeloPart::AllowsTeam | flags;
    part->Width = part->Height = 16;
    // With skin abcd and section 1 this pattern gives abcd1, the texture name the tests look for
    // in the package and the INT file.
    part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
    part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
    part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
    part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
    model.Parts.push_back({"Body", std::move(part)});
    // The folder has to exist before the model extension is written into it.
    fs::create_directories(dir.Path() / "CustomModels");
    WriteModelExtensionFile(model, dir.File("CustomModels/Soldier.kvre"));
    Bitmap b(16, 16, PixelFormat::Bits24);
    // The largest value is 15 * 16 = 240, so both ramps fit a byte without wrapping.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        b.SetPixel(x, y, Rgb{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 90});
    WriteImageFile(dir.File("abcd1.bmp"), b);
    // Model= repeats the model's Prefix, and abcd ties the group label to the section header. The
    // Filename has no folder, so the picture lies beside the project.
    test::WriteFileText(
        dir.File("soldierSkins_demo.kvr"),
        "[General]\r\nModel=soldier\r\n[Groups]\r\nabcd=Red Fox\r\n"
        "[abcd#1#< Default > ()]\r\nDescription=< Default >\r\nFilename=abcd1.bmp\r\n");
  }
  // HOME points into the temporary directory as well, to keep the settings of the account running
  // the tests out of the result.
  std::vector<std::string> Env() const { return {"WINEPREFIX=", "HOME=" + dir.Path().string()}; }
};

TEST(CompileCli, WritesThePackageAndItsIntFile) {
  Home home;
  auto r = test::RunCli(
      {"compile", home.dir.File("soldierSkins_demo.kvr"), "--home", home.dir.Path().string()},
      home.Env());
  // ASSERT rather than EXPECT: the checks below read files that exist only after a successful
  // compile.
  ASSERT_EQ(r.Code, 0) << r.Err;
  // Standard output carries just the written paths, one per line with the package first; progress
  // messages go to the error stream, so a script can read the paths directly.
  EXPECT_EQ(r.Out, home.dir.File("soldierSkins_demo.utx") + "\n" +
                       home.dir.File("soldierSkins_demo.int") + "\n");
  EXPECT_NE(r.Err.find("Compilation: Project compiled!"), std::string::npos);
  // The Description comes from the group label Red Fox, not from the section's own "< Default >".
  EXPECT_EQ(test::ReadFileText(home.dir.File("soldierSkins_demo.int")),
            "[Public]\r\nObject=(Name=soldierSkins_demo.abcd1,Class=Texture,Description=\"Red "
            "Fox\")\r\n");
  RegisterReaderClasses();
  TUTPackage package(home.dir.File("soldierSkins_demo.utx"));
  // FindExport yields an index, and 0 is a valid one, hence the comparison with >= 0.
  EXPECT_GE(package.FindExport("abcd1", "Texture"), 0);
  EXPECT_GE(package.FindExport("Palette1", "Palette"), 0);
}

// The part demands team textures while the project holds only abcd1. Without --yes that ends the
// compile before a package is written; with --yes the same project goes through.
TEST(CompileCli, IncompleteProjectStopsUnlessAnsweredYes) {
  Home home(TModeloPart::NeedsTeam);
  const std::string project = home.dir.File("soldierSkins_demo.kvr");
  auto stop = test::RunCli({"compile", project, "--home", home.dir.Path().string()}, home.Env());
  EXPECT_EQ(stop.Code, 1);
  EXPECT_NE(stop.Err.find("needs all default team textures."), std::string::npos) << stop.Err;
  EXPECT_FALSE(fs::exists(home.dir.File("soldierSkins_demo.utx")));
  // This run reuses the directory of the stopped one, so it also shows that the refusal left the
  // project usable.
  auto go = test::RunCli(
      {"compile", project, "--yes", "--umod", "--home", home.dir.Path().string()}, home.Env());
  EXPECT_EQ(go.Code, 0) << go.Err;
  EXPECT_TRUE(fs::exists(home.dir.File("soldierSkins_demo.umod")));
}

// ScaleX=abc cannot be read as a number. For compile this costs a note and the exit code stays 0,
// whereas the models command exits with 1 on the same file.
TEST(CompileCli, ABrokenUnrelatedModelIsOnlyNoted) {
  Home home;
  // Scanned before Soldier.kvre: it must not hide the project's model.
  test::WriteFileText(home.dir.File("CustomModels/Bad.kvre"),
                      "[Model]\r\nPrefix=bad\r\nMesh=A.B\r\nScaleX=abc\r\n");
  auto r = test::RunCli(
      {"compile", home.dir.File("soldierSkins_demo.kvr"), "--home", home.dir.Path().string()},
      home.Env());
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("korvane-cli: note: "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("The model extension was skipped."), std::string::npos) << r.Err;
  EXPECT_TRUE(fs::exists(home.dir.File("soldierSkins_demo.utx")));
}

TEST(CompileCli, APictureTheGameCannotUseInASectionThatMayNotBeResampledStopsTheCompile) {
  struct Case {
    int W, H, Code;
    // A fragment of the error stream, searched for anywhere in it.
    const char* Said;
  } cases[] = {
      {48, 40, 1,
       "The texture abcd1 (Red Fox (abcd) / Body / < Default > ()) is 48x40: the game needs sides"},
      {32, 32, 0, "it was kept at 32x32."},
  };
  for (const Case& c : cases) {
    // A new Home for each case, so the package of one case cannot satisfy or spoil the file checks
    // of another.
    Home home(TModeloPart::CannotResample);
    Bitmap b(c.W, c.H, PixelFormat::Bits24);
    // Replaces the 16x16 picture Home wrote. Its pixels are left unset because only the size
    // matters: 48x40 is refused, while 32x32 passes although the section asks for 16x16.
    WriteImageFile(home.dir.File("abcd1.bmp"), b);
    auto r = test::RunCli(
        {"compile", home.dir.File("soldierSkins_demo.kvr"), "--home", home.dir.Path().string()},
        home.Env());
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
    // Comparing two truth values checks both directions: the success message must appear when the
    // code is 0 and must be missing when it is 1. The file checks below work the same way.
    EXPECT_EQ(r.Err.find("Project compiled!") != std::string::npos, c.Code == 0) << r.Err;
    EXPECT_EQ(fs::exists(home.dir.File("soldierSkins_demo.utx")), c.Code == 0);
    EXPECT_EQ(fs::exists(home.dir.File("soldierSkins_demo.int")), c.Code == 0);
  }
}

TEST(CompileCli, AFailedInstallationExits1) {
  Home home;
  // The game folder holds nothing but an empty Textures folder, which is not enough for an
  // installation to succeed.
  fs::create_directories(home.dir.Path() / "game" / "Textures");
  test::WriteFileText(
      home.dir.File("korvane.ini"),
      "[Configuration]\r\nUnrealTournamentDirectory=" + home.dir.File("game") + "\r\n");
  auto r = test::RunCli({"compile", home.dir.File("soldierSkins_demo.kvr"), "--install", "--home",
                         home.dir.Path().string()},
                        home.Env());
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_NE(r.Err.find("could not be installed"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(home.dir.File("game/Textures/soldierSkins_demo.utx")));
  // A failed installation does not undo the compile: the package stays beside the project although
  // the exit code is 1.
  EXPECT_TRUE(fs::exists(home.dir.File("soldierSkins_demo.utx")));
}

TEST(CompileCli, UsageAndMissingFiles) {
  Home home;
  EXPECT_EQ(test::RunCli({"compile"}).Code, 2);
  // a.kvr does not exist either, yet the code is 2: the unknown option is reported ahead of the
  // missing file. Code 1 is kept for command lines that are well formed but fail.
  EXPECT_EQ(test::RunCli({"compile", "a.kvr", "--bogus"}).Code, 2);
  auto missing = test::RunCli(
      {"compile", home.dir.File("none.kvr"), "--home", home.dir.Path().string()}, home.Env());
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Err.find("does not exist."), std::string::npos);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(ModelsCli, ListsTheCatalogue) {
  Home home;
  auto r = test::RunCli({"models", "--home", home.dir.Path().string()}, home.Env());
  ASSERT_EQ(r.Code, 0) << r.Err;
  // Only the first line is compared in full: name, prefix and path, separated by tabs.
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')),
            "Soldier\tsoldier\t" + home.dir.File("CustomModels/Soldier.kvre"));
  EXPECT_NE(r.Out.find("\n\tBody\tSection 1"), std::string::npos) << r.Out;
  // Added after the first run, so the listing above sees a catalogue with no bad entry.
  test::WriteFileText(home.dir.File("CustomModels/Bad.kvre"),
                      "[Model]\r\nPrefix=bad\r\nMesh=A.B\r\nScaleX=abc\r\n");
  auto bad = test::RunCli({"models", "--home", home.dir.Path().string()}, home.Env());
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Err.find("is not a valid number"), std::string::npos) << bad.Err;
}

}  // namespace
}  // namespace korvane
