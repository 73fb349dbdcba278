/*
 * Builds small packages in memory, reads their texture and palette objects back and compares the
 * result with the values written. WriteLevels and PaletteData produce the raw bytes,
 * MakeTexturePackage and PalettePackage wrap them in a package and open it, and the tests then
 * call ReadObject, look at the accessors and call ReleaseObject. TrailingBytes carries much of the
 * proof: it is 0 when the reader consumed the object exactly, so a field read in the wrong layout
 * shows up there. Damaged input has to end in a ReadError, and accessors used ahead of ReadObject
 * in an EUTAssertion.
 */
#include "unrealpackage/ut_texture_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/package/package_builder.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

using test::PackageBuilder;
using test::PropertyListWriter;

struct Level {
  // The fourth argument overrides the stored size and the fifth shifts the end offset, so a case
  // that only wants a shift passes {} for the size, as in Level{2, 2, {1, 2, 3, 4}, {}, -10}.
  Level(int32_t w, int32_t h, std::vector<uint8_t> p, std::optional<int32_t> s = {},
        int32_t shift = 0)
      : width(w), height(h), pixels(std::move(p)), size(s), endShift(shift) {}
  int32_t width, height;
  std::vector<uint8_t> pixels;
  std::optional<int32_t> size;  // the stored size when it should disagree with the pixels
  int32_t endShift;             // moves the stored end offset
};

// The pixel count is multiplied by the bytes per pixel of the format under test: Solid(2, 2, 3,
// 0x20) holds 12 bytes of 0x20. Formats stored in 4x4 blocks get their bytes spelled out in a
// Level instead.
Level Solid(int32_t width, int32_t height, size_t bytesPerPixel, uint8_t value) {
  return Level{width, height,
               std::vector<uint8_t>(static_cast<size_t>(width * height) * bytesPerPixel, value)};
}

// The mip levels as a texture stores them after its properties.
void WriteLevels(ByteWriter& w, const std::vector<Level>& levels, uint16_t version,
                 int32_t serialOffset) {
  // The level count is a single byte here, so a shape can carry at most 255 levels.
  w.WriteByte(static_cast<uint8_t>(levels.size()));
  for (const Level& l : levels) {
    // The end offset stands ahead of the size and the pixels, and the size takes a variable number
    // of bytes, so a zero is written first and patched once the pixels are in place.
    size_t endAt = 0;
    if (version >= 63) {
      endAt = w.Size();
      w.WriteInt32(0);
    }
    WriteCompactIndex(w, l.size.value_or(static_cast<int32_t>(l.pixels.size())));
    w.WriteBytes(l.pixels);
    // The patched value is a position in the package, not in w: serialOffset is where the first
    // byte of w will lie, and the size of w is taken after the pixels but before the width. The
    // ten bytes of width, height and two single bytes therefore lie behind the end offset.
    if (version >= 63)
      w.PatchInt32(endAt, serialOffset + static_cast<int32_t>(w.Size()) + l.endShift);
    w.WriteInt32(l.width);
    w.WriteInt32(l.height);
    w.WriteByte(0);
    w.WriteByte(0);
  }
}

// An empty property list comes first, then the count and four bytes per entry. Entry i is (i, 255
// - i, i / 2), so entry 10 is (10, 245, 5); the three channels differ there, which lets a test
// notice swapped channels. With more than 256 entries the byte values would wrap.
std::vector<uint8_t> PaletteData(PackageBuilder& b, int count, bool trailer = false) {
  ByteWriter w;
  w.WriteBytes(PropertyListWriter(b).End().Bytes());
  WriteCompactIndex(w, count);
  for (int i = 0; i < count; ++i) {
    w.WriteByte(static_cast<uint8_t>(i));        // red
    w.WriteByte(static_cast<uint8_t>(255 - i));  // green
    w.WriteByte(static_cast<uint8_t>(i / 2));    // blue
    w.WriteByte(0xFF);
  }
  // These four bytes are not covered by the count, so a reader that doesn't expect them leaves
  // them as TrailingBytes.
  if (trailer) w.WriteInt32(0x12345678);
  return w.Take();
}

