// Real script packages: every export reads interpreted, script objects end exactly where
// their data ends, and player classes yield their defaults. Skipped without the shared
// fixtures.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_package_resolver.h"
#include "unrealpackage/ut_script_objects.h"
#include "util/strings.h"

namespace korvane {
namespace {

struct ReadResult {
  int classes = 0;
  int functions = 0;
  int states = 0;
  int empty = 0;
  // "Class.Path" of every export whose read failed, with the message.
  std::map<std::string, std::string> failures;
  // Script objects whose reader stopped before the end of their data: the walker lost its
  // place in the code, or a layout is off.
  std::set<std::string> trailing;
  // Functions whose code failed (the failure is dropped by design, but real code has none).
  std::map<std::string, std::string> droppedFunctionFailures;
};

ReadResult ReadEveryExport(const std::string& file) {
  ReadResult result;
  TUTPackage package(file);
  package.OpenStream();
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData* entry = package.GetExport(i);
    const std::string key = entry->GetClassName() + " " + package.GetObjectPath(i + 1);
    TUTObject* object = entry->GetInstance();
    try {
      object->ReadObject(true);
      // Exports left empty by the script compiler (named "None", class reference 0, no data)
      // have nothing to interpret.
      if (entry->SerialSize == 0) {
        ++result.empty;
      } else if (dynamic_cast<TUTObjectClassClass*>(object)) {
        ++result.classes;
      } else if (dynamic_cast<TUTObjectClassState*>(object)) {
        ++result.states;
      } else if (auto* f = dynamic_cast<TUTObjectClassFunction*>(object)) {
        ++result.functions;
        if (!f->ReadFailure.empty()) result.droppedFunctionFailures[key] = f->ReadFailure;
      }
      // A plain struct leaves its code unread on purpose.
      const bool plainStruct = typeid(*object) == typeid(TUTObjectClassStruct);
      if (dynamic_cast<TUTObjectClassField*>(object) && !plainStruct && object->TrailingBytes > 0)
        result.trailing.insert(key);
    } catch (const std::exception& e) {
      result.failures[key] = e.what();
    }
    object->ReleaseObject();
  }
  package.CloseStream();
  return result;
}

class CompatScript : public ::testing::Test {
 protected:
  void SetUp() override { RegisterReaderClasses(); }
};

TEST_F(CompatScript, EveryExportReads) {
  KORVANE_REQUIRE_FIXTURES();
  struct Case {
    const char* file;
    int classes, functions, states, empty;
    // Exports allowed to fail, with the reason. None of these packages has any: every class
    // walks its code to the end and reaches its default properties.
    std::map<std::string, std::string> mayFail;
  } cases[] = {
      {"ut99/Core.u", 7, 170, 0, 27, {}},          {"ut99/Engine.u", 88, 1251, 63, 100, {}},
      {"ut99/MultiMesh.u", 21, 63, 3, 0, {}},      {"ut99/HeadHunter.u", 17, 88, 0, 0, {}},
      {"ut99/epiccustommodels.u", 4, 0, 0, 0, {}}, {"ut99/relics.u", 22, 56, 7, 68, {}},
      {"deusex/Endemia.u", 108, 55, 2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ReadResult r = ReadEveryExport((test::SharedFixtures() / c.file).string());
    for (const auto& [key, message] : r.failures)
      if (!c.mayFail.count(key)) ADD_FAILURE() << key << ": " << message;
    for (const auto& key : r.trailing) ADD_FAILURE() << key << " left bytes unread";
    for (const auto& [key, message] : r.droppedFunctionFailures)
      ADD_FAILURE() << key << ": " << message;
    EXPECT_EQ(r.classes, c.classes);
    EXPECT_EQ(r.functions, c.functions);
    EXPECT_EQ(r.states, c.states);
    EXPECT_EQ(r.empty, c.empty);
  }
}

TEST_F(CompatScript, PlayerClassesYieldTheirDefaults) {
  KORVANE_REQUIRE_FIXTURES();
  struct Case {
    const char* className;
    const char* meshName;
    const char* menuName;
    const char* teamSkin;
  } cases[] = {
      {"TCow", "TCowMesh", "Nali Cow", "T_cow_"},
      {"TNali", "tnalimesh", "Nali", "T_nali_"},
      {"TSkaarj", "TSkM", "Skaarj Hybrid", "T_skaarj_"},
  };
  TUTPackage package((test::SharedFixtures() / "ut99/MultiMesh.u").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    int32_t index = package.FindObject(kTableExports, kMatchObjectName | kMatchClassName, 0, "",
                                       c.className, "");
    ASSERT_GE(index, 0);
    TUTObject* object = package.GetExport(index)->GetInstance();
    ASSERT_NE(dynamic_cast<TUTObjectClassClass*>(object), nullptr);
    object->ReadObject(true);
    TUTPropertyList& props = object->GetProperties();
    // The mesh lives in another package: an import, of class LodMesh.
    int32_t mesh = props.GetPropertyValue("Mesh", TUTValue(0)).AsInteger();
    ASSERT_LT(mesh, 0);
    TUTImportTableObjectData* import = package.GetImport(-mesh - 1);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->GetClassName(), "LodMesh");
    EXPECT_EQ(import->GetObjectName(), c.meshName);
    EXPECT_EQ(import->GetPackagePath(), "EpicCustomModels");
    EXPECT_EQ(props.GetPropertyValue("MenuName", TUTValue("")).AsText(), c.menuName);
    EXPECT_EQ(props.GetPropertyValue("TeamSkin", TUTValue("")).AsText(), c.teamSkin);
    // Not set by these classes: the caller's defaults come back.
    EXPECT_EQ(props.GetPropertyValue("FixedSkin", TUTValue(-1)).AsInteger(), -1);
    EXPECT_EQ(props.Count() > 0 ? props.GetItem(props.Count() - 1)->Name : "", "None");
    object->ReleaseObject();
  }
}

TEST_F(CompatScript, StructDefaultsDecodeThroughDefinitions) {
  KORVANE_REQUIRE_FIXTURES();
  struct Case {
    const char* className;
    const char* property;
    const char* text;
  } cases[] = {
      // Defined in Engine.u itself.
      {"TestInfo", "ST", "(b1=False, i=0, b2=False, b3=False)"},
      // Defined in Core.u, found through the import beside Engine.u.
      {"WarpZoneInfo", "WarpCoords",
       "(Origin=(X=0.00, Y=0.00, Z=0.00), XAxis=(X=0.00, Y=0.00, Z=0.00), "
       "YAxis=(X=0.00, Y=0.00, Z=0.00), ZAxis=(X=0.00, Y=0.00, Z=0.00))"},
  };
  TUTPackage package((test::SharedFixtures() / "ut99/Engine.u").string());
  package.Resolver = std::make_shared<TUTSiblingPackageResolver>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    int32_t index = package.FindExport(c.className, "");
    ASSERT_GE(index, 0);
    TUTObject* object = package.GetExport(index)->GetInstance();
    object->ReadObject(true);
    EXPECT_EQ(object->GetProperties().GetPropertyValue(c.property, TUTValue()).AsText(), c.text);
    object->ReleaseObject();
  }
}

// korvane-cli package props on a class export prints the class's default properties.
TEST_F(CompatScript, CliPrintsClassDefaults) {
  KORVANE_REQUIRE_FIXTURES();
  const test::CliResult r = test::RunCli(
      {"package", "props", (test::SharedFixtures() / "ut99/MultiMesh.u").string(), "TCow"});
  const std::string& out = r.Out;
  EXPECT_EQ(r.Code, 0);
  EXPECT_NE(out.find("Mesh\tObject\tLodMesh'EpicCustomModels.TCowMesh'\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("MenuName\tStr\t\"Nali Cow\"\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace korvane
