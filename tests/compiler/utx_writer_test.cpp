/*
 * Writes small packages with UtxWriter and reads the bytes back field by field. The writer is fed
 * in order of dependence: AddGroup and AddPalette return references that AddTexture then takes,
 * and Build lays out the whole file. Parse reads the header and tables of such a file into a
 * ReadBack, and the tests follow its offsets to the data of each object. Two tests skip the file
 * and look at the writer's own names and exports.
 */
#include "compiler/utx_writer.h"

#include <gtest/gtest.h>

#include "unrealpackage/compact_index.h"

namespace korvane {
namespace {

// Holds the tables as stored: names are indices into Names, and class or package references keep
// their sign.
struct ReadBack {
  uint32_t Flags = 0;
  std::vector<std::pair<std::string, uint32_t>> Names;
  struct Import {
    int32_t ClassPackage, ClassName, PackageRef, ObjectName;
  };
  struct Export {
    int32_t ClassRef, SuperRef, PackageRef, ObjectName, Flags, Size, Offset;
  };
  std::vector<Import> Imports;
  std::vector<Export> Exports;
  // An index outside the table throws here and fails the test instead of reading past the end.
  std::string Name(int32_t i) const { return Names.at(static_cast<size_t>(i)).first; }
};

// Reads the tables in file order: names directly after the header, imports at their offset,
// exports last.
ReadBack Parse(const std::vector<uint8_t>& file) {
  ReadBack rb;
  ByteReader r(file);
  EXPECT_EQ(r.ReadUInt32(), 0x9E2A83C1u);
  EXPECT_EQ(r.ReadWord(), 69);
  EXPECT_EQ(r.ReadWord(), 0);
  rb.Flags = r.ReadUInt32();
  int32_t nameCount = r.ReadInt32(), nameOffset = r.ReadInt32();
  int32_t exportCount = r.ReadInt32(), exportOffset = r.ReadInt32();
  int32_t importCount = r.ReadInt32(), importOffset = r.ReadInt32();
  // Passes over the 16 bytes of the GUID. After it comes one generation, whose export and name
  // counts must repeat those of the header.
  r.Skip(16);
  EXPECT_EQ(r.ReadInt32(), 1);
  EXPECT_EQ(r.ReadInt32(), exportCount);
  EXPECT_EQ(r.ReadInt32(), nameCount);
  EXPECT_EQ(static_cast<int32_t>(r.Position()), nameOffset);
  for (int i = 0; i < nameCount; ++i) {
    int len = r.ReadByte();
    std::string n = r.ReadFixedString(static_cast<size_t>(len));
    EXPECT_EQ(n.size() + 1, static_cast<size_t>(len));
    rb.Names.emplace_back(n, r.ReadUInt32());
  }
  r.Seek(static_cast<size_t>(importOffset));
  for (int i = 0; i < importCount; ++i) {
    ReadBack::Import im{};
    im.ClassPackage = ReadCompactIndex(r);
    im.ClassName = ReadCompactIndex(r);
    // The package reference is a plain 32-bit value between compact indices of varying length;
    // reading it as one of those would shift every field after it.
    im.PackageRef = r.ReadInt32();
    im.ObjectName = ReadCompactIndex(r);
    rb.Imports.push_back(im);
  }
  r.Seek(static_cast<size_t>(exportOffset));
  for (int i = 0; i < exportCount; ++i) {
    ReadBack::Export ex{};
    ex.ClassRef = ReadCompactIndex(r);
    ex.SuperRef = ReadCompactIndex(r);
    ex.PackageRef = r.ReadInt32();
    ex.ObjectName = ReadCompactIndex(r);
    ex.Flags = r.ReadInt32();
    ex.Size = ReadCompactIndex(r);
    ex.Offset = ReadCompactIndex(r);
    rb.Exports.push_back(ex);
  }
  // The export table closes the file, so ending anywhere else means that a field was misread or
  // bytes were left over.
  EXPECT_EQ(r.Position(), file.size());
  return rb;
}

// Makes a chain whose sides halve and stop at 1: 16 x 8 in four levels gives 16 x 8, 8 x 4, 4 x 2
// and 2 x 1.
std::vector<Bitmap> Mips(int w, int h, int levels) {
  std::vector<Bitmap> out;
  for (int k = 0; k < levels; ++k) {
    Bitmap b(std::max(1, w >> k), std::max(1, h >> k), PixelFormat::Bits8);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(x + y + k);
    out.push_back(std::move(b));
  }
  return out;
}

TEST(UtxWriter, OneSkinOneTextureLayout) {
  UtxWriter w("SoldierSkins_abcd");
  // A reference to an object of the package is its export index plus one, so the group is 1 and
  // the palette 2.
  int32_t group = w.AddGroup("abcd");
  Palette pal(256, Rgb{1, 2, 3});
  int32_t palette = w.AddPalette("Palette1", group, pal);
  UtxTextureInfo info;
  info.PaletteRef = palette;
  info.InternalTime[0] = 12345;
  info.InternalTime[1] = 777;
  w.AddTexture("abcd1", group, info, Mips(16, 8, 4));
  Guid guid{};
  auto file = w.Build(0x1, guid);
  ReadBack rb = Parse(file);

  EXPECT_EQ(rb.Flags, 1u);
  ASSERT_GE(rb.Names.size(), 8u);
  const char* first[] = {"SoldierSkins_abcd", "Color",  "Core", "Package", "Engine", "Class",
                         "Texture",           "Palette"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rb.Names[i].first, first[i]);
  for (const auto& [name, flags] : rb.Names) {
    // The base flags apply to every name and the two lists add a bit each: "Color" is in both and
    // ends as 0x4070410, "Core" only in the second as 0x4070010, "abcd1" in neither.
    uint32_t want = 0x70010;
    if (name == "None" || name == "Color" || name == "Package" || name == "Class") want |= 0x400;
    if (name == "None" || name == "Color" || name == "Core" || name == "Engine" ||
        name == "Package" || name == "Class" || name == "Texture")
      want |= 0x4000000;
    EXPECT_EQ(flags, want) << name;
  }

  ASSERT_EQ(rb.Imports.size(), 5u);
  const char* importNames[] = {"Core", "Engine", "Package", "Texture", "Palette"};
  // A negative reference -n means import n - 1, and 0 means none. So Package lies in Core (-1),
  // while Texture and Palette lie in Engine (-2).
  const int32_t importPackages[] = {0, 0, -1, -2, -2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rb.Name(rb.Imports[i].ObjectName), importNames[i]);
    EXPECT_EQ(rb.Imports[i].PackageRef, importPackages[i]);
    EXPECT_EQ(rb.Name(rb.Imports[i].ClassPackage), "Core");
  }

