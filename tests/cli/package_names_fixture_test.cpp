// Every export of every real package can be named, by its number and by its class and path;
// Deus Ex names shared by a class and a mesh are refused as ambiguous, and the mesh verb
// takes the mesh.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "cli/package_cli.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "util/strings.h"

namespace korvane {
namespace {

TEST(PackageNamesFixtures, EveryExportIsReachable) {
  KORVANE_REQUIRE_FIXTURES();
  RegisterReaderClasses();
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::SharedFixtures())) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".u" && ext != ".utx") continue;
    SCOPED_TRACE(entry.path().string());
    TUTPackage package(entry.path().string());
    // A damaged or odd table may give two exports one class and path (relics.u has several
    // classes named None): those are reached by number only.
    std::map<std::string, int> uses;
    for (int32_t i = 0; i < package.ExportCount(); ++i)
      ++uses[LowerCase(cli::QualifiedExportName(package, i))];
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      ASSERT_EQ(cli::ResolveExport(package, "#" + std::to_string(i)), i);
      const std::string name = cli::QualifiedExportName(package, i);
      if (uses[LowerCase(name)] == 1) {
        ASSERT_EQ(cli::ResolveExport(package, name), i) << name;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(PackageNamesFixtures, DeusExNamesSharedByAClassAndAMesh) {
  KORVANE_REQUIRE_FIXTURES();
  const std::string file = (test::SharedFixtures() / "deusex/Endemia.u").string();
  test::CliResult props = test::RunCli({"package", "props", file, "Ashtray"});
  EXPECT_EQ(props.Code, 1);
  EXPECT_NE(props.Err.find("\n  #426\tLodMesh'Endemia.Ashtray'\n  #773\tClass'Endemia.Ashtray'\n"),
            std::string::npos)
      << props.Err;
  test::CliResult cls = test::RunCli({"package", "props", file, "Class'Ashtray'"});
  EXPECT_EQ(cls.Code, 0) << cls.Err;
  EXPECT_NE(cls.Out.find("Mesh\tObject\tLodMesh'Endemia.Ashtray'\n"), std::string::npos) << cls.Out;
  test::CliResult mesh = test::RunCli({"package", "mesh", file, "Ashtray"});
  EXPECT_EQ(mesh.Code, 0) << mesh.Err;
  EXPECT_EQ(mesh.Out.rfind("Class: LodMesh\n", 0), 0u);
}

// A Byte property prints its enum's name, as the engine writes it, where the package declares
// the enum; JSON keeps the number as the value and gives the name beside it.
TEST(PackageNamesFixtures, ByteValuesOfADeclaredEnumPrintTheirNames) {
  KORVANE_REQUIRE_FIXTURES();
  const std::string engine = (test::SharedFixtures() / "ut99/Engine.u").string();
  const test::CliResult text = test::RunCli({"package", "props", engine, "Class'Actor'"});
  ASSERT_EQ(text.Code, 0) << text.Err;
  for (const char* line : {"\nPhysics\tByte\tPHYS_None\n", "\nRole\tByte\tROLE_Authority\n",
                           "\nRemoteRole\tByte\tROLE_DumbProxy\n", "\nDrawType\tByte\tDT_Sprite\n"})
    EXPECT_NE(("\n" + text.Out).find(line), std::string::npos) << line << text.Out;
  const test::CliResult json = test::RunCli({"package", "props", "--json", engine, "Class'Actor'"});
  ASSERT_EQ(json.Code, 0) << json.Err;
  EXPECT_NE(
      json.Out.find("\"name\": \"Physics\",\n      \"index\": -1,\n      \"type\": \"Byte\",\n"
                    "      \"value\": 0,\n      \"enum\": \"PHYS_None\"\n"),
      std::string::npos)
      << json.Out;
}

}  // namespace
}  // namespace korvane
