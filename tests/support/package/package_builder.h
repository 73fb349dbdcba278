// Writes Unreal packages as bytes, so a test states exactly the names, imports, exports,
// object data and tagged properties it cares about, at a chosen package version.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_reader.h"

namespace korvane::test {

// Header field offsets, for tests that damage a built package.
inline constexpr size_t kHeaderVersion = 4;
inline constexpr size_t kHeaderFlags = 8;
inline constexpr size_t kHeaderNameCount = 12;
inline constexpr size_t kHeaderNameOffset = 16;
inline constexpr size_t kHeaderExportCount = 20;
inline constexpr size_t kHeaderExportOffset = 24;
inline constexpr size_t kHeaderImportCount = 28;
inline constexpr size_t kHeaderImportOffset = 32;

void PatchInt32(std::vector<uint8_t>& bytes, size_t position, int32_t value);
int32_t PeekInt32(const std::vector<uint8_t>& bytes, size_t position);

class PackageBuilder {
 public:
  explicit PackageBuilder(uint16_t version = 69, uint16_t licensee = 0);

  uint16_t Version() const { return version_; }
  PackageBuilder& SetPackageFlags(uint32_t flags);

  // Index of the name, added when not yet present (exact comparison).
  int32_t Name(std::string_view name, int32_t flags = 0);

  // An import entry; returns its object reference (negative).
  int32_t AddImport(std::string_view classPackage, std::string_view className,
                    std::string_view objectName, int32_t packageRef = 0);
  // The import of package "packageName" (Core.Package), added once.
  int32_t ImportPackage(std::string_view packageName);
  // The import of class className inside package packageName (Core.Class), added once.
  int32_t ImportClass(std::string_view className, std::string_view packageName = "Engine");

  // An export entry; returns its object reference (positive). classRef 0 makes it a class.
  int32_t AddExport(int32_t classRef, std::string_view objectName, std::vector<uint8_t> data = {},
                    int32_t packageRef = 0, int32_t objectFlags = 0, int32_t superRef = 0);
  void SetExportData(int32_t exportRef, std::vector<uint8_t> data);
  // Data that depends on where it lands in the file (absolute offsets inside it); called
  // with the object's serial offset while the package is laid out.
  void SetExportDataGenerator(int32_t exportRef,
                              std::function<std::vector<uint8_t>(int32_t serialOffset)> generate);

  // The complete file: header, names, GUID table (below version 68), imports, object data,
  // exports.
  std::vector<uint8_t> Build() const;
  void WriteTo(const std::string& path) const;

  // Where the tables were put by the last Build().
  struct Layout {
    int32_t NameOffset = 0;
    int32_t ImportOffset = 0;
    int32_t ExportOffset = 0;
    std::vector<int32_t> SerialOffsets;
  };
  const Layout& LastLayout() const { return layout_; }

 private:
  struct NameEntry {
    std::string Text;
    int32_t Flags;
  };
  struct ImportEntry {
    int32_t ClassPackage, ClassName, PackageRef, ObjectName;
  };
  struct ExportEntry {
    int32_t ClassRef, SuperRef, PackageRef, ObjectName, ObjectFlags;
    std::vector<uint8_t> Data;
    std::function<std::vector<uint8_t>(int32_t)> Generate;
  };

  uint16_t version_;
  uint16_t licensee_;
  uint32_t flags_ = 0x1;
  std::vector<NameEntry> names_;
  std::vector<ImportEntry> imports_;
  std::vector<ExportEntry> exports_;
  mutable Layout layout_;
};

// Bytes of a tagged property list. Names go into the builder's name table.
class PropertyListWriter {
 public:
  explicit PropertyListWriter(PackageBuilder& package) : package_(package) {}

  // One entry with the value bytes as given. sizeCode defaults to the shortest code for the
  // value's size; arrayIndex -1 writes no index.
  PropertyListWriter& Raw(std::string_view name, int type, const std::vector<uint8_t>& value,
                          int32_t arrayIndex = -1, std::optional<int> sizeCode = {},
                          std::string_view structName = {});
  PropertyListWriter& Byte(std::string_view name, uint8_t v, int32_t arrayIndex = -1);
  PropertyListWriter& Int(std::string_view name, int32_t v, int32_t arrayIndex = -1);
  // The value lives in the info byte; sizeCode only adds (unused) size bytes.
  PropertyListWriter& Bool(std::string_view name, bool v, int sizeCode = 0);
  PropertyListWriter& Float(std::string_view name, float v, int32_t arrayIndex = -1);
  PropertyListWriter& Object(std::string_view name, int32_t reference, int32_t arrayIndex = -1);
  PropertyListWriter& NameValue(std::string_view name, std::string_view value,
                                int32_t arrayIndex = -1);
  // Type 7 ("String") and 13 ("Str"): compact length (text + terminator), text, 0.
  PropertyListWriter& String(std::string_view name, std::string_view text, int32_t arrayIndex = -1);
  PropertyListWriter& Str(std::string_view name, std::string_view text, int32_t arrayIndex = -1);
  PropertyListWriter& Struct(std::string_view name, std::string_view structName,
                             const std::vector<uint8_t>& value, int32_t arrayIndex = -1);
  // The terminating "None" entry.
  PropertyListWriter& End();

  const std::vector<uint8_t>& Bytes() const { return out_.Bytes(); }
  std::vector<uint8_t> Take() { return out_.Take(); }

 private:
  PackageBuilder& package_;
  ByteWriter out_;
};

// Little helpers for object data.
std::vector<uint8_t> CompactIndexBytes(int32_t value);
std::vector<uint8_t> Int32Bytes(int32_t value);
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
// Encoded array index (1, 2 or 4 bytes).
std::vector<uint8_t> ArrayIndexBytes(int32_t index);

}  // namespace korvane::test
