// Property tags byte for byte as the engine writes them. Every row's bytes were read out of
// packages the engine itself wrote: its stock Engine.u and the game's packages (Palette
// references, sizes, array elements, Color structs, the bMasked Bool of the skull's skin, a
// float) and a high-resolution skin package after the engine loaded and saved it again
// (bHasComp, CompFormat).
#include "unrealpackage/property_tag.h"

#include <gtest/gtest.h>

#include <vector>

#include "unrealpackage/ut_properties.h"

namespace korvane {
namespace {

struct EngineTag {
  const char* what;
  PropertyTag tag;
  std::vector<uint8_t> bytes;  // after the name index, up to the value
};

const EngineTag kEngineTags[] = {
    {"Bool true (bHasComp, bMasked)", {.Type = kPropBool, .BoolValue = true}, {0xD3, 0x00}},
    {"Byte (LODSet, CompFormat, UBits)", {.Type = kPropByte, .Size = 1}, {0x01}},
    {"Object, one-byte reference (Palette)", {.Type = kPropObject, .Size = 1}, {0x05}},
    {"Object, two-byte reference (Palette)", {.Type = kPropObject, .Size = 2}, {0x15}},
    {"Int (USize, InternalTime)", {.Type = kPropInt, .Size = 4}, {0x22}},
    {"Int element 1 (InternalTime)", {.Type = kPropInt, .Size = 4, .ArrayIndex = 1}, {0xA2, 0x01}},
    {"Float (MaxFrameRate)", {.Type = kPropFloat, .Size = 4}, {0x24}},
    {"Color struct, name 4 (MipZero)",
     {.Type = kPropStruct, .StructNameIndex = 4, .Size = 4},
     {0x2A, 0x04}},
    {"Color struct, name 7 (MipZero)",
     {.Type = kPropStruct, .StructNameIndex = 7, .Size = 4},
     {0x2A, 0x07}},
};

TEST(PropertyTag, WritesEveryTagAsTheEngineDoes) {
  for (const EngineTag& c : kEngineTags) {
    ByteWriter out;
    WritePropertyTag(out, c.tag);
    EXPECT_EQ(out.Bytes(), c.bytes) << c.what;
  }
}

TEST(PropertyTag, ReadsTheEnginesTagsToTheEnd) {
  for (const EngineTag& c : kEngineTags) {
    ByteReader r(c.bytes);
    const PropertyTag tag = ParsePropertyTag(r);
    EXPECT_TRUE(r.AtEnd()) << c.what;
    EXPECT_EQ(tag.Type, c.tag.Type) << c.what;
    EXPECT_EQ(tag.Size, c.tag.Size) << c.what;
    EXPECT_EQ(tag.ArrayIndex, c.tag.ArrayIndex) << c.what;
    EXPECT_EQ(tag.StructNameIndex, c.tag.StructNameIndex) << c.what;
    EXPECT_EQ(tag.BoolValue, c.tag.BoolValue) << c.what;
  }
}

// The sizes and indices no stock object needs still go in the fields the format has, and
// read back; element 0 of an array is written as a plain property.
TEST(PropertyTag, LongerSizesAndIndicesRoundTrip) {
  struct Case {
    PropertyTag tag;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{.Type = kPropStr, .Size = 7}, {0x5D, 0x07}},
      {{.Type = kPropStr, .Size = 300}, {0x6D, 0x2C, 0x01}},
      {{.Type = kPropArray, .Size = 70000}, {0x79, 0x70, 0x11, 0x01, 0x00}},
      {{.Type = kPropStruct, .StructNameIndex = 70, .Size = 12}, {0x3A, 0x46, 0x01}},
      {{.Type = kPropVector, .Size = 16}, {0x4B}},
      {{.Type = kPropInt, .Size = 4, .ArrayIndex = 0}, {0x22}},
      {{.Type = kPropInt, .Size = 4, .ArrayIndex = 200}, {0xA2, 0x80, 0xC8}},
      {{.Type = kPropInt, .Size = 4, .ArrayIndex = 70000}, {0xA2, 0xC0, 0x01, 0x11, 0x70}},
      {{.Type = kPropBool, .BoolValue = false}, {0x53, 0x00}},
  };
  for (const Case& c : cases) {
    ByteWriter out;
    WritePropertyTag(out, c.tag);
    EXPECT_EQ(out.Bytes(), c.bytes) << c.tag.Type << " " << c.tag.Size;
    ByteReader r(c.bytes);
    const PropertyTag back = ParsePropertyTag(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.Size, c.tag.Size);
    EXPECT_EQ(back.ArrayIndex, c.tag.ArrayIndex == 0 ? -1 : c.tag.ArrayIndex);
    EXPECT_EQ(back.StructNameIndex, c.tag.StructNameIndex);
  }
}

TEST(PropertyTag, OldBoolTagsAndCutTagsRead) {
  // The program once wrote a true Bool as 0x83: a size code of one byte, no byte after it.
  // Such files stay readable; a Bool never has value bytes.
  const std::vector<uint8_t> old = {0x83};
  ByteReader r(old);
  const PropertyTag tag = ParsePropertyTag(r);
  EXPECT_TRUE(tag.BoolValue);
  EXPECT_EQ(tag.Size, 0);
  EXPECT_TRUE(r.AtEnd());
  for (const std::vector<uint8_t>& cut : std::vector<std::vector<uint8_t>>{{},
                                                                           {0x5D},
                                                                           {0x6D, 0x01},
                                                                           {0x7D, 1, 2, 3},
                                                                           {0xA2},
                                                                           {0xA2, 0x80},
                                                                           {0xA2, 0xC0, 1, 2},
                                                                           {0x2A}}) {
    ByteReader c(cut);
    EXPECT_THROW(ParsePropertyTag(c), ReadError) << cut.size();
  }
}

TEST(PropertyTag, RefusesWhatTheFormatCannotHold) {
  ByteWriter out;
  EXPECT_THROW(WritePropertyTag(out, {.Type = kPropNone}), std::logic_error);
  EXPECT_THROW(WritePropertyTag(out, {.Type = kPropInt, .Size = -1}), std::logic_error);
  EXPECT_THROW(WritePropertyTag(out, {.Type = kPropInt, .Size = 4, .ArrayIndex = 0x40000000}),
               std::logic_error);
  EXPECT_EQ(out.Size(), 0u);
}

}  // namespace
}  // namespace korvane