// A package with a Palette export (reference 1) and a texture export (reference 2) whose
// properties come from props and whose levels follow them.
struct TexturePackage {
  // Texture is taken from an export of Package, so the package is kept beside it for as long as
  // the pointer is used.
  std::unique_ptr<TUTPackage> Package;
  TUTObjectClassTexture* Texture = nullptr;
};

struct TextureShape {
  uint16_t version = 69;
  std::string className = "Texture";
  // Left empty, the texture gets a property list with nothing but its end.
  std::function<void(PropertyListWriter&)> props;
  std::vector<Level> levels;
  std::vector<Level> compressed;  // written when not empty
  std::vector<uint8_t> tail;      // after everything
};

// The exports are added in the order group, palette, texture. As object references, which count
// from 1, they are 1, 2 and 3; GetExport counts from 0, so the same objects are 0, 1 and 2 there.
// Adding an export ahead of them would shift the numbers used throughout the tests.
TexturePackage MakeTexturePackage(const TextureShape& shape) {
  RegisterReaderClasses();
  PackageBuilder b(shape.version);
  int32_t group = b.AddExport(b.ImportClass("Package", "Core"), "Skins");
  (void)group;
  int32_t palette = b.AddExport(b.ImportClass("Palette"), "Pal", PaletteData(b, 256), 1);
  (void)palette;
  PropertyListWriter props(b);
  if (shape.props) shape.props(props);
  props.End();
  std::vector<uint8_t> propBytes = props.Take();
  int32_t ref = b.AddExport(b.ImportClass(shape.className), "Tex", {}, 1);
  // The levels hold positions within the package, which depend on where this export's data ends
  // up, so they are produced by a callback that receives that offset. The shape and the property
  // bytes are captured by value and don't depend on the caller's variables.
  b.SetExportDataGenerator(ref, [shape, propBytes](int32_t offset) {
    ByteWriter w;
    w.WriteBytes(propBytes);
    // The properties are already in w, so its size counts them and the export's own offset is the
    // right base.
    WriteLevels(w, shape.levels, shape.version, offset);
    if (!shape.compressed.empty()) {
      ByteWriter c;
      // The second list goes to a writer of its own whose size starts at 0, so the bytes already
      // in w have to be added to the base. Without that its end offsets would point too far
      // forward in the package.
      WriteLevels(c, shape.compressed, shape.version, offset + static_cast<int32_t>(w.Size()));
      w.WriteBytes(c.Bytes());
    }
    w.WriteBytes(shape.tail);
    return w.Take();
  });
  TexturePackage result;
  result.Package = std::make_unique<TUTPackage>();
  result.Package->OpenMemory("test.utx", b.Build());
  // The cast gives null when the class name led to an object that is no texture, which is why
  // tests of the class mapping check Texture first.
  result.Texture =
      dynamic_cast<TUTObjectClassTexture*>(result.Package->GetExport(2)->GetInstance());
  return result;
}

TEST(TextureObjects, MipLevelLayoutByVersion) {
  // Below 63 a level starts with its size; from 63 on with the end offset before it.
  for (uint16_t version : {61, 62, 63, 68, 69}) {
    // Versions 62 and 63 are the two sides of the layout change. A reader that chose the wrong
    // side would be off by the four bytes of the end offset from the first level on.
    TextureShape shape;
    shape.version = version;
    shape.levels = {Solid(4, 4, 1, 7), Solid(2, 2, 1, 8), Solid(1, 1, 1, 9)};
    auto pkg = MakeTexturePackage(shape);
    ASSERT_NE(pkg.Texture, nullptr);
    pkg.Texture->ReadObject(true);
    EXPECT_EQ(pkg.Texture->TrailingBytes, 0) << version;
    ASSERT_EQ(pkg.Texture->MipCount(), 3) << version;
    for (int i = 0; i < 3; ++i) {
      const Bitmap* mip = pkg.Texture->GetMip(i);
      ASSERT_NE(mip, nullptr);
      // The widths 4, 2 and 1 are 4 >> i and the fill values 7, 8 and 9 are 7 + i, so levels
      // returned in the wrong order fail too.
      EXPECT_EQ(mip->Width(), 4 >> i) << version;
      EXPECT_EQ(mip->Index(0, 0), 7 + i) << version;
      EXPECT_EQ(pkg.Texture->GetMipLevel(i)->Format, 0);
      EXPECT_TRUE(pkg.Texture->GetMipLevel(i)->Decoded);
    }
    // An index equal to the count and a negative one both give null instead of an exception.
    EXPECT_EQ(pkg.Texture->GetMip(3), nullptr);
    EXPECT_EQ(pkg.Texture->GetMip(-1), nullptr);
    pkg.Texture->ReleaseObject();
  }
}

