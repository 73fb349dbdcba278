/*
 * Exercises the reading of tagged property lists: the entry header, the value decoding, lookup by
 * name and array index, and the errors for damaged data. In the fixture writer_ encodes entries
 * against the name table of builder_, builder_ builds a package in memory, package_ opens it, and
 * reading the object fills the list that a test then queries. All writing must be over before the
 * build, since the names and the export's data become part of the built bytes. Reading an entry
 * and decoding its value are separate stages, so a bad value can pass the first and fail in the
 * second. Tests that need the half-filled list after an error, or hand-made bytes, go through
 * these steps themselves.
 */
#include <gtest/gtest.h>

#include "support/package/package_builder.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"

namespace korvane {
namespace {

using test::PackageBuilder;
using test::PropertyListWriter;

// A package whose one export "Thing" holds the given property list bytes.
class PropertyLists : public ::testing::Test {
 protected:
  // The reader classes are registered before a test can ask for an instance. The 69 is the value
  // the package is built with in the whole fixture.
  PropertyLists() : builder_(69), writer_(builder_) { RegisterReaderClasses(); }

  // Reads the list written into writer_ (without its "None" when complete is false).
  TUTPropertyList& Read(bool complete = true) {
    // End adds the terminating "None" entry, so it has to come before Take hands the bytes over.
    if (complete) writer_.End();
    auto data = writer_.Take();
    thing_ = builder_.AddExport(builder_.ImportClass("Actor"), "Thing", data);
    package_.OpenMemory("Test.u", builder_.Build());
    // AddExport returns a reference that counts from 1, while GetExport counts from 0, hence the
    // minus one.
    object_ = package_.GetExport(thing_ - 1)->GetInstance();
    object_->ReadObject(true);
    return object_->GetProperties();
  }

  // The reading error for a list that is cut or damaged.
  std::string ReadError() {
    try {
      Read(false);
    } catch (const EReadingUTProperty& e) {
      return e.what();
    }
    return "no error";
  }

