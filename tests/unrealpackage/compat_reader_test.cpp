// The reader against real game packages (skipped when the shared fixtures are absent).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "util/format.h"

namespace korvane {
namespace {

// What one package must report when opened without a game code. Path is relative to the shared
// fixture directory, and a game that is not recognised from the file is listed as kGameUnknown.
struct Fixture {
  const char* Path;
  uint16_t Version;
  uint8_t Game;
};

const Fixture kFixtures[] = {
    {"ut99/Core.u", 69, kGameUnknown},
    {"ut99/Engine.u", 69, kGameUnknown},
    {"ut99/MultiMesh.u", 69, kGameUnrealTournament},  // imports Botpack
    {"ut99/HeadHunter.u", 69, kGameUnrealTournament},
    {"ut99/relics.u", 69, kGameUnrealTournament},
    {"ut99/epiccustommodels.u", 69, kGameUnknown},
    {"ut99/BossSkins.utx", 69, kGameUnknown},
    {"ut99/gdepot.utx", 69, kGameUnknown},
    // Deus Ex is never detected automatically; callers pass its code.
    {"deusex/Endemia.u", 68, kGameUnknown},
};

std::string FixturePath(const char* relative) {
  return (test::SharedFixtures() / relative).string();
}

// What korvane-cli prints for "package SUB FILE", as lines.
std::vector<std::string> CliLines(const std::string& sub, const std::string& file) {
  // The exit code is not looked at, so a failed run shows up as lines that differ from the
  // expected ones.
  const std::string out = test::RunCli({"package", sub, file}).Out;
  std::vector<std::string> lines;
  std::string current;
  for (char c : out) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Text after the last newline is dropped, so the program has to end each line, including the
  // last, with a newline to match.
  return lines;
}

std::string Or(const std::string& s) {
  return s.empty() ? "-" : s;
}

// SetUp runs before each test, so RegisterReaderClasses is called repeatedly in one process and
// must cope with that.
class CompatReader : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVANE_REQUIRE_FIXTURES();
    RegisterReaderClasses();
  }
};

TEST_F(CompatReader, EveryPackageOpensWithItsVersionAndGame) {
  for (const auto& f : kFixtures) {
    SCOPED_TRACE(f.Path);
    TUTPackage p(FixturePath(f.Path));
    EXPECT_EQ(p.Version(), f.Version);
    EXPECT_EQ(p.Licensee(), 0);
    EXPECT_EQ(p.Game(), f.Game);
    EXPECT_GT(p.NameCount(), 0);
    EXPECT_GT(p.ExportCount(), 0);
    EXPECT_EQ(p.Guids().size(), 1u);
    EXPECT_FALSE(p.Generations().empty());
    // The last generation counts the tables as stored.
    EXPECT_EQ(p.Generations().back().ExportCount, p.ExportCount());
    EXPECT_EQ(p.Generations().back().NameCount, p.NameCount());
    for (const auto& e : p.Exports()) {
      // The sign is checked first because the cast below would turn -1 into a huge unsigned
      // number.
      ASSERT_GE(e->SerialSize, 0);
      // Both terms are widened before the addition, so a large offset and size cannot overflow 32
      // bits.
      ASSERT_LE(static_cast<uint64_t>(e->SerialOffset) + static_cast<uint64_t>(e->SerialSize),
                std::filesystem::file_size(FixturePath(f.Path)));
    }
  }
}

// A failing export is recorded and the loop goes on, so one run names every export that does not
// read.
TEST_F(CompatReader, EveryExportReads) {
  for (const auto& f : kFixtures) {
    SCOPED_TRACE(f.Path);
    TUTPackage p(FixturePath(f.Path));
    p.OpenStream();
    int failures = 0;
    for (const auto& e : p.Exports()) {
      TUTObject* o = e->GetInstance();
      try {
        o->ReadObject(true);
        if (o->Interpreted) {
          EXPECT_GE(o->TrailingBytes, 0);
        }
      } catch (const std::exception& ex) {
        ++failures;
        ADD_FAILURE() << e->GetClassName() << " " << e->GetObjectName() << ": " << ex.what();
      }
      // Stands outside the try block so that an object is released after a failed read too.
      o->ReleaseObject();
      EXPECT_FALSE(o->Loaded);
    }
    p.CloseStream();
    EXPECT_EQ(failures, 0);
  }
}

