// Struct values decoded through the struct's definition, in the same package or in a related
// package beside it, and the limits on which files that may open.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/package/class_builder.h"
#include "support/package/package_builder.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_package_resolver.h"

namespace korvane {
namespace {

using test::CompactIndexBytes;
using test::Concat;
using test::Int32Bytes;
using test::PackageBuilder;
using test::PropertyListWriter;

std::vector<uint8_t> Word(uint16_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// Script object data: an empty property list, then the Field part.
std::vector<uint8_t> FieldPart(int32_t next) {
  return Concat({CompactIndexBytes(0), CompactIndexBytes(0), CompactIndexBytes(next)});
}

std::vector<uint8_t> PropertyData(int32_t next, std::vector<uint8_t> extra = {}) {
  return Concat({FieldPart(next), Word(1), Word(4), Int32Bytes(0), CompactIndexBytes(0), extra});
}

// Defines struct "Pair" { int Count; float Scale; byte Mode (enum EMode); bool bOn } in b.
void DefinePair(PackageBuilder& b) {
  int32_t structClass = b.ImportClass("Struct", "Core");
  int32_t enumClass = b.ImportClass("Enum", "Core");
  int32_t pair = b.AddExport(structClass, "Pair");
  int32_t mode =
      b.AddExport(enumClass, "EMode",
                  Concat({FieldPart(0), CompactIndexBytes(2), CompactIndexBytes(b.Name("MODE_A")),
                          CompactIndexBytes(b.Name("MODE_B"))}));
  int32_t count = b.AddExport(b.ImportClass("IntProperty", "Core"), "Count", {}, pair);
  int32_t scale = b.AddExport(b.ImportClass("FloatProperty", "Core"), "Scale", {}, pair);
  int32_t modeField = b.AddExport(b.ImportClass("ByteProperty", "Core"), "Mode", {}, pair);
  int32_t on = b.AddExport(b.ImportClass("BoolProperty", "Core"), "bOn", {}, pair);
  b.SetExportData(count, PropertyData(scale));
  b.SetExportData(scale, PropertyData(modeField));
  b.SetExportData(modeField, PropertyData(on, CompactIndexBytes(mode)));
  b.SetExportData(on, PropertyData(0));
  b.SetExportData(pair, Concat({FieldPart(0), CompactIndexBytes(0), CompactIndexBytes(count),
                                CompactIndexBytes(b.Name("Pair")), Int32Bytes(0), Int32Bytes(0),
                                Int32Bytes(0)}));
}

// A bool element takes one byte.
const std::vector<uint8_t> kPairValue = Concat({Int32Bytes(5), test::FloatBytes({1.5f}), {1}, {1}});
const char* const kPairText = "(Count=5, Scale=1.50, Mode=MODE_B, bOn=True)";

// "Thing" of class Holder (from libName) with a Pair property; the struct's own import is
// added when importStruct is set.
PackageBuilder MainPackage(const std::string& libName, bool importStruct,
                           const std::vector<uint8_t>& value = kPairValue) {
  PackageBuilder b(69);
  int32_t lib = b.ImportPackage(libName);
  if (importStruct) b.AddImport("Core", "Struct", "Pair", lib);
  int32_t holder = b.AddImport("Core", "Class", "Holder", lib);
  PropertyListWriter props(b);
  props.Struct("Where", "Pair", value).End();
  b.AddExport(holder, "Thing", props.Take());
  return b;
}

class StructDefinitions : public ::testing::Test {
 protected:
  void SetUp() override { RegisterReaderClasses(); }

  // The Where property of Thing in the package at path.
  std::pair<std::string, int32_t> Where(const std::string& path, bool followImports = true) {
    TUTPackage p(path);
    if (followImports) p.Resolver = std::make_shared<TUTSiblingPackageResolver>();
    TUTObject* thing = p.GetExport(p.FindExport("Thing", "Holder"))->GetInstance();
    thing->ReadObject(true);
    TUTProperty* where = thing->GetProperties().FindProperty("Where");
    std::string text = where->GetValue().AsText();
    return {text, where->PropertyType};
  }

  test::TempDir dir_;
};

TEST_F(StructDefinitions, DefinedInTheSamePackage) {
  PackageBuilder b = MainPackage("Lib", false);
  DefinePair(b);
  b.WriteTo(dir_.File("Main.u"));
  EXPECT_EQ(Where(dir_.File("Main.u")),
            std::make_pair(std::string(kPairText), int32_t{kPropStruct}));
}

TEST_F(StructDefinitions, ValueThatDoesNotFitTheDefinitionStaysRaw) {
  for (size_t size : {kPairValue.size() - 1, kPairValue.size() + 1}) {
    std::vector<uint8_t> value = kPairValue;
    value.resize(size, 0);
    PackageBuilder b = MainPackage("Lib", false, value);
    DefinePair(b);
    b.WriteTo(dir_.File("Main.u"));
    auto raw = Where(dir_.File("Main.u"));
    EXPECT_EQ(raw.first, std::string(value.begin(), value.end()));
    EXPECT_EQ(raw.second, kPropBuffer);
  }
}

TEST_F(StructDefinitions, FoundInARelatedPackageIgnoringCase) {
  PackageBuilder lib(69);
  DefinePair(lib);
  lib.WriteTo(dir_.File("LIB.U"));
  for (bool importStruct : {true, false}) {  // through the struct's import, or the owner's class
    SCOPED_TRACE(importStruct);
    MainPackage("Lib", importStruct).WriteTo(dir_.File("Main.u"));
    EXPECT_EQ(Where(dir_.File("Main.u")).first, kPairText);
    // Without a resolver no other file is opened.
    auto raw = Where(dir_.File("Main.u"), false);
    EXPECT_EQ(raw.first, std::string(kPairValue.begin(), kPairValue.end()));
    EXPECT_EQ(raw.second, kPropBuffer);
  }
}

TEST_F(StructDefinitions, ImportNamesCannotReachOutsideTheFolder) {
  std::filesystem::create_directory(dir_.Path() / "pkgs");
  PackageBuilder lib(69);
  DefinePair(lib);
  lib.WriteTo(dir_.File("Lib.u"));  // one folder up from Main.u
  for (const char* name : {"../Lib", "..", "/tmp/Lib", "sub\\Lib"}) {
    SCOPED_TRACE(name);
    std::string main = dir_.File("pkgs/Main.u");
    MainPackage(name, true).WriteTo(main);
    auto raw = Where(main);
    EXPECT_EQ(raw.first, std::string(kPairValue.begin(), kPairValue.end()));
    EXPECT_EQ(raw.second, kPropBuffer);
  }
}

// Class defaults whose struct comes from a grandparent class two packages away: Main.Child
// extends Main.Middle extends Base.Parent extends Lib.Root, and Lib defines Pair.
TEST_F(StructDefinitions, ClassDefaultsFollowTheParentChain) {
  PackageBuilder lib(69);
  DefinePair(lib);
  test::AddScriptClass(lib, "Root", [](PropertyListWriter&) {});
  lib.WriteTo(dir_.File("Lib.u"));
  PackageBuilder base(69);
  const int32_t root = base.AddImport("Core", "Class", "Root", base.ImportPackage("Lib"));
  test::AddScriptClass(
      base, "Parent", [](PropertyListWriter&) {}, root);
  base.WriteTo(dir_.File("Base.u"));
  PackageBuilder main(69);
  const int32_t parent = main.AddImport("Core", "Class", "Parent", main.ImportPackage("Base"));
  const int32_t middle = test::AddScriptClass(
      main, "Middle", [](PropertyListWriter&) {}, parent);
  test::AddScriptClass(
      main, "Child", [](PropertyListWriter& p) { p.Struct("Where", "Pair", kPairValue); }, middle);
  main.WriteTo(dir_.File("Main.u"));

  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow);
    TUTPackage p(dir_.File("Main.u"));
    if (follow) p.Resolver = std::make_shared<TUTSiblingPackageResolver>();
    TUTObject* child = p.GetExport(p.FindExport("Child", ""))->GetInstance();
    child->ReadObject(true);
    TUTProperty* where = child->GetProperties().FindProperty("Where");
    ASSERT_NE(where, nullptr);
    if (follow) {
      EXPECT_EQ(where->GetValue().AsText(), kPairText);
      EXPECT_EQ(where->GetDisplayText(), "(Count=5, Scale=1.5, Mode=MODE_B, bOn=True)");
    } else {
      EXPECT_EQ(where->GetValue().AsText(), std::string(kPairValue.begin(), kPairValue.end()));
    }
    child->ReleaseObject();
  }
}

TEST_F(StructDefinitions, PackagesThatImportEachOtherDoNotLoop) {
  // A imports the struct from B, B imports it from A: neither defines it.
  for (const char* self : {"A", "B"}) {
    PackageBuilder b = MainPackage(self[0] == 'A' ? "B" : "A", true);
    b.WriteTo(dir_.File(std::string(self) + ".u"));
  }
  auto raw = Where(dir_.File("A.u"));
  EXPECT_EQ(raw.second, kPropBuffer);
}

// A parent reference past the export table ends the search for a struct's or an enum's
// declaration; it names no object.
TEST_F(StructDefinitions, AParentOutsideTheTableEndsTheLookup) {
  PackageBuilder b(69);
  const int32_t holder = test::AddScriptClass(
      b, "Holder", [](PropertyListWriter&) {}, 1000);
  PropertyListWriter props(b);
  props.Byte("Mode", 1).Struct("Where", "Pair", kPairValue).End();
  b.AddExport(holder, "Thing", props.Take());
  b.WriteTo(dir_.File("Main.u"));
  TUTPackage p(dir_.File("Main.u"));
  p.Resolver = std::make_shared<TUTSiblingPackageResolver>();
  TUTObject* thing = p.GetExport(p.FindExport("Thing", "Holder"))->GetInstance();
  thing->ReadObject(true);
  EXPECT_EQ(thing->GetProperties().FindProperty("Mode")->GetDisplayText(), "1");
  EXPECT_EQ(thing->GetProperties().FindProperty("Where")->PropertyType, kPropBuffer);
  thing->ReleaseObject();
}

// Opens siblings as the package commands do, counting each request.
class RecordingResolver : public TUTSiblingPackageResolver {
 public:
  std::unique_ptr<TUTPackage> OpenRelated(const TUTPackage& from,
                                          const std::string& packagePath) const override {
    ++Calls;
    return TUTSiblingPackageResolver::OpenRelated(from, packagePath);
  }
  mutable int Calls = 0;
};

// Showing a value reads nothing and changes nothing: the definition is looked up, through
// the resolver, while the properties are read.
TEST_F(StructDefinitions, DisplayNeitherOpensPackagesNorChangesTheType) {
  struct Case {
    bool LibraryThere;
    int32_t Type;  // after reading
    std::string Display;
  };
  const Case cases[] = {{true, kPropStruct, "(Count=5, Scale=1.5, Mode=MODE_B, bOn=True)"},
                        {false, kPropBuffer, "05 00 00 00 00 00 C0 3F 01 01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LibraryThere);
    test::TempDir dir;
    if (c.LibraryThere) {
      PackageBuilder lib(69);
      DefinePair(lib);
      lib.WriteTo(dir.File("Lib.u"));
    }
    MainPackage("Lib", true).WriteTo(dir.File("Main.u"));
    auto resolver = std::make_shared<RecordingResolver>();
    TUTPackage p(dir.File("Main.u"));
    p.Resolver = resolver;
    TUTObject* thing = p.GetExport(p.FindExport("Thing", "Holder"))->GetInstance();
    thing->ReadObject(true);
    const TUTProperty& where = *thing->GetProperties().FindProperty("Where");
    EXPECT_EQ(resolver->Calls, 1);
    EXPECT_EQ(where.PropertyType, c.Type);
    EXPECT_EQ(where.GetDisplayText(), c.Display);
    EXPECT_EQ(where.GetDisplayText(), c.Display);
    EXPECT_EQ(where.PropertyType, c.Type);
    EXPECT_EQ(resolver->Calls, 1);
    thing->ReleaseObject();
  }
}

}  // namespace
}  // namespace korvane
