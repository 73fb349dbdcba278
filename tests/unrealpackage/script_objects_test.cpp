// Layouts of the script object readers at their version thresholds, and how their failures
// travel. Each package is built in memory with the object's bytes spelled out.
#include "unrealpackage/ut_script_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/package/package_builder.h"
#include "support/temp_dir.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package_resolver.h"

namespace korvane {
namespace {

using test::PackageBuilder;
using test::PropertyListWriter;

// Object data spelled field by field.
class Bytes {
 public:
  // Writes a compact index, whose length in the file depends on the value. The writers return the
  // object itself, so a layout can be spelled as one chain in file order.
  Bytes& Index(int32_t v) {
    WriteCompactIndex(w_, v);
    return *this;
  }
  Bytes& Byte(uint8_t v) {
    w_.WriteByte(v);
    return *this;
  }
  Bytes& Word(uint16_t v) {
    w_.WriteWord(v);
    return *this;
  }
  Bytes& Int(int32_t v) {
    w_.WriteInt32(v);
    return *this;
  }
  Bytes& Raw(const std::vector<uint8_t>& v) {
    w_.WriteBytes(v.data(), v.size());
    return *this;
  }
  // Writes a length-prefixed string whose count includes the closing zero: "42" becomes count 3,
  // then '4', '2' and 0. An empty text still has count 1 and its zero byte.
  Bytes& Sized(const std::string& text) {
    Index(static_cast<int32_t>(text.size() + 1));
    w_.WriteText(text);
    w_.WriteByte(0);
    return *this;
  }
  std::vector<uint8_t> Take() { return w_.Take(); }

 private:
  ByteWriter w_;
};

// The part every non-class export starts with: an empty tagged list ("None" is name 0).
Bytes NoProperties() {
  // Index returns an lvalue reference to the temporary, so without the move the result would be
  // copied from it. The returned object is built before the temporary is destroyed.
  return std::move(Bytes().Index(0));
}

// Struct header (after the field part): script text, children, friendly name, line, text
// position, script size, and from version 83 the size that replaces it.
void StructHeader(Bytes& b, uint16_t version, int32_t children, int32_t friendlyName,
                  int32_t scriptSize, int32_t replacedSize = -1) {
  b.Index(0).Index(children).Index(friendlyName).Int(10).Int(20).Int(scriptSize);
  // A negative replacedSize repeats scriptSize, so callers that do not test the replacement give
  // one number. Zero is a real size and is written as it is.
  if (version >= 83) b.Int(replacedSize >= 0 ? replacedSize : scriptSize);
}

// Class fields after the state part, for the version.
void ClassFields(Bytes& b, uint16_t version, int32_t configName) {
  // Up to version 61 one more integer stands before the class flags. Its value is a recognisable
  // filler: a reader that does not step over it would report 0x5A5A5A5A as ClassFlags instead of
  // 0x21.
  if (version <= 61) b.Int(0x5A5A5A5A);
  b.Int(0x00000021);                                             // class flags
  // Each byte holds its own position, so the check that ClassGuid[15] is 15 shows that all sixteen
  // were read and in order.
  for (int i = 0; i < 16; ++i) b.Byte(static_cast<uint8_t>(i));  // GUID
  // A count, then per dependency the class reference, the Deep value and the script text CRC. 7
  // and 8 differ so that swapped fields show.
  b.Index(1).Index(-1).Int(7).Int(8);                            // one dependency
  b.Index(2).Index(-1).Index(-2);                                // two package imports
  // From version 62 the class this one lives within and its config name follow the imports. Before
  // that the reader has to leave ClassWithin at 0 and ConfigName empty.
  if (version >= 62) b.Index(-1).Index(configName);
  // From version 85 another integer stands between the class fields and the default properties. A
  // reader that left it unread would start the property list four bytes early.
  if (version >= 85) b.Int(0);
}

// State fields after the walked code.
void StateFields(Bytes& b) {
  // Two probe mask integers, two ignore mask integers, the label table offset as a word and the
  // state flags. All values differ, so a swapped or shifted field fails a check.
  b.Int(1).Int(2).Int(3).Int(4).Word(0x1234).Int(0x55);
}

// Keeps the package of the latest Read alive while a test looks at the object it returned. Tests
// that expect ReadObject to throw open a package of their own instead, because an exception would
// leave Read before it could hand back the object.
class ScriptObjects : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so the registration has to bear being repeated within
  // one process.
  void SetUp() override { RegisterReaderClasses(); }