  ASSERT_EQ(rb.Exports.size(), 3u);
  EXPECT_EQ(rb.Name(rb.Exports[0].ObjectName), "abcd");
  // The class references follow the import order above: -3 is Package, -4 Texture and -5 Palette.
  EXPECT_EQ(rb.Exports[0].ClassRef, -3);
  EXPECT_EQ(rb.Exports[0].Flags, 0x00070004);
  EXPECT_EQ(rb.Name(rb.Exports[1].ObjectName), "Palette1");
  EXPECT_EQ(rb.Exports[1].ClassRef, -5);
  // Reference 1 is the group, the first export; the texture below lies in it too.
  EXPECT_EQ(rb.Exports[1].PackageRef, 1);
  EXPECT_EQ(rb.Exports[2].ClassRef, -4);
  EXPECT_EQ(rb.Exports[2].PackageRef, 1);
  EXPECT_EQ(rb.Exports[2].Flags, 0x000F0004);

  // Palette data: "None", 256, then RGBA with alpha 255.
  {
    // The reader covers this object's bytes alone, so a wrong size shows up in what remains.
    ByteReader r(file.data() + rb.Exports[1].Offset, static_cast<size_t>(rb.Exports[1].Size));
    EXPECT_EQ(rb.Name(ReadCompactIndex(r)), "None");
    EXPECT_EQ(ReadCompactIndex(r), 256);
    EXPECT_EQ(r.ReadByte(), 1);
    EXPECT_EQ(r.ReadByte(), 2);
    EXPECT_EQ(r.ReadByte(), 3);
    EXPECT_EQ(r.ReadByte(), 255);
    // One colour of four bytes has been read, which leaves 255.
    EXPECT_EQ(r.Remaining(), 255u * 4);
  }