// A palette reference that leads to no palette object must not stop the texture from being read.
// The picture then still has 8-bit indices and 256 colours, but they are default ones. Reference 3
// is the texture itself, which must not send the reader round in circles, and 40 lies beyond the
// three exports.
TEST(TextureObjects, P8TakesItsPaletteObject) {
  struct Case {
    const char* what;
    std::function<void(PropertyListWriter&)> props;
    bool colours;
  } cases[] = {
      {"palette reference", [](PropertyListWriter& p) { p.Object("Palette", 2); }, true},
      {"any case of the name", [](PropertyListWriter& p) { p.Object("palette", 2); }, true},
      {"no palette property", {}, false},
      {"reference to a group", [](PropertyListWriter& p) { p.Object("Palette", 1); }, false},
      {"reference to itself", [](PropertyListWriter& p) { p.Object("Palette", 3); }, false},
      {"import reference", [](PropertyListWriter& p) { p.Object("Palette", -1); }, false},
      {"outside the table", [](PropertyListWriter& p) { p.Object("Palette", 40); }, false},
  };
  for (const auto& c : cases) {
    TextureShape shape;
    shape.props = c.props;
    Level l{256, 256, std::vector<uint8_t>(65536)};
    // The value wraps every 256 bytes, so each row of the 256 wide picture runs from 0 to 255.
    // Pixel (3, 1) is byte 259, which holds 259 - 256 = 3.
    for (size_t i = 0; i < l.pixels.size(); ++i) l.pixels[i] = static_cast<uint8_t>(i);
    shape.levels = {l};
    auto pkg = MakeTexturePackage(shape);
    pkg.Texture->ReadObject(true);
    const Bitmap* mip = pkg.Texture->GetMip(0);
    ASSERT_EQ(mip->Format(), PixelFormat::Bits8) << c.what;
    ASSERT_EQ(mip->Colors().size(), 256u) << c.what;
    EXPECT_EQ(mip->Index(255, 0), 255) << c.what;  // row 0 holds the first 256 bytes
    EXPECT_EQ(mip->Index(3, 1), 3) << c.what;
    // Entry 10 of the written palette is (10, 245, 5); where no palette was found the same entry
    // is a default Rgb.
    EXPECT_EQ(mip->Colors()[10], c.colours ? (Rgb{10, 245, 5}) : Rgb{}) << c.what;
    pkg.Texture->ReleaseObject();
    // The palette object was read for the texture and released again.
    EXPECT_FALSE(pkg.Package->GetExport(1)->GetInstance()->Loaded) << c.what;
  }
}