  // Opens the built package and reads export ref interpreted.
  template <typename T>
  T* Read(PackageBuilder& builder, int32_t ref) {
    // Replaces, and so destroys, the package of the previous call. Finish with an object from one
    // Read before calling Read again.
    package_ = std::make_unique<TUTPackage>();
    package_->OpenMemory("Test.u", builder.Build());
    // References to exports count from 1 while GetExport counts from 0: reference 1 is export 0.
    TUTObject* object = package_->GetExport(ref - 1)->GetInstance();
    // A wrong reader class is recorded as a failure without ending the test, and the result is
    // then null, so a caller that goes on to use the pointer needs a check of its own.
    T* typed = dynamic_cast<T*>(object);
    EXPECT_NE(typed, nullptr) << "reader class of " << object->GetClassName();
    object->ReadObject(true);
    return typed;
  }

  std::unique_ptr<TUTPackage> package_;
};

// Both kinds start with the empty property list, the super field and the next field. An enum goes
// on with a count and that many name indices, a constant with its text as a counted string.
// TrailingBytes of 0 shows that nothing was left unread.
TEST_F(ScriptObjects, EnumAndConst) {
  PackageBuilder b(69);
  int32_t a = b.Name("VAL_A"), c = b.Name("VAL_B");
  int32_t e = b.AddExport(b.ImportClass("Enum", "Core"), "EMine",
                          NoProperties().Index(-5).Index(3).Index(2).Index(a).Index(c).Take());
  auto* en = Read<TUTObjectClassEnum>(b, e);
  EXPECT_EQ(en->SuperField, -5);
  EXPECT_EQ(en->Next, 3);
  EXPECT_EQ(en->ValueNames, (std::vector<std::string>{"VAL_A", "VAL_B"}));
  EXPECT_EQ(en->TrailingBytes, 0);

  PackageBuilder b2(69);
  int32_t k = b2.AddExport(b2.ImportClass("Const", "Core"), "MaxThings",
                           NoProperties().Index(0).Index(0).Sized("42").Take());
  auto* co = Read<TUTObjectClassConst>(b2, k);
  EXPECT_EQ(co->ValueText, "42");
  EXPECT_EQ(co->TrailingBytes, 0);
}

// Reads one property object per kind. The common fields are the same for all of them; after the
// category come a replication offset if flag 0x20 is set, a comment if 0x02000000 is set, and then
// the references particular to the kind.
TEST_F(ScriptObjects, PropertyKinds) {
  struct Case {
    const char* className;
    int32_t flags;
    std::vector<uint8_t> tail;  // bytes after ArrayDimension..Category
    std::function<void(TUTObjectClassProperty*)> check;
  } cases[] = {
      {"IntProperty",
       0,
       {},
       [](TUTObjectClassProperty* p) {
         // With neither flag set no bytes are read for these fields, and they keep their defaults:
         // -1, which no unsigned word can hold, and an empty text.
         EXPECT_EQ(p->ReplicationOffset, -1);
         EXPECT_EQ(p->Comment, "");
       }},
      {"IntProperty", 0x20, Bytes().Word(0x0102).Take(),
       [](TUTObjectClassProperty* p) { EXPECT_EQ(p->ReplicationOffset, 0x0102); }},
      {"BoolProperty", 0x02000000, Bytes().Sized("a note").Take(),
       [](TUTObjectClassProperty* p) { EXPECT_EQ(p->Comment, "a note"); }},
      {"FloatProperty", 0x02000020, Bytes().Word(9).Sized("both").Take(),
       [](TUTObjectClassProperty* p) {
         // With both flags set the offset comes before the comment. Read in the other order, the
         // word 9 would be taken for the start of the string.
         EXPECT_EQ(p->ReplicationOffset, 9);
         EXPECT_EQ(p->Comment, "both");
       }},
      {"ByteProperty", 0, Bytes().Index(-3).Take(),
       [](TUTObjectClassProperty* p) {
         EXPECT_EQ(dynamic_cast<TUTObjectClassByteProperty*>(p)->EnumRef, -3);
       }},
      {"ObjectProperty", 0, Bytes().Index(-2).Take(),
       [](TUTObjectClassProperty* p) {
         EXPECT_EQ(dynamic_cast<TUTObjectClassObjectProperty*>(p)->PropertyClassRef, -2);
       }},
      {"ClassProperty", 0, Bytes().Index(-2).Index(-1).Take(),
       [](TUTObjectClassProperty* p) {
         auto* c = dynamic_cast<TUTObjectClassClassProperty*>(p);
         // The class reference shared with ObjectProperty comes first and the meta class second;
         // the different values -2 and -1 show a swap.
         EXPECT_EQ(c->PropertyClassRef, -2);
         EXPECT_EQ(c->MetaClassRef, -1);
       }},
      {"ArrayProperty", 0, Bytes().Index(4).Take(),
       [](TUTObjectClassProperty* p) {
         EXPECT_EQ(dynamic_cast<TUTObjectClassArrayProperty*>(p)->InnerRef, 4);
       }},
      {"FixedArrayProperty", 0, Bytes().Index(4).Index(100).Take(),
       [](TUTObjectClassProperty* p) {
         auto* f = dynamic_cast<TUTObjectClassFixedArrayProperty*>(p);
         EXPECT_EQ(f->InnerRef, 4);
         EXPECT_EQ(f->ElementCount, 100);
       }},
      {"MapProperty", 0, Bytes().Index(5).Index(6).Take(),
       [](TUTObjectClassProperty* p) {
         auto* m = dynamic_cast<TUTObjectClassMapProperty*>(p);
         EXPECT_EQ(m->KeyRef, 5);
         EXPECT_EQ(m->ValueRef, 6);
       }},
      {"StructProperty", 0, Bytes().Index(7).Take(),
       [](TUTObjectClassProperty* p) {
         EXPECT_EQ(dynamic_cast<TUTObjectClassStructProperty*>(p)->StructRef, 7);
       }},
      {"NameProperty", 0, {}, nullptr},
      {"StrProperty", 0, {}, nullptr},
      {"StringProperty", 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    PackageBuilder b(69);
    int32_t category = b.Name("Display");
    Bytes data = NoProperties();
    // Super field 0, next field 2, array dimension 3, element size 4, flags and category, then the
    // tail of the kind. The flags have to agree with the tail, since they alone tell the reader
    // whether an offset or a comment follows.
    data.Index(0).Index(2).Word(3).Word(4).Int(c.flags).Index(category).Raw(c.tail);
    int32_t ref = b.AddExport(b.ImportClass(c.className, "Core"), "Prop", data.Take());
    auto* p = Read<TUTObjectClassProperty>(b, ref);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Next, 2);
    EXPECT_EQ(p->ArrayDimension, 3);
    EXPECT_EQ(p->ElementSize, 4);
    EXPECT_EQ(p->PropertyFlags, c.flags);
    EXPECT_EQ(p->Category, "Display");
    if (c.check) c.check(p);
    // For kinds without a check of their own this is what proves that the reader takes no bytes
    // beyond the common fields.
    EXPECT_EQ(p->TrailingBytes, 0);
  }
}

// A plain struct reports its script size but does not walk the code. At version 82 the header
// claims 7 bytes while 2 follow, and reading still succeeds; the two code bytes are counted as
// trailing at both versions.
TEST_F(ScriptObjects, StructReadsItsHeaderAndNotItsCode) {
  for (uint16_t version : {82, 83}) {
    SCOPED_TRACE(version);
    PackageBuilder b(version);
    int32_t friendly = b.Name("MyStruct");
    Bytes data = NoProperties();
    data.Index(0).Index(0);
    // At 83 the second size replaces the first.
    StructHeader(data, version, 3, friendly, 7, 2);
    data.Byte(0x0B).Byte(0x0B);  // code, left unread
    int32_t ref = b.AddExport(b.ImportClass("Struct", "Core"), "MyStruct", data.Take());
    auto* s = Read<TUTObjectClassStruct>(b, ref);
    EXPECT_EQ(s->ChildrenRef, 3);
    EXPECT_EQ(s->FriendlyName, "MyStruct");
    EXPECT_EQ(s->Line, 10);
    EXPECT_EQ(s->TextPosition, 20);
    EXPECT_EQ(s->ScriptSize, version >= 83 ? 2 : 7);
    EXPECT_EQ(s->TrailingBytes, 2);
    EXPECT_EQ(s->ScriptBytesWalked(), 0);
  }
}

// Covers both sides of the version 64 threshold, each with and without the replication flag. The
// walker has to stop exactly after the code, since the function fields follow it directly and the
// header gives the size in memory bytes only.
TEST_F(ScriptObjects, FunctionFieldsAtVersions) {
  for (uint16_t version : {63, 64, 69}) {
    for (int32_t flags : {0x0, 0x40}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " flags " << flags);
      PackageBuilder b(version);
      int32_t name = b.Name("Tick");
      Bytes data = NoProperties();
      data.Index(0).Index(0);
      StructHeader(data, version, 0, name, 6);
      data.Byte(0x04).Byte(0x21).Index(name);  // return 'Tick': 1 + 1 + 4 memory bytes
      // Before version 64 there are three more fields: a word here, a byte after the native index
      // and a word after the precedence. They are filled with 0xEE, so that reading one as a real
      // field gives a value the checks reject.
      if (version < 64) data.Word(0xEEEE);
      data.Word(0x0123);
      if (version < 64) data.Byte(0xEE);
      data.Byte(16);
      if (version < 64) data.Word(0xEEEE);
      data.Int(flags);
      // The offset is in the file only when flag 0x40 is set. Otherwise the reader reports 0xFFFF,
      // unlike property objects, which report -1.
      if (flags & 0x40) data.Word(0x0042);
      int32_t ref = b.AddExport(b.ImportClass("Function", "Core"), "Tick", data.Take());
      auto* f = Read<TUTObjectClassFunction>(b, ref);
      EXPECT_EQ(f->ScriptBytesWalked(), 6);
      EXPECT_EQ(f->NativeIndex, 0x0123);
      EXPECT_EQ(f->OperatorPrecedence, 16);
      EXPECT_EQ(f->FunctionFlags, flags);
      EXPECT_EQ(f->ReplicationOffset, (flags & 0x40) ? 0x0042 : 0xFFFF);
      EXPECT_EQ(f->ReadFailure, "");
      EXPECT_EQ(f->TrailingBytes, 0);
    }
  }
}