  // Members are constructed in the order of declaration, and writer_ is constructed from builder_,
  // so builder_ has to stay first.
  PackageBuilder builder_;
  PropertyListWriter writer_;
  TUTPackage package_;
  // Null until an instance is taken from package_; kept so that tests can compare a property's
  // owner with it and look at the object after reading.
  TUTObject* object_ = nullptr;
  // The export's reference as AddExport gave it, one more than its index in the table.
  int32_t thing_ = 0;
};

// One entry for each type tried, with the type number given directly where Raw is used. Type 10,
// the struct, is left to the tests further down because its header carries an extra name.
TEST_F(PropertyLists, EveryTypeGivesItsVariant) {
  int32_t mesh =
      builder_.AddImport("Engine", "LodMesh", "Boss", builder_.ImportPackage("BossModels"));
  writer_.Byte("FaceSkin", 3)
      .Int("Health", -150)
      .Bool("bHidden", true)
      .Bool("bStatic", false)
      .Float("DrawScale", 1.5f)
      .Object("Mesh", mesh)
      .NameValue("Tag", "Warboss")
      .String("MenuName", "Boss")
      .Str("Caption", "Hi")
      .Raw("Skins", 8, test::CompactIndexBytes(0))
      .Raw("List", 9, {'a', 'b'})
      .Raw("Location", 11, test::FloatBytes({1, 2, 3}))
      .Raw("Spin", 12, test::Int32Bytes(7))
      .Raw("Lookup", 14, {'m'})
      .Raw("Fixed", 15, {'f', 'x'});
  TUTPropertyList& list = Read();
  struct Expected {
    const char* Name;
    int32_t Type;
    TUTValue Value;
  };
  // The order must match the writing order, since the loop compares by position. Class references
  // decode to an integer like object references, vectors and rotators (types 11 and 12) stay raw
  // bytes, and the array, map and fixed array contents compare as text.
  const Expected expected[] = {
      {"FaceSkin", kPropByte, TUTValue(int32_t{3})},
      {"Health", kPropInt, TUTValue(int32_t{-150})},
      {"bHidden", kPropBool, TUTValue(true)},
      {"bStatic", kPropBool, TUTValue(false)},
      {"DrawScale", kPropFloat, TUTValue(1.5)},
      {"Mesh", kPropObject, TUTValue(mesh)},
      {"Tag", kPropName, TUTValue(builder_.Name("Warboss"))},
      {"MenuName", kPropString, TUTValue("Boss")},
      {"Caption", kPropStr, TUTValue("Hi")},
      {"Skins", kPropClass, TUTValue(int32_t{0})},
      {"List", kPropArray, TUTValue("ab")},
      {"Location", kPropVector, TUTValue(test::FloatBytes({1, 2, 3}))},
      {"Spin", kPropRotator, TUTValue(test::Int32Bytes(7))},
      {"Lookup", kPropMap, TUTValue("m")},
      {"Fixed", kPropFixedArray, TUTValue("fx")},
  };
  // Fifteen entries plus the terminator make 16. This is an assertion that stops the test, because
  // the loop dereferences what GetItem returns and that is null past the end.
  ASSERT_EQ(list.Count(), static_cast<int32_t>(std::size(expected)) + 1);
  for (size_t i = 0; i < std::size(expected); ++i) {
    TUTProperty* p = list.GetItem(static_cast<int32_t>(i));
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(p->Name, expected[i].Name);
    EXPECT_EQ(p->PropertyType, expected[i].Type);
    EXPECT_EQ(p->GetValue(), expected[i].Value);
    EXPECT_EQ(p->Owner, object_);
    EXPECT_TRUE(p->Assigned);
  }
  // The terminating entry stays in the list.
  TUTProperty* last = list.GetItem(list.Count() - 1);
  EXPECT_EQ(last->Name, "None");
  EXPECT_EQ(last->PropertyType, kPropNone);
  EXPECT_EQ(last->GetValue(), TUTValue(int32_t{0}));
  // Positions outside the list give null on both sides instead of an error; Count() itself is
  // already one past the last entry.
  EXPECT_EQ(list.GetItem(list.Count()), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  // Negative for an import, as the model compiler reads it.
  EXPECT_LT(list.GetPropertyValue("Mesh", TUTValue(int32_t{0})).AsInteger(), 0);
}

// The last argument of Raw is the size code in the info byte. Codes 5, 6 and 7 mean that the size
// follows in one, two or four bytes, so the same four-byte integer can be stored with headers of
// different lengths.
TEST_F(PropertyLists, EntryForms) {
  writer_
      .Bool("bBig", true, 7)  // explicit int32 size: four size bytes consumed, no index byte
      .Raw("Pad", 2, test::Int32Bytes(5), -1, 5)   // size in one byte
      .Raw("Wide", 2, test::Int32Bytes(6), -1, 6)  // size in a word
      .Raw("Long", 2, test::Int32Bytes(8), -1, 7)  // size in an int32
      .Int("Many", 9, 258)                         // two-byte array index 0x81 0x02
      .Int("Lots", 10, 65536)                      // four-byte index 0xC0 0x01 0x00 0x00
      .Int("Few", 11, 5)
      .Raw("Name5", 7, {5, 'a', 'b', 'c', 'd', 0});  // length 5 with its 0: 4 characters
  TUTPropertyList& list = Read();
  EXPECT_TRUE(list.FindProperty("bBig")->GetValue().AsBoolean());
  // A bool that is true must not be taken for an array element: reading an index byte here would
  // eat the first byte of the next entry.
  EXPECT_EQ(list.FindProperty("bBig")->ArrayIndex, -1);
  EXPECT_EQ(list.FindProperty("Pad")->GetValue().AsInteger(), 5);
  EXPECT_EQ(list.FindProperty("Wide")->GetValue().AsInteger(), 6);
  EXPECT_EQ(list.FindProperty("Long")->GetValue().AsInteger(), 8);
  EXPECT_EQ(list.FindProperty("Many[258]")->GetValue().AsInteger(), 9);
  // The name part is matched without regard to case, so "lots" finds "Lots", while the number in
  // brackets must equal the stored index.
  EXPECT_EQ(list.FindProperty("lots[65536]")->GetValue().AsInteger(), 10);
  EXPECT_EQ(list.FindProperty("Few[5]")->GetValue().AsInteger(), 11);
  EXPECT_EQ(list.FindProperty("Name5")->GetValue().AsText(), "abcd");
  // Zero shows that the entries were consumed exactly; a header read one byte too long or too
  // short would shift all that follows.
  EXPECT_EQ(object_->TrailingBytes, 0);
}

// The top bits of the first byte select the length and its other bits are the high part of the
// number. 0x81 leaves 1, so 1 * 256 + 2 = 258; 0xC0 leaves 0 above the bytes 0x01 0x00 0x00, which
// make 65536.
TEST_F(PropertyLists, ArrayIndexBytesAreAsStored) {
  // Array index 258 is stored as 0x81 0x02, 65536 as 0xC0 0x01 0x00 0x00.
  EXPECT_EQ(test::ArrayIndexBytes(258), (std::vector<uint8_t>{0x81, 0x02}));
  EXPECT_EQ(test::ArrayIndexBytes(65536), (std::vector<uint8_t>{0xC0, 0x01, 0x00, 0x00}));
}

TEST_F(PropertyLists, StructNameComesBeforeTheSize) {
  writer_.Struct("Location", "Vector", test::FloatBytes({1.5f, -2, 0.3f}));
  // Looked at before Read adds the terminator and takes the bytes away.
  auto bytes = writer_.Bytes();
  // name, info (type 10, size code 3), struct name, then the 12 value bytes.
  ASSERT_GE(bytes.size(), 15u);
  // The size code sits above the four type bits: 3 * 16 + 10 = 58, which is 0x3A. The fixed
  // positions 1 and 2 hold only while the name index before them fits in one byte, that is, below
  // 64.
  EXPECT_EQ(bytes[1], 0x3A);
  EXPECT_EQ(bytes[2], builder_.Name("Vector"));
  TUTPropertyList& list = Read();
  TUTProperty* p = list.FindProperty("location");
  EXPECT_EQ(p->StructName, "Vector");
  EXPECT_EQ(p->GetValue().AsText(), "(X=1.50, Y=-2.00, Z=0.30)");
}

// Built-in structs are decoded with no definition in the package, and their names match in any
// case, as "color" and "ROTATOR" show. Each value must supply its fields in stored order:
// PointRegion, for instance, is a compact object reference, an int32 and one byte.
TEST_F(PropertyLists, BuiltInStructs) {
  int32_t zone = builder_.AddImport("Engine", "ZoneInfo", "Zone0", builder_.ImportPackage("Map"));
  writer_.Struct("Color", "color", {10, 20, 30, 255})
      .Struct("Rot", "ROTATOR",
              test::Concat({test::Int32Bytes(1), test::Int32Bytes(-2), test::Int32Bytes(3)}))
      .Struct("P", "Plane", test::FloatBytes({1, 2, 3, 4}))
      .Struct("S", "Sphere", test::FloatBytes({0, 0, 0, 0.5f}))
      .Struct("Region", "PointRegion",
              test::Concat({test::CompactIndexBytes(zone), test::Int32Bytes(-1), {4}}))
      .Struct("Empty", "PointRegion",
              test::Concat({test::CompactIndexBytes(0), test::Int32Bytes(0), {0}}))
      .Struct("MainScale", "Scale", test::Concat({test::FloatBytes({1, 1, 2, 0.5f}), {5}}))
      .Struct("Strange", "NoSuchStruct", {1, 2});
  TUTPropertyList& list = Read();
  EXPECT_EQ(list.FindProperty("Color")->GetValue().AsText(), "(R=10, G=20, B=30, A=255)");
  EXPECT_EQ(list.FindProperty("Rot")->GetValue().AsText(), "(Pitch=1, Yaw=-2, Roll=3)");
  EXPECT_EQ(list.FindProperty("P")->GetValue().AsText(), "(X=1.00, Y=2.00, Z=3.00, W=4.00)");
  EXPECT_EQ(list.FindProperty("S")->GetValue().AsText(), "(X=0.00, Y=0.00, Z=0.00, W=0.50)");
  // The zone is an import, so its reference is resolved to class, package and object name; a
  // reference of 0 becomes None in the next check.
  EXPECT_EQ(list.FindProperty("Region")->GetValue().AsText(),
            "(Zone=ZoneInfo'Map.Zone0', iLeaf=-1, ZoneNumber=4)");
  EXPECT_EQ(list.FindProperty("Empty")->GetValue().AsText(), "(Zone=None, iLeaf=0, ZoneNumber=0)");
  // The 17 bytes are three floats for the nested vector, one for the rate and a final byte, 5,
  // which is shown by its enum name.
  EXPECT_EQ(list.FindProperty("MainScale")->GetValue().AsText(),
            "(Scale=(X=1.00, Y=1.00, Z=2.00), SheerRate=0.50, SheerAxis=SHEER_ZX)");
  // No definition anywhere: the raw bytes, and the property counts as a buffer.
  TUTProperty* strange = list.FindProperty("Strange");
  EXPECT_EQ(strange->GetValue().AsText(), std::string("\x01\x02"));
  EXPECT_EQ(strange->PropertyType, kPropBuffer);
}

// Two floats are 8 bytes where Vector needs 12. The header states those 8 bytes correctly, so
// reading the list succeeds and the error comes only when the value is decoded.
TEST_F(PropertyLists, BuiltInStructTooShortFails) {
  writer_.Struct("Short", "Vector", test::FloatBytes({1, 2}));
  TUTPropertyList& list = Read();
  try {
    list.FindProperty("Short")->GetValue();
    ADD_FAILURE() << "no error";
  } catch (const EReadingUTProperty& e) {
    EXPECT_STREQ(e.what(), "Exception reading property Short");
  }
  // A Name value is the index itself; nothing is looked up.
  TUTProperty name;
  // 0x3F is a complete one-byte compact index: its six low bits are all set, giving 63, and the
  // bit 0x40 that would announce another byte is clear.
  name.Assign(&package_, "Tag", {}, 1, std::vector<uint8_t>{0x3F}.data(), kPropName, -1);
  EXPECT_EQ(name.GetValue().AsInteger(), 63);
}

// No property has type 0: reading on would make values up from whatever follows, so the list
// ends there with an error naming where the entry begins; what came before stays.
TEST_F(PropertyLists, UnknownTypeZeroEndsTheListWithItsOffset) {
  writer_.Int("Before", 7).Raw("Odd", 0, {1, 2, 3}).Int("After", 42);
  writer_.End();
  auto data = writer_.Take();
  // The same steps as in Read, laid out so that only ReadObject stands inside the try block and
  // object_ can be examined after the error.
  thing_ = builder_.AddExport(builder_.ImportClass("Actor"), "Thing", data);
  package_.OpenMemory("Test.u", builder_.Build());
  object_ = package_.GetExport(thing_ - 1)->GetInstance();
  try {
    object_->ReadObject(true);
    ADD_FAILURE() << "no error";
  } catch (const EReadingUTProperty& e) {
    EXPECT_STREQ(e.what(), "Exception reading property Odd: unknown property type 0x00");
    // "Before": name index, info byte, four value bytes.
    EXPECT_EQ(e.Offset, 6);
  }
  TUTPropertyList& list = object_->Properties;
  EXPECT_EQ(list.GetPropertyValueOrZero("Before").AsInteger(), 7);
  // The bytes of "After" are intact, but nothing beyond the unknown type is interpreted.
  EXPECT_EQ(list.FindProperty("After"), nullptr);
  object_->ReleaseObject();
}

// A name without brackets looks for element -1, the mark of an entry stored without an index. When
// the same name occurs again with an index, the unmarked entry becomes element 0; a lone one such
// as FaceSkin keeps -1 and is not found as [0].
TEST_F(PropertyLists, FindPropertyWithIndexSuffixes) {
  writer_
      .Byte("FaceSkin", 3)  // array flag clear: element -1
      .Int("ChangesWithTeam", 1)
      .Int("ChangesWithTeam", 0, 1)
      .Int("ChangesWithFace", 7, 2);
  TUTPropertyList& list = Read();
  EXPECT_EQ(list.GetPropertyValue("FaceSkin", {}).AsInteger(), 3);
  EXPECT_EQ(list.FindProperty("FaceSkin[0]"), nullptr);
  EXPECT_EQ(list.GetPropertyValue("ChangesWithTeam[0]", {}).AsInteger(), 1);
  EXPECT_EQ(list.GetPropertyValue("changeswithteam[1]", {}).AsInteger(), 0);
  EXPECT_EQ(list.FindProperty("ChangesWithTeam"), nullptr);  // normalized to element 0
  EXPECT_EQ(list.GetPropertyValue("ChangesWithFace[2]", {}).AsInteger(), 7);
  // The unreadable suffix counts as 0, and the only stored element is 2, so the result is null.
  EXPECT_EQ(list.FindProperty("ChangesWithFace[x]"), nullptr);  // not a number: index 0
  EXPECT_EQ(list.GetPropertyValue("Missing", TUTValue("dflt")).AsText(), "dflt");
  // The fallback is the integer 0, not an empty value.
  EXPECT_EQ(list.GetPropertyValueOrZero("Missing"), TUTValue(int32_t{0}));
}

// Lookup ignores case, but the step that turns -1 into 0 does not. "events" and "multiskins" are
// moved to element 0 as known names, while "Tags" and "MultiSkins" keep -1. That is why the two
// skins entries, equal to a lookup, can still be told apart by their index.
TEST_F(PropertyLists, NormalizeArrayIndicesComparesKnownNamesExactly) {
  writer_.Int("Tags", 1).Int("events", 2).Int("MultiSkins", 3).Int("multiskins", 4).Int("Solo", 5);
  TUTPropertyList& list = Read();
  EXPECT_EQ(list.FindProperty("Tags")->ArrayIndex, -1);  // capital T: not the known name
  EXPECT_EQ(list.FindProperty("events"), nullptr);
  EXPECT_EQ(list.GetPropertyValue("Events[0]", {}).AsInteger(), 2);
  EXPECT_EQ(list.FindProperty("MultiSkins")->ArrayIndex, -1);  // duplicates compare exactly too
  EXPECT_EQ(list.FindProperty("multiskins[0]")->GetValue().AsInteger(), 4);
  EXPECT_EQ(list.FindProperty("Solo")->ArrayIndex, -1);
  EXPECT_TRUE(IsKnownArrayName("internaltime"));
  EXPECT_FALSE(IsKnownArrayName("InternalTime"));
}

TEST_F(PropertyLists, FailuresNameTheProperty) {
  writer_.Int("Health", 5);
  // Taken without a terminator, so the last byte is the last of the four value bytes of Health.
  auto cut = writer_.Take();
  cut.pop_back();  // value cut short
  struct Case {
    std::vector<uint8_t> Bytes;
    std::string Message;
  };
  int32_t health = builder_.Name("Health");
  // Opened only to learn the size of the name table, which the messages quote. The name Health is
  // already in the builder, so the packages built in the loop have the same count.
  TUTPackage counted;
  counted.OpenMemory("x.u", builder_.Build());
  const std::string names = std::to_string(counted.NameCount()) + " names)";
  // The message depends on how far reading got: before the name is known it says <unknown>,
  // afterwards it gives the name. 0x3F is index 63, outside the table as long as that has fewer
  // than 64 names, and 0x7F announces a second byte that is not there. 0x0A is type 10 with size
  // code 0; 0x72 is type 2 with code 7, followed by the int32 size 0x7FFFFFFF.
  const Case cases[] = {
      {cut, "Exception reading property Health"},
      {{0x3F}, "Exception reading property: name index 63 is outside the name table (" + names},
      {{0x7F}, "Exception reading property <unknown>"},  // the index itself cut short
      {{}, "Exception reading property <unknown>"},
      {{static_cast<uint8_t>(health), 0x0A, 0x3F},
       "Exception reading property Health: struct name index 63 is outside the name table (" +
           names},
      {{static_cast<uint8_t>(health), 0x0A, 0x7F},
       "Exception reading property Health"},  // struct name cut short
      {{static_cast<uint8_t>(health), 0x72, 0xFF, 0xFF, 0xFF, 0x7F},
       "Exception reading property Health"},  // huge explicit size
  };
  for (const auto& c : cases) {
    TUTPackage p;
    p.OpenMemory("x.u", builder_.Build());
    ByteReader r(c.Bytes);
    TUTProperty property;
    try {
      // Reads a single entry straight from the bytes, with no object or list involved.
      p.ReadProperty(property, r);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EReadingUTProperty& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
    // Assigned stays false on each of these failures, which marks the property as holding no
    // usable value.
    EXPECT_FALSE(property.Assigned);
  }
}

TEST_F(PropertyLists, PropertiesBeforeAFailureStay) {
  writer_.Int("First", 1).Raw("Second", 2, {1});  // Second claims 1 byte: fine
  auto bytes = writer_.Take();
  bytes.push_back(0x7F);  // then a name index outside the table
  thing_ = builder_.AddExport(builder_.ImportClass("Actor"), "Thing", bytes);
  package_.OpenMemory("Test.u", builder_.Build());
  TUTObject* o = package_.GetExport(thing_ - 1)->GetInstance();
  EXPECT_THROW(o->ReadObject(true), EReadingUTProperty);
  // First, Second and the entry that failed: it is already in the list when its reading breaks
  // off, so code walking such a list has to check Assigned.
  ASSERT_EQ(o->Properties.Count(), 3);
  EXPECT_EQ(o->Properties.GetPropertyValueOrZero("First").AsInteger(), 1);
  EXPECT_FALSE(o->Properties.GetItem(2)->Assigned);
}

// Numbers and booleans convert to text and back where the content allows it, and an empty value
// gives 0 or empty text. Text that is no number, and raw bytes even when there is just one, throw
// instead of quietly becoming 0.
TEST(TUTValue, Conversions) {
  EXPECT_EQ(TUTValue(int32_t{-5}).AsText(), "-5");
  EXPECT_EQ(TUTValue(true).AsText(), "True");
  // A plain float is written without padding, unlike the two fixed decimals inside struct text
  // such as X=1.50.
  EXPECT_EQ(TUTValue(1.5).AsText(), "1.5");
  EXPECT_EQ(TUTValue("12").AsInteger(), 12);
  EXPECT_TRUE(TUTValue(int32_t{2}).AsBoolean());
  EXPECT_TRUE(TUTValue("true").AsBoolean());
  EXPECT_EQ(TUTValue().AsInteger(), 0);
  EXPECT_EQ(TUTValue().AsText(), "");
  EXPECT_EQ(TUTValue(2.5).AsInteger(), 2);  // half to even
  EXPECT_THROW(TUTValue("Boss").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(TUTValue(std::vector<uint8_t>{1}).AsInteger(), EVariantTypeCastError);
}

}  // namespace
}  // namespace korvane
