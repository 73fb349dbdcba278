// Lays out a UTX texture package: name, import and export tables, group, palette and
// texture objects with their properties and mip chains. What goes in (which skins, names,
// palettes) is the compile command's; this class only writes the format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compressed_chain.h"
#include "image/bitmap.h"
#include "platform/byte_reader.h"
#include "platform/random.h"
#include "unrealpackage/package_writer.h"
#include "unrealpackage/property_tag.h"

namespace korvane {

struct UtxTextureInfo {
  bool WriteLodSet = true;           // "LODSet" = 2 (sections without the LODSetWorld flag)
  int32_t PaletteRef = 0;            // export reference of the palette in use
  std::array<uint8_t, 4> MipZero{};  // "Color" struct bytes R, G, B, A
  uint32_t InternalTime[2] = {0, 0};
  // The compressed chain ("bHasComp", "CompFormat" and the second block of levels); none
  // leaves the texture exactly as without it.
  const CompressedChain* Compressed = nullptr;
};

class UtxWriter {
 public:
  // The fixed names and the five imports are created here.
  explicit UtxWriter(const std::string& packageName);

  // Index of name (found ignoring case, else appended with its flags).
  int32_t AddName(const std::string& name);
  // -(i+1) of the first import with that object name; 0 when none.
  int32_t ImportRef(const std::string& objectName) const;

  // Each returns the new export's 1-based reference.
  int32_t AddGroup(const std::string& skinCode);
  int32_t AddPalette(const std::string& name, int32_t groupRef, const Palette& palette);
  // mips: 8-bit images, largest first; the first one's size is the texture's size.
  int32_t AddTexture(const std::string& name, int32_t groupRef, const UtxTextureInfo& info,
                     const std::vector<Bitmap>& mips);

  // The objects' data kept in a working file in folder as they are added, not in memory
  // (PackageWriter::KeepDataInFile).
  void KeepDataInFile(const std::string& folder) { package_.KeepDataInFile(folder); }

  // The whole file. packageFlags: 0x1 allow download, 0x2 optional on clients.
  std::vector<uint8_t> Build(uint32_t packageFlags, const Guid& guid) const;
  // The same bytes, a piece at a time (see PackageWriter::Write).
  void Write(uint32_t packageFlags, const Guid& guid, const PackageWriter::Sink& sink) const;

  using NameEntry = PackageWriter::NameEntry;
  using ImportEntry = PackageWriter::ImportEntry;
  using ExportEntry = PackageWriter::ExportEntry;
  const std::vector<NameEntry>& Names() const { return package_.Names(); }
  const std::vector<ImportEntry>& Imports() const { return package_.Imports(); }
  const std::vector<ExportEntry>& Exports() const { return package_.Exports(); }

 private:
  void AddImport(const std::string& classPackage, const std::string& className, int32_t packageRef,
                 const std::string& objectName);
  void WriteNameRef(ByteWriter& out, const std::string& name);
  void WriteTag(ByteWriter& out, const std::string& name, const PropertyTag& tag);
  void WriteByteProperty(ByteWriter& out, const std::string& name, uint8_t value);
  void WriteBoolProperty(ByteWriter& out, const std::string& name, bool value);
  void WriteIntProperty(ByteWriter& out, const std::string& name, int32_t value,
                        int arrayIndex = -1);
  void WriteObjectProperty(ByteWriter& out, const std::string& name, int32_t ref);
  void WriteColorProperty(ByteWriter& out, const std::string& name,
                          const std::array<uint8_t, 4>& rgba);

  int32_t AddExport(ExportEntry entry) { return package_.AddExport(std::move(entry)); }

  PackageWriter package_;
};

// trunc(log2(v)) for v >= 1; 0 otherwise.
int FloorLog2(int v);

}  // namespace korvane