TEST_F(ScriptObjects, StateFields) {
  PackageBuilder b(69);
  int32_t name = b.Name("Idle");
  int32_t label = b.Name("Begin");
  Bytes data = NoProperties();
  data.Index(0).Index(0);
  // A label table with one label and the closing None: 1 + 16 memory bytes.
  StructHeader(data, 69, 0, name, 17);
  // Each entry is a name and an integer offset, 8 bytes in memory, and name 0 (None) closes the
  // table. The opcode and two entries make 1 + 8 + 8 = 17, the script size in the header.
  data.Byte(0x0C).Index(label).Int(0).Index(0).Int(-1);
  StateFields(data);
  int32_t ref = b.AddExport(b.ImportClass("State", "Core"), "Idle", data.Take());
  auto* s = Read<TUTObjectClassState>(b, ref);
  EXPECT_EQ(s->ProbeMask[0], 1);
  EXPECT_EQ(s->ProbeMask[1], 2);
  EXPECT_EQ(s->IgnoreMask[0], 3);
  EXPECT_EQ(s->IgnoreMask[1], 4);
  EXPECT_EQ(s->LabelTableOffset, 0x1234);
  EXPECT_EQ(s->StateFlags, 0x55);
  EXPECT_EQ(s->TrailingBytes, 0);
}