TEST(TextureObjects, FormatProperty) {
  struct Case {
    uint8_t format;
    Level level;
    // False marks a format the reader passes over: the level's width and the end of the data must
    // still come out right, but the bitmap stays empty.
    bool decoded;
    // The colour expected at pixel (0, 0). Format 1 doubles its channel bytes, so 0x40 becomes
    // 0x80, while formats 4 and 5 keep theirs. In format 3 the bytes 00 F8 are the little-endian
    // 5-6-5 colour 0xF800, pure red, and the zero index bits select it for the whole block.
    Rgb first;
  } cases[] = {
      {1, Solid(2, 2, 4, 0x40), true, {0x80, 0x80, 0x80}},
      {2, Solid(2, 2, 6, 0x40), true, {0x40, 0x40, 0x40}},
      {3, Level{4, 4, {0x00, 0xF8, 0, 0, 0, 0, 0, 0}}, true, {0xFF, 0, 0}},
      {4, Solid(2, 2, 3, 0x20), true, {0x20, 0x20, 0x20}},
      {5, Solid(2, 2, 4, 0x30), true, {0x30, 0x30, 0x30}},
      {6, Solid(2, 2, 4, 0x30), false, {}},
      {7, Level{4, 4, std::vector<uint8_t>(16, 0)}, true, {0, 0, 0}},
      {8, Level{4, 4, std::vector<uint8_t>(16, 0)}, true, {0, 0, 0}},
      {9, Solid(2, 2, 4, 0x30), false, {}},
  };
  for (const auto& c : cases) {
    TextureShape shape;
    const uint8_t format = c.format;
    shape.props = [format](PropertyListWriter& p) { p.Byte("Format", format); };
    shape.levels = {c.level};
    auto pkg = MakeTexturePackage(shape);
    pkg.Texture->ReadObject(true);
    EXPECT_EQ(pkg.Texture->TrailingBytes, 0) << int(c.format);
    EXPECT_EQ(pkg.Texture->Format, c.format);
    const UTMipLevel* level = pkg.Texture->GetMipLevel(0);
    EXPECT_EQ(level->Decoded, c.decoded) << int(c.format);
    EXPECT_EQ(level->Width, c.level.width);
    const Bitmap* mip = pkg.Texture->GetMip(0);
    if (c.decoded) {
      ASSERT_EQ(mip->Format(), PixelFormat::Bits24) << int(c.format);
      EXPECT_EQ(mip->Pixel(0, 0), c.first) << int(c.format);
    } else {
      EXPECT_TRUE(mip->Empty()) << int(c.format);  // skipped, not a black picture
    }
    pkg.Texture->ReleaseObject();
  }
}

TEST(TextureObjects, CompressedLevels) {
  // One 4x4 block of eight bytes: two 16-bit colours, the first being red, and four bytes of
  // indices.
  const Level dxt1{4, 4, {0x00, 0xF8, 0, 0, 0, 0, 0, 0}};
  struct Case {
    const char* what;
    std::function<void(PropertyListWriter&)> props;
    std::vector<Level> compressed;
    int32_t wantCount;
    int32_t wantFormat;
    // The second list is written in each case, so when the property doesn't announce it, it
    // remains unread. Its length is 1 for the count, 4 for the end offset, 1 for the size, 8 for
    // the pixels and 10 for the fields behind them, 24 in all.
    int32_t trailing;
  } cases[] = {
      {"no bHasComp: ends after the levels", {}, {dxt1}, 0, 3, 1 + 4 + 1 + 8 + 10},
      {"bHasComp without CompFormat is DXT1",
       [](PropertyListWriter& p) { p.Bool("bHasComp", true); },
       {dxt1},
       1,
       3,
       0},
      {"CompFormat given",
       [](PropertyListWriter& p) { p.Bool("bHasComp", true).Byte("CompFormat", 4); },
       {Solid(2, 1, 3, 9)},
       1,
       4,
       0},
      {"bHasComp false",
       [](PropertyListWriter& p) { p.Bool("bHasComp", false); },
       {dxt1},
       0,
       3,
       1 + 4 + 1 + 8 + 10},
  };
  for (const auto& c : cases) {
    TextureShape shape;
    shape.props = c.props;
    shape.levels = {Solid(2, 2, 1, 1)};
    shape.compressed = c.compressed;
    auto pkg = MakeTexturePackage(shape);
    pkg.Texture->ReadObject(true);
    EXPECT_EQ(pkg.Texture->TrailingBytes, c.trailing) << c.what;
    EXPECT_EQ(pkg.Texture->MipCount(), 1) << c.what;
    ASSERT_EQ(pkg.Texture->CompressedMipCount(), c.wantCount) << c.what;
    // CompFormat reads as 3 even where no property sets it, so its value alone doesn't tell
    // whether compressed levels exist; the count does.
    EXPECT_EQ(pkg.Texture->CompFormat, c.wantFormat) << c.what;
    if (c.wantCount) {
      EXPECT_TRUE(pkg.Texture->GetCompressedMipLevel(0)->Decoded) << c.what;
      EXPECT_EQ(pkg.Texture->GetCompressedMip(0)->Format(), PixelFormat::Bits24) << c.what;
    }
    // With a count of 0 this asks for index 0, so a texture without compressed levels is covered
    // as well.
    EXPECT_EQ(pkg.Texture->GetCompressedMip(c.wantCount), nullptr);
    pkg.Texture->ReleaseObject();
  }
}

