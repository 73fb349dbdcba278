// Lays out a package file: header, name table, export data, import table and export table,
// with compact indices where the format has them. What the objects hold is the caller's; this
// class writes only the tables and places the data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

class PackageWriter {
 public:
  struct NameEntry {
    std::string Name;
    uint32_t Flags;
  };
  struct ImportEntry {
    int32_t ClassPackage, ClassName, PackageRef, ObjectName;
  };
  struct ExportEntry {
    int32_t ClassRef, SuperRef, PackageRef, ObjectName;
    uint32_t Flags;
    std::vector<uint8_t> Data;
    // Positions inside Data of int32 values counted from the object's start; Build makes
    // them absolute file offsets once the object's place is known.
    std::vector<size_t> OffsetFields;
    // Set by AddExport when the writer keeps the data in its working file: Data is then empty
    // and the object's bytes are this many at SpillOffset there.
    size_t SpilledSize = 0;
    uint64_t SpillOffset = 0;
    size_t Size() const { return Data.empty() ? SpilledSize : Data.size(); }
  };

  PackageWriter();
  ~PackageWriter();
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // From here on every object's data goes to an unnamed working file in folder (in the
  // system's temporary folder where that cannot be made) as it is added, and is read back a
  // piece at a time by Write: a package of any size holds only its tables in memory. The file
  // vanishes with the writer, or with the process. Throws std::runtime_error when no working
  // file can be made.
  void KeepDataInFile(const std::string& folder);

  // Index of the name found ignoring case, else appended with flags. Names longer than the
  // game's limit (kMaxGameNameLength) are refused.
  int32_t AddName(const std::string& name, uint32_t flags);
  // Index of the name (ignoring case), or -1.
  int32_t FindName(const std::string& name) const;

  // Each returns the new entry's object reference: -(i+1) for imports, i+1 for exports.
  int32_t AddImport(const ImportEntry& entry);
  int32_t AddExport(ExportEntry entry);
  // -(i+1) of the first import with that object name (ignoring case); 0 when none.
  int32_t ImportRef(const std::string& objectName) const;

  // The whole file at version 68 or above (GUID in the header, one generation).
  std::vector<uint8_t> Build(uint16_t version, uint32_t packageFlags,
                             const std::array<uint8_t, 16>& guid) const;
  // The same bytes handed to sink in file order, a piece at a time, so a large package goes
  // to its file without a second copy of it in memory.
  using Sink = std::function<void(const uint8_t* data, size_t size)>;
  void Write(uint16_t version, uint32_t packageFlags, const std::array<uint8_t, 16>& guid,
             const Sink& sink) const;

  const std::vector<NameEntry>& Names() const { return names_; }
  const std::vector<ImportEntry>& Imports() const { return imports_; }
  const std::vector<ExportEntry>& Exports() const { return exports_; }

 private:
  std::vector<NameEntry> names_;
  // Lower-cased name -> index: a package of thousands of textures looks names up often.
  std::unordered_map<std::string, int32_t> nameIndex_;
  std::vector<ImportEntry> imports_;
  std::vector<ExportEntry> exports_;
  class DataFile;
  std::unique_ptr<DataFile> dataFile_;
};

}  // namespace korvane
