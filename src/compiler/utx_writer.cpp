/*
 * Builds a texture package in memory. The constructor enters the imports that later objects refer
 * to, each Add method turns a group, palette or texture into the bytes of one export, and Build or
 * Write lays out the result. A palette or texture takes its group's reference, and a texture its
 * palette's, so they are added in the order group, palette, texture. The property writers register
 * the names they use as they go, so the name table grows along with the exports.
 */
#include "compiler/utx_writer.h"

#include <stdexcept>

#include "unrealpackage/compact_index.h"
#include "unrealpackage/property_tag.h"
#include "unrealpackage/ut_properties.h"
#include "unrealpackage/ut_texture_layout.h"

namespace korvane {

namespace {

constexpr uint16_t kPackageVersion = 69;
constexpr uint32_t kGroupFlags = 0x00070004;
constexpr uint32_t kPaletteFlags = 0x00070004;
constexpr uint32_t kTextureFlags = 0x000F0004;

// The flags follow from the name alone: "Color" is in both lists and gets 0x4070410, "Texture" is
// in the second and gets 0x4070010.
uint32_t NameFlagsFor(const std::string& name) {
  uint32_t flags = 0x70010;
  if (name == "None" || name == "Color" || name == "Package" || name == "Class") flags |= 0x400;
  if (name == "None" || name == "Color" || name == "Core" || name == "Engine" ||
      name == "Package" || name == "Class" || name == "Texture")
    flags |= 0x4000000;
  return flags;
}

}  // namespace

// Rounds down: 256 and 300 both give 8. Values of 1 or less give 0.
int FloorLog2(int v) {
  int r = 0;
  while (v > 1) {
    v >>= 1;
    ++r;
  }
  return r;
}

UtxWriter::UtxWriter(const std::string& packageName) {
  AddName(packageName);
  AddName("Color");
  // Import references are negative and count from -1 in the order of adding, with 0 for no outer
  // package. Core is thus -1 and Engine -2, which the next three lines rely on; moving or
  // inserting an import here would attach the classes to the wrong package.
  AddImport("Core", "Package", 0, "Core");
  AddImport("Core", "Package", 0, "Engine");
  AddImport("Core", "Class", -1, "Package");
  AddImport("Core", "Class", -2, "Texture");
  AddImport("Core", "Class", -2, "Palette");
}

int32_t UtxWriter::AddName(const std::string& name) {
  return package_.AddName(name, NameFlagsFor(name));
}

int32_t UtxWriter::ImportRef(const std::string& objectName) const {
  return package_.ImportRef(objectName);
}

void UtxWriter::AddImport(const std::string& classPackage, const std::string& className,
                          int32_t packageRef, const std::string& objectName) {
  ImportEntry e{};
  e.ClassPackage = AddName(classPackage);
  e.ClassName = AddName(className);
  e.PackageRef = packageRef;
  e.ObjectName = AddName(objectName);
  package_.AddImport(e);
}

void UtxWriter::WriteNameRef(ByteWriter& out, const std::string& name) {
  WriteCompactIndex(out, AddName(name));
}

// The caller writes the value right after this, and its length must equal the tag's Size, which a
// reader uses to find the next property.
void UtxWriter::WriteTag(ByteWriter& out, const std::string& name, const PropertyTag& tag) {
  WriteNameRef(out, name);
  WritePropertyTag(out, tag);
}

void UtxWriter::WriteByteProperty(ByteWriter& out, const std::string& name, uint8_t value) {
  WriteTag(out, name, {.Type = kPropByte, .Size = 1});
  out.WriteByte(value);
}

void UtxWriter::WriteBoolProperty(ByteWriter& out, const std::string& name, bool value) {
  // A bool's value sits in the tag itself, so no bytes follow.
  WriteTag(out, name, {.Type = kPropBool, .BoolValue = value});
}

void UtxWriter::WriteIntProperty(ByteWriter& out, const std::string& name, int32_t value,
                                 int arrayIndex) {
  WriteTag(out, name, {.Type = kPropInt, .Size = 4, .ArrayIndex = arrayIndex});
  out.WriteInt32(value);
}

void UtxWriter::WriteObjectProperty(ByteWriter& out, const std::string& name, int32_t ref) {
  // A compact index varies in length, and the tag with its Size comes before the value, so the
  // reference is first written to a buffer of its own.
  ByteWriter value;
  WriteCompactIndex(value, ref);
  WriteTag(out, name, {.Type = kPropObject, .Size = static_cast<int64_t>(value.Size())});
  out.WriteBytes(value.Bytes().data(), value.Size());
}

void UtxWriter::WriteColorProperty(ByteWriter& out, const std::string& name,
                                   const std::array<uint8_t, 4>& rgba) {
  const int32_t colorName = AddName("Color");
  WriteTag(out, name, {.Type = kPropStruct, .StructNameIndex = colorName, .Size = 4});
  out.WriteBytes(rgba.data(), 4);
}

int32_t UtxWriter::AddGroup(const std::string& skinCode) {
  ExportEntry e{};
  e.ClassRef = ImportRef("Package");
  e.SuperRef = 0;
  e.PackageRef = 0;
  e.ObjectName = AddName(skinCode);
  e.Flags = kGroupFlags;
  ByteWriter data;
  // "None" ends a property list; a group has no properties, so this is all its data.
  WriteNameRef(data, "None");
  e.Data = data.Take();
  return AddExport(std::move(e));
}

int32_t UtxWriter::AddPalette(const std::string& name, int32_t groupRef, const Palette& palette) {
  ExportEntry e{};
  e.ClassRef = ImportRef("Palette");
  e.SuperRef = 0;
  e.PackageRef = groupRef;
  e.ObjectName = AddName(name);
  e.Flags = kPaletteFlags;
  ByteWriter data;
  WriteNameRef(data, "None");
  WriteCompactIndex(data, kPaletteColorCount);
  for (size_t i = 0; i < static_cast<size_t>(kPaletteColorCount); ++i) {
    // The stated number of colours is always written: a short palette is filled up with Rgb{}, and
    // colours beyond the count are left out.
    Rgb c = i < palette.size() ? palette[i] : Rgb{};
    data.WriteByte(c.R);
    data.WriteByte(c.G);
    data.WriteByte(c.B);
    data.WriteByte(255);
  }
  e.Data = data.Take();
  return AddExport(std::move(e));
}

// Writes the tagged properties first, then the 8-bit levels, then the compressed levels if there
// are any. Bad input throws std::logic_error before the export is added.
int32_t UtxWriter::AddTexture(const std::string& name, int32_t groupRef, const UtxTextureInfo& info,
                              const std::vector<Bitmap>& mips) {
  // The number of levels is stored in one byte, and the first level gives the texture its size, so
  // neither 0 nor more than 255 will do.
  if (mips.empty() || mips.size() > 255)
    throw std::logic_error("UtxWriter: a texture needs 1 to 255 mip levels");
  for (const auto& m : mips)
    if (m.Format() != PixelFormat::Bits8)
      throw std::logic_error("UtxWriter: mip levels must be 8-bit");
  ExportEntry e{};
  e.ClassRef = ImportRef("Texture");
  e.SuperRef = 0;
  e.PackageRef = groupRef;
  e.ObjectName = AddName(name);
  e.Flags = kTextureFlags;

  const int width = mips[0].Width(), height = mips[0].Height();
  ByteWriter data;
  // The order of the texture class's declarations, as the game's editor writes them.
  if (info.Compressed) WriteBoolProperty(data, kTexturePropertyHasComp, true);
  if (info.WriteLodSet) WriteByteProperty(data, "LODSet", 2);
  if (info.Compressed) WriteByteProperty(data, kTexturePropertyCompFormat, info.Compressed->Format);
  WriteObjectProperty(data, kTexturePropertyPalette, info.PaletteRef);
  // The exponent of the size: a width of 256 gives 8. It describes USize exactly when the width is
  // a power of two.
  WriteByteProperty(data, "UBits", static_cast<uint8_t>(FloorLog2(width)));
  WriteByteProperty(data, "VBits", static_cast<uint8_t>(FloorLog2(height)));
  WriteIntProperty(data, "USize", width);
  WriteIntProperty(data, "VSize", height);
  WriteIntProperty(data, "UClamp", width);
  WriteIntProperty(data, "VClamp", height);
  WriteColorProperty(data, "MipZero", info.MipZero);
  WriteColorProperty(data, "MaxColor", {255, 255, 255, 255});
  WriteIntProperty(data, "InternalTime", static_cast<int32_t>(info.InternalTime[0]));
  // InternalTime is an array of two, written as two properties of the same name; this one carries
  // index 1.
  WriteIntProperty(data, "InternalTime", static_cast<int32_t>(info.InternalTime[1]), 1);
  WriteNameRef(data, "None");

  // Every level: end offset (patched when the file is laid out), size, pixels, width, height,
  // log2 of each.
  auto writeLevel = [&](int w, int h, size_t size, const auto& writePixels) {
    size_t field = data.Size();
    data.WriteInt32(0);
    WriteCompactIndex(data, static_cast<int32_t>(size));
    writePixels();
    // The end is relative to the start of this export's data for now, and OffsetFields records
    // where it stands so the layout can find it. A field at 100 with 16 bytes of pixels ends at
    // 100 + 4 + 1 + 16 = 121. The size passed in must be what writePixels really writes.
    data.PatchUInt32(field, static_cast<uint32_t>(data.Size()));
    e.OffsetFields.push_back(field);
    data.WriteInt32(w);
    data.WriteInt32(h);
    data.WriteByte(static_cast<uint8_t>(FloorLog2(w)));
    data.WriteByte(static_cast<uint8_t>(FloorLog2(h)));
  };
  data.WriteByte(static_cast<uint8_t>(mips.size()));
  for (const auto& mip : mips) {
    const int w = mip.Width(), h = mip.Height();
    writeLevel(w, h, static_cast<size_t>(w) * static_cast<size_t>(h), [&] {
      // Copied row by row at one byte per pixel, so any padding after a row stays out of the
      // package.
      for (int y = 0; y < h; ++y) data.WriteBytes(mip.ScanLine(y), static_cast<size_t>(w));
    });
  }
  if (info.Compressed) {
    const auto& levels = info.Compressed->Levels;
    if (levels.empty() || levels.size() > 255)
      throw std::logic_error("UtxWriter: a compressed chain needs 1 to 255 levels");
    data.WriteByte(static_cast<uint8_t>(levels.size()));
    // The size comes from the data, not from width times height, because compressed pixels do not
    // take one byte each.
    for (const CompressedLevel& level : levels)
      writeLevel(level.Width, level.Height, level.Data.size(),
                 [&] { data.WriteBytes(level.Data.data(), level.Data.size()); });
  }
  e.Data = data.Take();
  return AddExport(std::move(e));
}

std::vector<uint8_t> UtxWriter::Build(uint32_t packageFlags, const Guid& guid) const {
  return package_.Build(kPackageVersion, packageFlags, guid);
}

// Uses the same version and contents as Build, but passes the package to a sink instead of
// returning it as one vector.
void UtxWriter::Write(uint32_t packageFlags, const Guid& guid,
                      const PackageWriter::Sink& sink) const {
  package_.Write(kPackageVersion, packageFlags, guid, sink);
}

}  // namespace korvane