TEST(TextureObjects, LevelWithoutPixelData) {
  // As fire textures and stripped packages store them: the size is 0, the size fields stay.
  TextureShape shape;
  // A size of 0 is the one shortfall that is accepted. 128x128 in format 0 would need 16384 bytes,
  // and any other count that doesn't match is reported as damage.
  shape.levels = {Level{128, 128, {}}};
  auto pkg = MakeTexturePackage(shape);
  pkg.Texture->ReadObject(true);
  EXPECT_EQ(pkg.Texture->TrailingBytes, 0);
  const UTMipLevel* level = pkg.Texture->GetMipLevel(0);
  EXPECT_FALSE(level->Decoded);
  EXPECT_EQ(level->DataSize, 0);
  EXPECT_EQ(level->Width, 128);
  EXPECT_EQ(level->Height, 128);
  EXPECT_TRUE(pkg.Texture->GetMip(0)->Empty());
  pkg.Texture->ReleaseObject();
}

// Each case breaks one value of an otherwise regular level and pins the whole message, which names
// the object and the level. The cases with huge dimensions store only one to four bytes, so they
// also show that the dimensions are judged before the pixel count is compared.
TEST(TextureObjects, DamagedLevelsFailWithAClearMessage) {
  struct Case {
    const char* what;
    // Version 62 has no end offset, so there the damaged size itself has to be caught; version 69
    // is used where the offset or the dimensions are wrong.
    uint16_t version;
    Level level;
    const char* message;  // empty: the stream's read error
  } cases[] = {
      {"fewer pixels than the size needs", 69, Level{4, 4, std::vector<uint8_t>(15, 1)},
       "Tex: mip level 0 is damaged: 4x4 in format 0 needs 16 bytes of pixels, 15 are stored"},
      // A recorded size smaller than the data would make a picture out of part of it.
      {"more pixels than the size needs", 69, Level{2, 2, std::vector<uint8_t>(9, 5)},
       "Tex: mip level 0 is damaged: 2x2 in format 0 needs 4 bytes of pixels, 9 are stored"},
      {"end offset before the pixels", 69, Level{2, 2, {1, 2, 3, 4}, {}, -10},
       "Tex: mip level 0 ends outside the object's data"},
      {"end offset past the data", 69, Level{2, 2, {1, 2, 3, 4}, {}, 1000},
       "Tex: mip level 0 ends outside the object's data"},
      {"negative size", 62, Level{2, 2, {}, -4}, "Tex: mip level 0 has a negative size"},
      {"size past the data", 62, Level{2, 2, {1, 2, 3, 4}, 4000},
       "Tex: mip level 0 ends outside the object's data"},
      {"negative width", 69, Level{-2, 2, {1, 2, 3, 4}},
       "Tex: mip level 0 has a negative size -2x2"},
      {"huge size", 69, Level{0x7FFFFFFF, 0x7FFFFFFF, {1, 2, 3, 4}},
       "Tex: mip level 0 has an unsupported size 2147483647x2147483647"},
      {"over the picture limit", 69, Level{16384, 16384, {1}},
       "Tex: mip level 0 has an unsupported size 16384x16384"},
      // The game takes nothing larger than 4096 x 4096.
      {"over the game's limit", 69, Level{8192, 8192, {1}},
       "Tex: mip level 0 has an unsupported size 8192x8192"},
  };
  for (const auto& c : cases) {
    TextureShape shape;
    shape.version = c.version;
    shape.levels = {c.level};
    auto pkg = MakeTexturePackage(shape);
    try {
      pkg.Texture->ReadObject(true);
      // Recorded without leaving the loop, so the remaining cases still run. An exception other
      // than ReadError isn't caught here and fails the test.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    // Releasing is also done after a read that threw, so ReleaseObject has to cope with a
    // half-read object.
    pkg.Texture->ReleaseObject();
  }
}

TEST(TextureObjects, FireTextureRecords) {
  TextureShape shape;
  shape.className = "FireTexture";
  shape.levels = {Level{8, 8, {}}};
  // A count of 2 followed by 16 bytes makes two records of eight bytes; Sparks[1][7] below is the
  // very last of them.
  shape.tail = test::Concat({test::CompactIndexBytes(2), std::vector<uint8_t>(16, 0xAB)});
  auto pkg = MakeTexturePackage(shape);
  auto* fire = dynamic_cast<TUTObjectClassFireTexture*>(pkg.Texture);
  ASSERT_NE(fire, nullptr);
  fire->ReadObject(true);
  EXPECT_EQ(fire->TrailingBytes, 0);
  ASSERT_EQ(fire->Sparks.size(), 2u);
  EXPECT_EQ(fire->Sparks[1][7], 0xAB);
  fire->ReleaseObject();
  EXPECT_TRUE(fire->Sparks.empty());

  // No records follow this count. At eight bytes each they would take more than 32 bits can
  // express, so the count has to be checked against the data without the product overflowing.
  shape.tail = test::CompactIndexBytes(0x3FFFFFF0);  // hostile count
  auto hostile = MakeTexturePackage(shape);
  EXPECT_THROW(hostile.Texture->ReadObject(true), ReadError);
  hostile.Texture->ReleaseObject();
}

// These classes carry no records of their own here: the plain texture layout is enough for them,
// unlike FireTexture.
TEST(TextureObjects, OtherTextureClassesReadAsTextures) {
  for (const char* name :
       {"IceTexture", "WaterTexture", "WaveTexture", "WetTexture", "ScriptedTexture"}) {
    TextureShape shape;
    shape.className = name;
    shape.levels = {Solid(2, 2, 1, 3)};
    auto pkg = MakeTexturePackage(shape);
    ASSERT_NE(pkg.Texture, nullptr) << name;
    pkg.Texture->ReadObject(true);
    EXPECT_EQ(pkg.Texture->MipCount(), 1) << name;
    pkg.Texture->ReleaseObject();
  }
}

// The objects exist as soon as the package is open, but their contents don't. The accessors have
// to throw rather than return a count of 0 or null, which would look like an empty texture.
TEST(TextureObjects, AccessorsNeedReadObject) {
  TextureShape shape;
  shape.levels = {Solid(2, 2, 1, 3)};
  auto pkg = MakeTexturePackage(shape);
  EXPECT_THROW(pkg.Texture->MipCount(), EUTAssertion);
  EXPECT_THROW(pkg.Texture->GetMip(0), EUTAssertion);
  EXPECT_THROW(pkg.Texture->GetCompressedMip(0), EUTAssertion);
  auto* palette = dynamic_cast<TUTObjectClassPalette*>(pkg.Package->GetExport(1)->GetInstance());
  ASSERT_NE(palette, nullptr);
  try {
    palette->GetColorCount();
    FAIL() << "no assertion";
  } catch (const EUTAssertion& e) {
    EXPECT_STREQ(e.what(), "Pal: ReadObject was not called for this object!");
  }
}

// A package holding one Palette export with count entries (and the Undying trailer).
std::unique_ptr<TUTPackage> PalettePackage(uint16_t version, uint8_t game, int count, bool trailer,
                                           const std::string& file = "test.utx") {
  RegisterReaderClasses();
  PackageBuilder b(version);
  b.AddExport(b.ImportClass("Palette"), "Pal", PaletteData(b, count, trailer));
  auto package = std::make_unique<TUTPackage>();
  package->OpenMemory(file, b.Build(), game);
  return package;
}

TEST(TextureObjects, PaletteTrailerOnlyForUndyingAbove74) {
  struct Case {
    uint16_t version;
    uint8_t game;
    // Both conditions are needed for the trailer to be consumed: version 74 fails the first and
    // Unreal Tournament the second, and each leaves the 4 bytes over.
    int32_t trailing;  // the four trailer bytes are written every time
  } cases[] = {
      {75, kGameUndying, 0},
      {74, kGameUndying, 4},
      {75, kGameUnrealTournament, 4},
      {69, kGameUnknown, 4},
  };
  for (const auto& c : cases) {
    auto package = PalettePackage(c.version, c.game, 256, true);
    auto* palette = dynamic_cast<TUTObjectClassPalette*>(package->GetExport(0)->GetInstance());
    ASSERT_NE(palette, nullptr);
    palette->ReadObject(true);
    EXPECT_EQ(palette->TrailingBytes, c.trailing) << c.version << " game " << int(c.game);
    EXPECT_EQ(palette->GetColorCount(), 256);
    // GetColors returns the raw entries, 256 times 4 bytes. Index 4 * 7 + 3 is the fourth byte of
    // entry 7.
    EXPECT_EQ(palette->GetColors().size(), 1024u);
    EXPECT_EQ(palette->GetColors()[4 * 7 + 3], 0xFF);  // the flags byte is kept
    palette->ReleaseObject();
  }
  // A ".sac" file is detected as Undying, so it needs no game code.
  auto detected = PalettePackage(75, kGameUnknown, 4, true, "save.sac");
  auto* palette = dynamic_cast<TUTObjectClassPalette*>(detected->GetExport(0)->GetInstance());
  palette->ReadObject(true);
  EXPECT_EQ(palette->TrailingBytes, 0);
  palette->ReleaseObject();
}

TEST(TextureObjects, PaletteBitmapColours) {
  auto package = PalettePackage(69, kGameUnknown, 3, false);
  auto* palette = dynamic_cast<TUTObjectClassPalette*>(package->GetExport(0)->GetInstance());
  palette->ReadObject(true);
  Palette colours = palette->CreateBitmapPalette();
  // The palette is filled up to 256 entries so that any 8-bit index has a colour, even though only
  // three were stored. Entry 2 is (2, 255 - 2, 2 / 2).
  ASSERT_EQ(colours.size(), 256u);
  EXPECT_EQ(colours[2], (Rgb{2, 253, 1}));
  EXPECT_EQ(colours[3], Rgb{});  // entries past the stored ones are black
  palette->ReleaseObject();
}

TEST(TextureObjects, HostilePaletteCountFailsAtOnce) {
  // Four times 0x3FFFFFF0 is 0xFFFFFFC0, which is -64 as a signed 32-bit number, so a size check
  // done in that type would let the count through. The -1 covers a count that is negative from the
  // start.
  for (int32_t count : {0x3FFFFFF0, -1}) {
    RegisterReaderClasses();
    PackageBuilder b(69);
    std::vector<uint8_t> data = PropertyListWriter(b).End().Take();
    auto c = test::CompactIndexBytes(count);
    data.insert(data.end(), c.begin(), c.end());
    // The 64 zero bytes make sure that some data follows the count, so the failure comes from the
    // count being too large and not from an empty rest.
    data.resize(data.size() + 64);
    b.AddExport(b.ImportClass("Palette"), "Pal", data);
    TUTPackage package;
    package.OpenMemory("hostile.utx", b.Build());
    TUTObject* palette = package.GetExport(0)->GetInstance();
    try {
      palette->ReadObject(true);
      ADD_FAILURE() << count << " accepted";
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    palette->ReleaseObject();
  }
}

}  // namespace
}  // namespace korvane