// A class with some code, then its fields and default properties, at the version.
std::vector<uint8_t> ClassData(PackageBuilder& b, const std::vector<uint8_t>& code,
                               int32_t scriptSize, int32_t meshRef) {
  // The code passed in may hold name indices, so it has to be made with the same builder and the
  // version is taken from it too.
  const uint16_t version = b.Version();
  int32_t friendly = b.Name("MyPlayer");
  int32_t config = b.Name("User");
  Bytes data;
  // A class export has no tagged list at its front, unlike the other script objects. Its
  // properties are the defaults, and they stand at the very end, so every part before them must be
  // read to its exact length.
  data.Index(-1).Index(0);  // super field, next
  StructHeader(data, version, 0, friendly, scriptSize);
  data.Raw(code);
  StateFields(data);
  ClassFields(data, version, config);
  PropertyListWriter props(b);
  props.Object("Mesh", meshRef).Str("MenuName", "My Player").Int("FaceSkin", 3).End();
  data.Raw(props.Take());
  return data.Take();
}

// Goes through the class layout at the versions where it changes: 61 has the additional leading
// integer, 62 brings the within class and config name, 83 the second script size and 85 the last
// integer. The defaults are right only if everything before them had the expected length.
TEST_F(ScriptObjects, ClassLayoutsAndDefaults) {
  for (uint16_t version : {61, 62, 64, 69, 83, 85}) {
    SCOPED_TRACE(version);
    PackageBuilder b(version);
    int32_t mesh = b.AddImport("Engine", "LodMesh", "PlayerMesh", b.ImportPackage("Models"));
    // A virtual call with two arguments: 27, name, E, E, 22 = 1 + 4 + 1 + 1 + 1.
    std::vector<uint8_t> code =
        Bytes().Byte(0x1B).Index(b.Name("Foo")).Byte(0x0B).Byte(0x0B).Byte(0x16).Take();
    std::vector<uint8_t> data = ClassData(b, code, 8, mesh);
    // Class reference 0 marks the export itself as a class, so no import is needed for its type.
    int32_t ref = b.AddExport(0, "MyPlayer", data);
    auto* c = Read<TUTObjectClassClass>(b, ref);
    EXPECT_EQ(c->ScriptBytesWalked(), 8);
    EXPECT_EQ(c->ClassFlags, 0x21);
    EXPECT_EQ(c->ClassGuid[15], 15);
    ASSERT_EQ(c->Dependencies.size(), 1u);
    EXPECT_EQ(c->Dependencies[0].ClassRef, -1);
    EXPECT_EQ(c->Dependencies[0].Deep, 7);
    EXPECT_EQ(c->Dependencies[0].ScriptTextCRC, 8);
    EXPECT_EQ(c->PackageImports, (std::vector<int32_t>{-1, -2}));
    EXPECT_EQ(c->ClassWithin, version >= 62 ? -1 : 0);
    EXPECT_EQ(c->ConfigName, version >= 62 ? "User" : "");
    TUTPropertyList& props = c->GetProperties();
    EXPECT_EQ(props.GetPropertyValue("Mesh", TUTValue(0)), TUTValue(mesh));
    EXPECT_EQ(props.GetPropertyValue("MenuName", TUTValue("")).AsText(), "My Player");
    EXPECT_EQ(props.GetPropertyValue("FaceSkin", TUTValue(0)).AsInteger(), 3);
    EXPECT_EQ(c->TrailingBytes, 0);
  }
}

