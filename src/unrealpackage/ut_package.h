// An open Unreal package: header, name, import and export tables, and one reader object per
// export created on demand by the class factory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/byte_reader.h"

namespace korvane {

namespace files {
class FileRanges;
}
class TUTObject;
class TUTPackage;
class TUTPackageResolver;
class TUTProperty;

// Every error of the package library derives from this one.
class EUTPackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EInvalidUTPackage : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};
class EProcessingUTPackage : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};
class EReadingUTProperty : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
  EReadingUTProperty(const std::string& message, int64_t offset)
      : EUTPackageError(message), Offset(offset) {}
  // Where the entry that failed begins in the object's data; -1 when not known.
  int64_t Offset = -1;
};
class EUnknownUTOpcode : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};
class EInvalidUTNativeIndex : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};
// A caller broke the reading protocol (for example read data without ReadObject).
class EUTAssertion : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};

inline constexpr const char* kNotAnUnrealPackage = "ERROR! This isn't an Unreal package";
inline constexpr uint32_t kUTPackageSignature = 0x9E2A83C1;
// Package flag 0x20, set in the saves of Clive Barker's Undying: it tells the game apart and
// nothing more; the tables are read as the version lays them out.
inline constexpr uint32_t kUTPackageFlagUndyingSave = 0x20;
// Object flag: the data begins with a state frame.
inline constexpr int32_t kUTObjectFlagHasStack = 0x02000000;
// Files above this size are refused rather than read into memory.
inline constexpr uint64_t kMaxUTPackageFileSize = uint64_t{1} << 30;
// Bound on the components of an object path (references in a damaged file may cycle).
inline constexpr int kMaxObjectPathDepth = 64;

// Game codes of TUTPackage::Game.
enum : uint8_t {
  kGameUnknown = 0,
  kGameUnreal = 1,
  kGameUnrealTournament = 2,
  kGameWheelOfTime = 3,
  kGameKlingonHonorGuard = 4,
  kGameRune = 5,
  kGameUndying = 6,
  kGameDeusEx = 7,
  kGameXComEnforcer = 8,
  kGameDeepSpaceNine = 9,
  kGameNerfArenaBlast = 10,
  kGameUnreal2 = 11,
};
inline constexpr int kGameCodeCount = 12;
// Display name of a game code; "Unknown" for codes outside the table.
const char* UTGameName(int game);

struct TUTName {
  std::string Name;
  int32_t Flags = 0;
};

using TUTGuid = std::array<uint8_t, 16>;

struct TUTGeneration {
  int32_t ExportCount = 0;
  int32_t NameCount = 0;
};

class TUTExportTableObjectData {
 public:
  TUTExportTableObjectData(TUTPackage* package, int32_t exportIndex);
  ~TUTExportTableObjectData();
  TUTExportTableObjectData(const TUTExportTableObjectData&) = delete;
  TUTExportTableObjectData& operator=(const TUTExportTableObjectData&) = delete;

  TUTPackage* Package;
  int32_t SerialOffset = 0;
  int32_t ClassRef = 0;
  int32_t ObjectNameIndex = 0;
  int32_t SerialSize = 0;
  int32_t PackageRef = 0;
  int32_t SuperRef = 0;
  int32_t ObjectFlags = 0;
  std::unique_ptr<TUTObject> Instance;
  int32_t ExportIndex;

  // The class object's own name; empty for a class export (ClassRef 0).
  std::string GetClassName() const;
  std::string GetObjectName() const;
  // Dotted group path inside the file; empty at top level.
  std::string GetPackagePath() const;
  // Created by the class factory on the first call.
  TUTObject* GetInstance();
};

class TUTImportTableObjectData {
 public:
  explicit TUTImportTableObjectData(TUTPackage* package) : Package(package) {}

  TUTPackage* Package;
  int32_t ObjectNameIndex = 0;
  int32_t ClassPackageIndex = 0;
  int32_t ClassNameIndex = 0;
  int32_t PackageRef = 0;

  std::string GetClassName() const;
  std::string GetClassPackage() const;
  std::string GetObjectName() const;
  std::string GetPackagePath() const;
};

// Tables for FindObject.
enum : int { kTableNames = 0, kTableExports = 1, kTableImports = 2 };
// Match bits for FindObject.
enum : int { kMatchObjectName = 1, kMatchPackagePath = 2, kMatchClassName = 4 };

class TUTPackage {
 public:
  // An empty package; nothing is read.
  TUTPackage();
  // Opens fileName (game 0 = detect). Throws EInvalidUTPackage / EProcessingUTPackage.
  explicit TUTPackage(const std::string& fileName, uint8_t game = kGameUnknown);
  virtual ~TUTPackage();
  TUTPackage(const TUTPackage&) = delete;
  TUTPackage& operator=(const TUTPackage&) = delete;

  // Reuses the package for another file.
  void Open(const std::string& fileName, uint8_t game = kGameUnknown);
  // The same over bytes already in memory; fileName is used for messages, game detection by
  // extension and the folder of related packages.
  void OpenMemory(const std::string& fileName, std::vector<uint8_t> bytes,
                  uint8_t game = kGameUnknown);

  // Reference-counted access to the file bytes: the first call reads the whole file into
  // memory, the last CloseStream drops it.
  void OpenStream();
  void CloseStream();
  int32_t StreamUseCount() const { return streamUseCount_; }
  // The file's bytes; valid only while the stream is open.
  const std::vector<uint8_t>& StreamBytes() const;
  // size bytes of object data at offset. From the open stream when there is one; otherwise
  // only that range is read from the file, so a single object read does not load the whole
  // file. Throws EProcessingUTPackage when the range lies outside the file.
  std::vector<uint8_t> ReadObjectData(int32_t offset, int32_t size, const std::string& objectName);