  // Texture: property tags in order, then the mips whose end offsets point at the width field.
  ByteReader r(file.data() + rb.Exports[2].Offset, static_cast<size_t>(rb.Exports[2].Size));
  // Takes a tag's name and info byte from the shared reader. The caller must read the value next,
  // or the following tag starts at the wrong byte.
  auto expectTag = [&](const char* name, uint8_t tagInfo) {
    EXPECT_EQ(rb.Name(ReadCompactIndex(r)), name);
    EXPECT_EQ(r.ReadByte(), tagInfo) << name;
  };
  // The info byte holds the type in its low four bits, a size code in the next three and an array
  // mark in the top one. 0x01 is thus a byte value and 0x22 an integer of four bytes.
  expectTag("LODSet", 0x01);
  EXPECT_EQ(r.ReadByte(), 2);
  expectTag("Palette", 0x05);
  EXPECT_EQ(ReadCompactIndex(r), 2);
  expectTag("UBits", 0x01);
  // The base-2 logarithms of the sides: 16 gives 4 and 8 gives 3.
  EXPECT_EQ(r.ReadByte(), 4);
  expectTag("VBits", 0x01);
  EXPECT_EQ(r.ReadByte(), 3);
  for (const char* n : {"USize", "VSize", "UClamp", "VClamp"}) {
    expectTag(n, 0x22);
    r.ReadInt32();
  }
  expectTag("MipZero", 0x2A);
  EXPECT_EQ(rb.Name(ReadCompactIndex(r)), "Color");
  r.Skip(4);
  expectTag("MaxColor", 0x2A);
  EXPECT_EQ(rb.Name(ReadCompactIndex(r)), "Color");
  EXPECT_EQ(r.ReadUInt32(), 0xFFFFFFFFu);
  expectTag("InternalTime", 0x22);
  EXPECT_EQ(r.ReadInt32(), 12345);
  // 0xA2 is 0x22 with the array mark set, so the element's index, 1, comes before its value.
  // Element 0 carries no mark.
  expectTag("InternalTime", 0xA2);
  EXPECT_EQ(r.ReadByte(), 1);
  EXPECT_EQ(r.ReadInt32(), 777);
  // "None" ends the properties; the number of levels follows at once.
  EXPECT_EQ(rb.Name(ReadCompactIndex(r)), "None");
  EXPECT_EQ(r.ReadByte(), 4);
  for (int k = 0; k < 4; ++k) {
    int32_t end = r.ReadInt32();
    int32_t count = ReadCompactIndex(r);
    EXPECT_EQ(count, (16 >> k) * (8 >> k));
    r.Skip(static_cast<size_t>(count));
    // The stored end counts from the start of the file and the reader from the start of the
    // object, so the object's offset is added.
    EXPECT_EQ(static_cast<size_t>(end), rb.Exports[2].Offset + r.Position());
    EXPECT_EQ(r.ReadInt32(), 16 >> k);
    EXPECT_EQ(r.ReadInt32(), 8 >> k);
    // The logarithms fall by one a level: the last, 2 x 1, has 1 and 0.
    EXPECT_EQ(r.ReadByte(), 4 - k);
    EXPECT_EQ(r.ReadByte(), 3 - k);
  }
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(UtxWriter, NamesFoldCaseAndLodSetIsOptional) {
  UtxWriter w("P");
  // The same index for both spellings means that the second call added no new name.
  EXPECT_EQ(w.AddName("texture"), w.AddName("Texture"));
  EXPECT_EQ(w.ImportRef("palette"), -5);
  // An unknown class gives 0, the reference to nothing.
  EXPECT_EQ(w.ImportRef("Nothing"), 0);
  int32_t g = w.AddGroup("abcd");
  UtxTextureInfo info;
  info.WriteLodSet = false;
  w.AddTexture("t", g, info, Mips(1, 1, 1));
  const auto& data = w.Exports().back().Data;
  ByteReader r(data);
  // Without LODSet the palette's tag comes first.
  EXPECT_EQ(w.Names()[static_cast<size_t>(ReadCompactIndex(r))].Name, "Palette");
}

// The tags of a texture with a compressed chain, against the bytes the engine wrote for the
// same texture when it loaded the program's package and saved it again (the name and object
// indices aside, which are each file's own).
TEST(UtxWriter, ACompressedTexturesTagsAreTheEngines) {
  UtxWriter w("P");
  const int32_t group = w.AddGroup("abcd");
  UtxTextureInfo info;
  info.PaletteRef = w.AddPalette("Palette1", group, Palette(256));
  CompressedChain chain;
  chain.Format = 3;
  // The compressed level is 4 x 4 while the plain one is 256 x 256. The size tags below expect
  // 256, stored low byte first as 00 01 00 00, so they must come from the plain levels.
  chain.Levels.push_back({4, 4, std::vector<uint8_t>(8)});
  info.Compressed = &chain;
  w.AddTexture("abcd1", group, info, Mips(256, 256, 1));
  const std::vector<uint8_t> data = w.Exports().back().Data;
  struct Tag {
    const char* name;
    std::vector<uint8_t> bytes;  // the tag after the name index, and the value where it is fixed
    size_t own;                  // then bytes of the file's own: a reference, a colour, a time
  } engine[] = {
      {"bHasComp", {0xD3, 0x00}, 0},
      {"LODSet", {0x01, 0x02}, 0},
      {"CompFormat", {0x01, 0x03}, 0},
      {"Palette", {0x05}, 1},
      {"UBits", {0x01, 0x08}, 0},
      {"VBits", {0x01, 0x08}, 0},
      {"USize", {0x22, 0x00, 0x01, 0x00, 0x00}, 0},
      {"VSize", {0x22, 0x00, 0x01, 0x00, 0x00}, 0},
      {"UClamp", {0x22, 0x00, 0x01, 0x00, 0x00}, 0},
      {"VClamp", {0x22, 0x00, 0x01, 0x00, 0x00}, 0},
      {"MipZero", {0x2A, 0x01}, 4},  // name 1 is "Color" in this file
      {"MaxColor", {0x2A, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"InternalTime", {0x22}, 4},
      {"InternalTime", {0xA2, 0x01}, 4},
  };
  // The colour rows above hold name index 1, so they mean something only while this is true.
  ASSERT_EQ(w.Names()[1].Name, "Color");
  ByteReader r(data);
  for (const Tag& t : engine) {
    EXPECT_EQ(w.Names()[static_cast<size_t>(ReadCompactIndex(r))].Name, t.name);
    const auto bytes = r.ReadSpan(t.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), t.bytes) << t.name;
    r.Skip(t.own);
  }
  // Reaching "None" here proves that no tag was written beyond those listed.
  EXPECT_EQ(w.Names()[static_cast<size_t>(ReadCompactIndex(r))].Name, "None");
}

TEST(UtxWriter, FloorLog2) {
  // The result is rounded down: 255 stays at 7 and only 256 reaches 8.
  EXPECT_EQ(FloorLog2(1), 0);
  EXPECT_EQ(FloorLog2(2), 1);
  EXPECT_EQ(FloorLog2(255), 7);
  EXPECT_EQ(FloorLog2(256), 8);
}

}  // namespace
}  // namespace korvane