// With script size 0 the state fields follow the header at once, and the walker must not consume a
// byte of them.
TEST_F(ScriptObjects, ClassWithoutCodeReadsDefaultsAfterItsFields) {
  PackageBuilder b(69);
  std::vector<uint8_t> data = ClassData(b, {}, 0, 0);
  // The export is added while the arguments are evaluated, so it is in the builder before Read
  // builds the package.
  auto* c = Read<TUTObjectClassClass>(b, b.AddExport(0, "MyPlayer", data));
  EXPECT_EQ(c->GetProperties().GetPropertyValue("FaceSkin", TUTValue(0)).AsInteger(), 3);
  EXPECT_EQ(c->TrailingBytes, 0);
}

// Code that fails in each of the ways the walker reports.
struct BadCode {
  const char* what;
  std::vector<uint8_t> code;
  std::string message;
};
// Shared by the function test, which expects the message in ReadFailure, and by the state and
// class test, which expects it in an exception. The last row nests 2000 levels, well past the
// limit of 1024.
const BadCode kBadCode[] = {
    {"unknown opcode", {0x5A, 0x0B}, "Unknown OpCode 0x5A. Will try to continue."},
    {"native index too low", {0x60, 0x10}, "Invalid native function index 0x10"},
    {"code past the data", {0x1D, 0x01}, "Stream read error"},
    {"nested too deeply", std::vector<uint8_t>(2000, 0x0D),
     "Script code is nested too deeply (more than 1024 levels)"},
};

