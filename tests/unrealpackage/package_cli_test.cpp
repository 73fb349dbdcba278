// korvane-cli package on packages built for the test: the records it prints and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/package/package_builder.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::CliResult;
using test::PackageBuilder;
using test::PropertyListWriter;
using test::RunCli;

// Each test gets a fresh package on disk with two exports, the group Skins and the Statue inside
// it, and runs the command line against its path.
class PackageCli : public ::testing::Test {
 protected:
  void SetUp() override {
    PackageBuilder b(69);
    int32_t group = b.AddExport(b.ImportClass("Package", "Core"), "Skins");
    // Serves as the value of the Skin property, where a reference to an import prints as class and
    // path: Class'Engine.Texture'.
    int32_t texture = b.ImportClass("Texture");
    PropertyListWriter props(b);
    // The order of these calls is the order of the printed lines. The last argument of MultiSkins
    // is the array index, so value 3 at index 2 prints as MultiSkins[2].
    props.Int("Health", 7)
        .Object("Skin", texture)
        .NameValue("Tag", "Boss")
        .String("MenuName", "The Boss")
        .Float("DrawScale", 1.25f)
        .Int("MultiSkins", 3, 2)
        .Struct("Location", "Vector", test::FloatBytes({1, 2, 3}))
        .Bool("bHidden", true)
        .End();
    b.AddExport(b.ImportClass("Decoration"), "Statue", props.Take(), group, 0x00070004);
    // No export uses this name; it gives the names listing a known flag value to look for.
    b.Name("Unused", 0x10);
    path_ = dir_.File("Boss.u");
    b.WriteTo(path_);
  }

  test::TempDir dir_;
  std::string path_;
};

TEST_F(PackageCli, PrintsTheTablesOneRecordPerLine) {
  CliResult info = RunCli({"package", "info", path_});
  EXPECT_EQ(info.Code, 0);
  // The counts are totals over all that SetUp puts in the package, so a new name, import or export
  // there changes this text.
  EXPECT_EQ(info.Out, "File: " + path_ +
                          "\nVersion: 69\nLicensee: 0\nFlags: 0x00000001\nGame: Unknown\n"
                          "Names: 20\nImports: 5\nExports: 2\n");
  CliResult exports = RunCli({"package", "exports", path_});
  EXPECT_EQ(exports.Code, 0);
  EXPECT_EQ(exports.Out.substr(0, exports.Out.find('\n')),
            "0\tPackage\tSkins\t-\t0x00000000\t0\t0");
  // The leading newline pins the index to the start of a line. The search ends after the flags
  // column, so the columns behind it stay unchecked.
  EXPECT_NE(exports.Out.find("\n1\tDecoration\tStatue\tSkins\t0x00070004\t"), std::string::npos);
  CliResult imports = RunCli({"package", "imports", path_});
  EXPECT_NE(imports.Out.find("\n3\tCore\tClass\tTexture\tEngine\n"), std::string::npos)
      << imports.Out;
  CliResult names = RunCli({"package", "names", path_});
  EXPECT_NE(names.Out.find("\tUnused\t0x00000010\n"), std::string::npos) << names.Out;
}

TEST_F(PackageCli, PrintsProperties) {
  // The path is matched without regard to case, and the bare name Statue must find the same
  // export.
  CliResult props = RunCli({"package", "props", path_, "skins.statue"});
  EXPECT_EQ(props.Code, 0) << props.Err;
  EXPECT_EQ(props.Out,
            "Health\tInt\t7\n"
            "Skin\tObject\tClass'Engine.Texture'\n"
            "Tag\tName\tBoss\n"
            "MenuName\tString\t\"The Boss\"\n"
            "DrawScale\tFloat\t1.25\n"
            "MultiSkins[2]\tInt\t3\n"
            "Location\tStruct(Vector)\t(X=1, Y=2, Z=3)\n"
            "bHidden\tBool\tTrue\n");
  EXPECT_EQ(RunCli({"package", "props", path_, "Statue"}).Out, props.Out);
}

TEST_F(PackageCli, Failures) {
  struct Case {
    std::vector<std::string> Arguments;
    int Exit;
    std::string ErrStart;
  };
  test::WriteFileText(dir_.File("text.u"), "hello");
  // Exit code 2 goes with a wrong command line, and 1 with a file or object that could not be read
  // or found.
  const Case cases[] = {
      {{"package"}, 2, "korvane-cli: package needs a subcommand"},
      {{"package", "list", "x"}, 2, "korvane-cli: unknown package subcommand \"list\""},
      {{"package", "info"}, 2, "korvane-cli: usage: package info FILE"},
      {{"package", "props", path_}, 2, "korvane-cli: usage: package props FILE OBJECT"},
      {{"package", "info", dir_.File("text.u")},
       1,
       "korvane-cli: " + dir_.File("text.u") + ": ERROR! This isn't an Unreal package\n"},
      {{"package", "info", dir_.File("missing.u")},
       1,
       "korvane-cli: Exception processing package " + dir_.File("missing.u") +
           "\nCannot open file"},
      {{"package", "props", path_, "Nobody"},
       1,
       "korvane-cli: " + path_ + " has no export named \"Nobody\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    CliResult r = RunCli(c.Arguments);
    EXPECT_EQ(r.Code, c.Exit);
    EXPECT_EQ(r.Out, "");
    // rfind with position 0 is a prefix test, so whatever follows "Cannot open file" is left open.
    // The command prints a plain newline before that text, where the exception itself has a
    // carriage return and newline.
    EXPECT_EQ(r.Err.rfind(c.ErrStart, 0), 0u) << r.Err;
  }
}

}  // namespace
}  // namespace korvane