  const std::string& FileName() const { return fileName_; }
  // The file name without folder and extension: the outermost package of every export.
  std::string PackageName() const;
  uint16_t Version() const { return version_; }
  uint16_t Licensee() const { return licensee_; }
  uint32_t PackageFlags() const { return packageFlags_; }
  uint8_t Game() const { return game_; }

  // Opens the other packages that struct definitions are looked up in while properties are
  // read; none (the default) keeps every lookup inside this package. Packages it opens get
  // the same resolver.
  std::shared_ptr<const TUTPackageResolver> Resolver;

  const std::vector<TUTName>& Names() const { return names_; }
  const std::vector<std::unique_ptr<TUTExportTableObjectData>>& Exports() const { return exports_; }
  const std::vector<std::unique_ptr<TUTImportTableObjectData>>& Imports() const { return imports_; }
  const std::vector<TUTGuid>& Guids() const { return guids_; }
  const std::vector<TUTGeneration>& Generations() const { return generations_; }

  int32_t NameCount() const { return static_cast<int32_t>(names_.size()); }
  int32_t ExportCount() const { return static_cast<int32_t>(exports_.size()); }
  int32_t ImportCount() const { return static_cast<int32_t>(imports_.size()); }

  // Empty text for an index outside the table.
  std::string GetName(int32_t index) const;
  bool IsValidName(int32_t index) const { return index >= 0 && index < NameCount(); }
  // None for an index outside the table.
  TUTExportTableObjectData* GetExport(int32_t index) const;
  TUTImportTableObjectData* GetImport(int32_t index) const;

  // Dotted path of an object reference, at most depth components (-1 = unlimited). A path
  // through an invalid index, or one longer than kMaxObjectPathDepth (a cycle), is empty.
  std::string GetObjectPath(int32_t reference, int depth = -1) const;
  // The path as the game writes references: an export's path begins with this package's name.
  std::string GetFullObjectPath(int32_t reference) const;
  // Class name of any object reference: an import's class name, an export's class ("Class"
  // for a class export); empty for 0 or an invalid reference.
  std::string GetObjectClassName(int32_t reference) const;
  // The bare object name of any object reference; empty for 0 or an invalid reference.
  std::string GetObjectName(int32_t reference) const;

  int32_t FindExport(std::string_view objectName, std::string_view className) const;
  int32_t FindObject(int table, int match, int32_t startIndex, std::string_view className,
                     std::string_view objectName, std::string_view packageName) const;
  bool ImportsPackage(std::string_view name) const;

  // Reads one tagged property entry; false when it was the terminating "None".
  bool ReadProperty(TUTProperty& property, ByteReader& stream);
  // The index of the first class export named name (ignoring case), or -1.
  int32_t FindClassExport(std::string_view name) const;
  // The value names of the enum the Byte property `property` is declared with, in the class
  // className or a parent class defined in this package; none when the package does not
  // hold the declaration. Only this package's own exports are read, once per class and
  // property.
  const std::vector<std::string>& ByteEnumValues(const std::string& className,
                                                 const std::string& property);
  // Bound on objects whose properties are being resolved inside one another's: false (and
  // nothing entered) when 16 are already.
  bool EnterResolve() { return resolveDepth_ < kMaxResolveDepth ? (++resolveDepth_, true) : false; }
  void LeaveResolve() { --resolveDepth_; }

  virtual void DetectGameByExtension();
  virtual void DetectGameByImports();

 private:
  void Reset();
  void Load(const std::string& fileName, uint8_t game, std::vector<uint8_t>* memory);
  // From the file's ranges, or from memory_ when file is none.
  void ReadTables(const files::FileRanges* file);

  std::string fileName_;
  uint16_t version_ = 0;
  uint16_t licensee_ = 0;
  uint32_t packageFlags_ = 0;
  uint8_t game_ = kGameUnknown;
  std::vector<TUTName> names_;
  std::vector<std::unique_ptr<TUTExportTableObjectData>> exports_;
  std::vector<std::unique_ptr<TUTImportTableObjectData>> imports_;
  std::vector<TUTGuid> guids_;
  std::vector<TUTGeneration> generations_;

  // Built on first use: lower-case class export name -> first index.
  mutable std::unordered_map<std::string, int32_t> classExports_;
  mutable bool classExportsBuilt_ = false;
  // "class.property" in lower case -> ByteEnumValues.
  std::unordered_map<std::string, std::vector<std::string>> byteEnums_;
  // Byte property exports by their class: "<outer export index>.<lower-case name>" -> export
  // index, built from the export table on first use.
  std::unordered_map<std::string, int32_t> byteProperties_;
  bool bytePropertiesBuilt_ = false;

  static constexpr int kMaxResolveDepth = 16;
  int resolveDepth_ = 0;

  int32_t streamUseCount_ = 0;
  std::shared_ptr<const std::vector<uint8_t>> stream_;
  // Set for a package opened from memory: the bytes stay for the package's life.
  std::shared_ptr<const std::vector<uint8_t>> memory_;
};

// "Exception processing package %0:s\r\n%1:s".
std::string ProcessingPackageMessage(const std::string& fileName, const std::string& cause);

}  // namespace korvane