// A function keeps its reading failure to itself: ReadObject returns normally, the object counts
// as interpreted and the message is stored. Fields read before the code keep their values, and
// those after it stay at their defaults.
TEST_F(ScriptObjects, FunctionFailuresAreDropped) {
  for (const auto& bad : kBadCode) {
    SCOPED_TRACE(bad.what);
    PackageBuilder b(69);
    Bytes data = NoProperties();
    data.Index(0).Index(9);
    // The size is far above the length of any of the bad codes, so the walker reaches the fault
    // rather than stopping because the script is complete.
    StructHeader(data, 69, 0, b.Name("F"), 100000);
    data.Raw(bad.code);
    int32_t ref = b.AddExport(b.ImportClass("Function", "Core"), "F", data.Take());
    TUTObjectClassFunction* f = nullptr;
    ASSERT_NO_THROW(f = Read<TUTObjectClassFunction>(b, ref));
    EXPECT_TRUE(f->Interpreted);
    EXPECT_EQ(f->Next, 9);  // what came before the code stays read
    EXPECT_EQ(f->ReadFailure, bad.message);
    EXPECT_EQ(f->FunctionFlags, 0);
  }
}

// States and classes let the same failures out to the caller, with the same messages, and the
// object stays marked as not interpreted.
TEST_F(ScriptObjects, StateAndClassFailuresPropagate) {
  for (bool isClass : {false, true}) {
    for (const auto& bad : kBadCode) {
      SCOPED_TRACE(testing::Message() << (isClass ? "class, " : "state, ") << bad.what);
      PackageBuilder b(69);
      Bytes data = isClass ? Bytes() : NoProperties();
      data.Index(0).Index(0);
      StructHeader(data, 69, 0, b.Name("S"), 100000);
      data.Raw(bad.code);
      int32_t ref = isClass ? b.AddExport(0, "S", data.Take())
                            : b.AddExport(b.ImportClass("State", "Core"), "S", data.Take());
      // A local package, so that the object can still be examined after ReadObject has thrown.
      TUTPackage package;
      package.OpenMemory("Test.u", b.Build());
      TUTObject* object = package.GetExport(ref - 1)->GetInstance();
      try {
        object->ReadObject(true);
        ADD_FAILURE() << "no failure";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), bad.message);
      }
      EXPECT_FALSE(object->Interpreted);
      // Released while its package is still open; the package goes out of scope at the end of this
      // block.
      object->ReleaseObject();
    }
  }
}