// Expected lines are built from the library's own tables and compared whole with the program's
// output, so column order, number format and row count all matter.
TEST_F(CompatReader, CliPrintsTheTables) {
  for (const char* relative : {"ut99/MultiMesh.u", "ut99/gdepot.utx", "deusex/Endemia.u"}) {
    SCOPED_TRACE(relative);
    std::string file = FixturePath(relative);
    TUTPackage p(file);
    std::vector<std::string> names, imports, exports;
    for (int32_t i = 0; i < p.NameCount(); ++i)
      names.push_back(Format("%d\t%s\t0x%8.8x", {i, Or(p.GetName(i)), p.Names()[i].Flags}));
    for (int32_t i = 0; i < p.ImportCount(); ++i) {
      auto* im = p.GetImport(i);
      imports.push_back(
          Format("%d\t%s\t%s\t%s\t%s", {i, Or(im->GetClassPackage()), Or(im->GetClassName()),
                                        Or(im->GetObjectName()), Or(im->GetPackagePath())}));
    }
    for (int32_t i = 0; i < p.ExportCount(); ++i) {
      auto* e = p.GetExport(i);
      // A class reference of 0 means the export is itself a class, and that column then reads
      // Class.
      exports.push_back(Format("%d\t%s\t%s\t%s\t0x%8.8x\t%d\t%d",
                               {i, e->ClassRef == 0 ? std::string("Class") : Or(e->GetClassName()),
                                Or(e->GetObjectName()), Or(e->GetPackagePath()), e->ObjectFlags,
                                e->SerialSize, e->SerialOffset}));
    }
    EXPECT_EQ(CliLines("names", file), names);
    EXPECT_EQ(CliLines("imports", file), imports);
    EXPECT_EQ(CliLines("exports", file), exports);
    std::vector<std::string> info = CliLines("info", file);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[4], std::string("Game: ") + UTGameName(p.Game()));
    EXPECT_EQ(info[7], Format("Exports: %d", {p.ExportCount()}));
  }
}

TEST_F(CompatReader, KnownEntries) {
  TUTPackage p(FixturePath("ut99/epiccustommodels.u"));
  // The search text is lower case while the stored name is TCowMesh, so this also checks that
  // lookups ignore case.
  int32_t mesh = p.FindObject(kTableExports, 5, 0, "lodmesh", "tcowmesh", "");
  ASSERT_GE(mesh, 0);
  EXPECT_EQ(p.GetExport(mesh)->GetObjectName(), "TCowMesh");
  // The class text is empty here, yet the entry found is a Texture: with flags 1 the class is not
  // compared.
  int32_t skin = p.FindObject(kTableExports, 1, 0, "", "cowpack", "");
  ASSERT_GE(skin, 0);
  EXPECT_EQ(p.GetExport(skin)->GetClassName(), "Texture");
  EXPECT_EQ(p.GetExport(skin)->GetPackagePath(), "TCowMeshSkins");

  TUTPackage m(FixturePath("ut99/MultiMesh.u"));
  EXPECT_TRUE(m.ImportsPackage("Botpack"));
  EXPECT_TRUE(m.ImportsPackage("EpicCustomModels"));
}

TEST_F(CompatReader, PlayerClassDefaults) {
  TUTPackage p(FixturePath("ut99/MultiMesh.u"));
  int32_t index = p.FindObject(kTableExports, 5, 0, "", "TCow", "");
  ASSERT_GE(index, 0);
  // TCow is a class export, so the property list read here holds the class's defaults.
  TUTObject* cow = p.GetExport(index)->GetInstance();
  cow->ReadObject(true);
  TUTPropertyList& props = cow->GetProperties();
  EXPECT_EQ(props.GetPropertyValue("MenuName", {}).AsText(), "Nali Cow");
  // Object references are signed: zero is none, and a negative one names import -ref - 1, so -3 is
  // import 2. The fallback of 0 makes a missing Mesh fail the next check.
  int32_t meshRef = props.GetPropertyValue("Mesh", TUTValue(int32_t{0})).AsInteger();
  EXPECT_LT(meshRef, 0);  // an import
  EXPECT_EQ(p.GetObjectPath(meshRef, -1), "EpicCustomModels.TCowMesh");
  EXPECT_EQ(props.FindProperty("MultiSkins[2]")->GetDisplayText(),
            "Texture'EpicCustomModels.TCowMeshSkins.cowpack'");
  cow->ReleaseObject();
}

TEST_F(CompatReader, EngineStructsDecode) {
  TUTPackage p(FixturePath("ut99/Engine.u"));
  TUTObject* zone =
      p.GetExport(p.FindObject(kTableExports, 5, 0, "", "ZoneInfo", ""))->GetInstance();
  zone->ReadObject(true);
  // The stored vector has to be decoded into named components, each printed with two decimals.
  EXPECT_EQ(zone->GetProperties().GetPropertyValue("ZoneGravity", {}).AsText(),
            "(X=0.00, Y=0.00, Z=-950.00)");
  zone->ReleaseObject();
}

}  // namespace
}  // namespace korvane