// Pins the exception types, where the test before this one compares messages. Class exports are
// used because their failures reach the caller. The last row is a string constant whose closing
// zero is not in the data.
TEST_F(ScriptObjects, FailureTypes) {
  struct Case {
    std::vector<uint8_t> code;
    std::function<void(TUTObject*)> read;
  } cases[] = {
      {{0x35, 0x0B}, [](TUTObject* o) { EXPECT_THROW(o->ReadObject(true), EUnknownUTOpcode); }},
      {{0x60, 0x00},
       [](TUTObject* o) { EXPECT_THROW(o->ReadObject(true), EInvalidUTNativeIndex); }},
      {{0x1F, 'a'}, [](TUTObject* o) { EXPECT_THROW(o->ReadObject(true), ReadError); }},
  };
  for (const auto& c : cases) {
    PackageBuilder b(69);
    Bytes data;
    data.Index(0).Index(0);
    StructHeader(data, 69, 0, b.Name("C"), 100);
    data.Raw(c.code);
    int32_t ref = b.AddExport(0, "C", data.Take());
    TUTPackage package;
    package.OpenMemory("Test.u", b.Build());
    TUTObject* object = package.GetExport(ref - 1)->GetInstance();
    c.read(object);
    object->ReleaseObject();
  }
}

// A count the remaining bytes cannot satisfy has to end in ReadError. If the reader reserved room
// for it first, an allocation failure would come instead, which the catch below does not accept. A
// negative count must fail in the same way.
TEST_F(ScriptObjects, HostileCountsFailBeforeAllocating) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>(PackageBuilder&)> data;
    const char* className;  // empty: a class export
  } cases[] = {
      {"enum of two billion names",
       [](PackageBuilder&) { return NoProperties().Index(0).Index(0).Index(0x7FFFFFFF).Take(); },
       "Enum"},
      {"enum with a negative count",
       [](PackageBuilder&) { return NoProperties().Index(0).Index(0).Index(-1).Index(0).Take(); },
       "Enum"},
      {"class with a huge dependency count",
       [](PackageBuilder& b) {
         Bytes d;
         d.Index(0).Index(0);
         StructHeader(d, 69, 0, b.Name("C"), 0);
         StateFields(d);
         d.Int(0);
         for (int i = 0; i < 16; ++i) d.Byte(0);
         // Claims a hundred million dependencies but supplies the bytes of one.
         d.Index(100000000).Index(0).Int(0).Int(0);
         return d.Take();
       },
       ""},
      {"class with a huge package import count",
       [](PackageBuilder& b) {
         Bytes d;
         d.Index(0).Index(0);
         StructHeader(d, 69, 0, b.Name("C"), 0);
         StateFields(d);
         d.Int(0);
         for (int i = 0; i < 16; ++i) d.Byte(0);
         // No dependencies, then over a billion package imports with a single index behind them,
         // so that the failure comes from the second count.
         d.Index(0).Index(0x3FFFFFFF).Index(0);
         return d.Take();
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackageBuilder b(69);
    std::vector<uint8_t> data = c.data(b);
    int32_t classRef = *c.className ? b.ImportClass(c.className, "Core") : 0;
    int32_t ref = b.AddExport(classRef, "X", data);
    TUTPackage package;
    package.OpenMemory("Test.u", b.Build());
    TUTObject* object = package.GetExport(ref - 1)->GetInstance();
    try {
      object->ReadObject(true);
      ADD_FAILURE() << "no failure";
    } catch (const ReadError& e) {
      EXPECT_EQ(std::string(e.what()), "Stream read error");
    }
    object->ReleaseObject();
  }
}

// A struct definition "Pair" with children A (int) and B (float), and a class whose default
// property of that struct type decodes through it.
void AddPairStruct(PackageBuilder& b) {
  // The struct points to its first child and A points to B, so all three exports are created empty
  // first to get their references. Their data is filled in afterwards.
  int32_t structRef = b.AddExport(b.ImportClass("Struct", "Core"), "Pair");
  int32_t a = b.AddExport(b.ImportClass("IntProperty", "Core"), "A", {}, structRef);
  int32_t bb = b.AddExport(b.ImportClass("FloatProperty", "Core"), "B", {}, structRef);
  auto property = [&](int32_t next) {
    Bytes d = NoProperties();
    d.Index(0).Index(next).Word(1).Word(4).Int(0).Index(0);
    return d.Take();
  };
  // The children form a linked list: the struct names A, A names B as next, and B ends the list
  // with 0. This order decides how the bytes of a value are shared out.
  b.SetExportData(a, property(bb));
  b.SetExportData(bb, property(0));
  Bytes s = NoProperties();
  s.Index(0).Index(0);
  StructHeader(s, b.Version(), a, b.Name("Pair"), 0);
  b.SetExportData(structRef, s.Take());
}

std::vector<uint8_t> ClassWithPairDefault(PackageBuilder& b) {
  Bytes d;
  d.Index(0).Index(0);
  StructHeader(d, 69, 0, b.Name("Holder"), 0);
  StateFields(d);
  ClassFields(d, 69, 0);
  PropertyListWriter props(b);
  // The value is the two members back to back without tags of their own, 8 bytes in all: the
  // integer 5 and the float 1.5. Decoding it as "(A=5, B=1.50)" therefore needs the definition of
  // Pair.
  props.Struct("Where", "Pair", test::Concat({test::Int32Bytes(5), test::FloatBytes({1.5f})}))
      .End();
  d.Raw(props.Take());
  return d.Take();
}

TEST_F(ScriptObjects, StructDefaultsDecodeThroughDefinitions) {
  // Defined in the same package.
  PackageBuilder b(69);
  AddPairStruct(b);
  auto* c = Read<TUTObjectClassClass>(b, b.AddExport(0, "Holder", ClassWithPairDefault(b)));
  EXPECT_EQ(c->GetProperties().GetPropertyValue("Where", TUTValue()).AsText(), "(A=5, B=1.50)");

  // Defined in a related package beside this one, named by the struct's import.
  test::TempDir dir;
  PackageBuilder defs(69);
  AddPairStruct(defs);
  defs.WriteTo(dir.File("Defs.u"));
  PackageBuilder main(69);
  // The returned reference is not needed, because the property tag gives the struct by name and
  // the import tells which package defines it.
  main.AddImport("Core", "Struct", "Pair", main.ImportPackage("Defs"));
  int32_t holder = main.AddExport(0, "Holder", ClassWithPairDefault(main));
  main.WriteTo(dir.File("Main.u"));
  // Declared after dir, so the package is destroyed before the directory that holds both files.
  // The resolver has to be set before ReadObject, as the defaults are decoded there.
  TUTPackage package(dir.File("Main.u"));
  package.Resolver = std::make_shared<TUTSiblingPackageResolver>();
  TUTObject* object = package.GetExport(holder - 1)->GetInstance();
  object->ReadObject(true);
  EXPECT_EQ(object->GetProperties().GetPropertyValue("Where", TUTValue()).AsText(),
            "(A=5, B=1.50)");
  object->ReleaseObject();
}

}  // namespace
}  // namespace korvane
