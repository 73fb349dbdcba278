/*
 * Opens an Unreal package by reading its header and its name, export, import and GUID tables, then
 * answers lookups over them. Load clears the old state, tries to tell the game from the extension,
 * reads the tables through TableBytes and ReadTable, and falls back to the imports if the game is
 * still unknown. Object data is left in the file until ReadObjectData or OpenStream asks for it,
 * unless the package was given as a memory buffer. Objects are named by signed references: a
 * positive r is export r - 1, a negative r is import -(r + 1), and 0 is none. Table entries
 * resolve their names through a pointer back to the package, so they must not outlive it.
 */
#include "unrealpackage/ut_package.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file_ranges.h"
#include "platform/files.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Smallest bytes an entry of each table takes, for checking counts before allocating.
constexpr uint64_t kMinNameEntry = 5;
// Four compact indexes of one byte and two 4-byte integers: 4 + 8 = 12. The data offset is not
// counted because an entry of size 0 has none.
constexpr uint64_t kMinExportEntry = 12;
constexpr uint64_t kMinImportEntry = 7;
// Largest bytes an entry takes (compact indexes of 5 bytes), and a name entry's usual size.
constexpr uint64_t kMaxExportEntry = 33;
// Three compact indexes of 5 bytes and one 4-byte integer: 15 + 4 = 19. The export maximum has
// five indexes and two integers: 25 + 8 = 33.
constexpr uint64_t kMaxImportEntry = 19;
constexpr uint64_t kGuessNameEntry = 24;
constexpr uint64_t kGuidSize = 16;
constexpr uint64_t kGenerationSize = 8;

// Refuses a missing file, or one too large to be a package, before anything is read.
void CheckPackageFile(const std::string& fileName) {
  std::error_code ec;
  // A FIFO or device is refused by name: its size means nothing and reading it may not end.
  const auto status = std::filesystem::status(fileName, ec);
  // A missing file passes this test and is reported by the file_size call below, with the system's
  // own message.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw EUTPackageError(Format("Cannot open file \"%s\". It is not a regular file", {fileName}));
  auto size = std::filesystem::file_size(fileName, ec);
  if (ec) throw EUTPackageError(Format("Cannot open file \"%s\". %s", {fileName, ec.message()}));
  if (size > kMaxUTPackageFileSize)
    throw EUTPackageError(Format("The file \"%s\" is larger than 1 GiB (%d bytes)",
                                 {fileName, static_cast<long long>(size)}));
}

std::shared_ptr<const std::vector<uint8_t>> ReadWholeFile(const std::string& fileName) {
  CheckPackageFile(fileName);
  // Read through a descriptor checked to be a regular file (a FIFO would hang, a device never
  // end).
  try {
    return std::make_shared<std::vector<uint8_t>>(
        files::ReadFileBytes(fileName, kMaxUTPackageFileSize));
  } catch (const FileError& e) {
    // Callers of OpenStream get this EUTPackageError as it is, while the same kind of error from
    // OpenPackageFile is wrapped again by Load.
    throw EUTPackageError(Format("Cannot open file \"%s\". %s", {fileName, e.what()}));
  }
}

// The same file opened for its tables to be read range by range.
std::unique_ptr<files::FileRanges> OpenPackageFile(const std::string& fileName) {
  CheckPackageFile(fileName);
  try {
    return std::make_unique<files::FileRanges>(fileName);
  } catch (const FileError& e) {
    throw EUTPackageError(Format("Cannot open file \"%s\". %s", {fileName, e.what()}));
  }
}

// Checks that a table of count entries of at least minEntry bytes can lie at offset in a file
// of fileSize bytes, before anything is allocated for it.
void CheckTable(uint64_t fileSize, int32_t offset, int32_t count, uint64_t minEntry,
                const char* what) {
  if (count < 0) throw ReadError(Format("Invalid %s count %d", {what, count}));
  // An empty table may carry a meaningless offset, so the offset is not checked for it.
  if (count == 0) return;
  if (offset < 0 || static_cast<uint64_t>(offset) > fileSize)
    throw ReadError(Format("The %s table offset %d lies outside the file (%d bytes)",
                           {what, offset, static_cast<long long>(fileSize)}));
  // With 1000 bytes in the file and an export table at 940, 60 / 12 = 5 entries can fit and a
  // count of 6 is refused.
  if (static_cast<uint64_t>(count) > (fileSize - static_cast<uint64_t>(offset)) / minEntry)
    throw ReadError(Format("The %s count %d does not fit in the file (%d bytes)",
                           {what, count, static_cast<long long>(fileSize)}));
}

// The bytes the tables are read from: the file, only the ranges the tables take, or the
// buffer of a package opened from memory.
class TableBytes {
 public:
  // Neither pointer is owned. A null file selects memory, which must then be set.
  TableBytes(const files::FileRanges* file, const std::vector<uint8_t>* memory)
      : file_(file), memory_(memory) {}

  uint64_t Size() const { return file_ ? file_->Size() : memory_->size(); }

  // Runs parse over the bytes from offset on: first over guess of them, and when parse reads
  // past those, again from the start over twice as many, up to the rest of the file. What parse
  // leaves is then what it would leave reading the whole file (the last failure included).
  template <typename Parse>
  void Read(uint64_t offset, uint64_t guess, Parse parse) const {
    // An offset past the end gives an empty range instead of wrapping round in the subtraction.
    const uint64_t left = offset <= Size() ? Size() - offset : 0;
    uint64_t size = std::min(guess, left);
    for (;;) {
      std::vector<uint8_t> bytes;
      ByteReader r;
      if (file_) {
        bytes = file_->Read(offset, size);
        r = ByteReader(bytes);
      } else {
        r = ByteReader(memory_->data() + offset, static_cast<size_t>(size));
      }
      try {
        parse(r);
        return;
      } catch (const ReadError&) {
        // The rest of the file was already offered, so the failure is real. A ReadError raised for
        // a bad value is retried like a short read until then; other exceptions leave the loop at
        // once.
        if (size >= left) throw;
      }
      // A guess of 4096 grows to 12288 and then 28672. The added 4096 makes the range grow even
      // from a guess of 0.
      size = std::min(left, size * 2 + 4096);
    }
  }

 private:
  const files::FileRanges* file_;
  const std::vector<uint8_t>* memory_;
};

// Reads a table of count entries at offset, each taking at least minEntry bytes and mostly no
// more than guessEntry.
template <typename Entries, typename ReadEntry>
void ReadTable(const TableBytes& file, int32_t offset, int32_t count, uint64_t minEntry,
               uint64_t guessEntry, const char* what, Entries& entries, ReadEntry readEntry) {
  // This has to come before the reserve below, which would otherwise trust a count taken straight
  // from the file.
  CheckTable(file.Size(), offset, count, minEntry, what);
  if (count == 0) return;
  file.Read(static_cast<uint64_t>(offset), static_cast<uint64_t>(count) * guessEntry,
            [&](ByteReader& r) {
              // A retry starts the table over, so entries of the run that fell short are dropped
              // first.
              entries.clear();
              entries.reserve(static_cast<size_t>(count));
              for (int32_t i = 0; i < count; ++i) entries.push_back(readEntry(r, i));
            });
}

}  // namespace

const char* UTGameName(int game) {
  // The names stand in the order of the kGame codes, which index this array directly. A new code
  // needs its name at the same position and a larger kGameCodeCount.
  static const char* const kNames[kGameCodeCount] = {"Unknown",
                                                     "Unreal",
                                                     "Unreal Tournament",
                                                     "The Wheel of Time",
                                                     "Klingon Honor Guard",
                                                     "Rune",
                                                     "Clive Barker's Undying",
                                                     "Deus Ex",
                                                     "XCom Enforcer",
                                                     "Star Trek: Deep Space Nine",
                                                     "Nerf Arena Blast",
                                                     "Unreal 2"};
  if (game < 0 || game >= kGameCodeCount) return kNames[0];
  return kNames[game];
}

std::string ProcessingPackageMessage(const std::string& fileName, const std::string& cause) {
  return Format("Exception processing package %0:s\r\n%1:s", {fileName, cause});
}

// ---- TUTExportTableObjectData

TUTExportTableObjectData::TUTExportTableObjectData(TUTPackage* package, int32_t exportIndex)
    : Package(package), ExportIndex(exportIndex) {}

// Defined here because the header only declares TUTObject, and destroying the unique_ptr needs the
// complete type.
TUTExportTableObjectData::~TUTExportTableObjectData() = default;

// A depth of 1 stops the walk after the class's own name, leaving out the packages or groups
// around it.
std::string TUTExportTableObjectData::GetClassName() const {
  return Package->GetObjectPath(ClassRef, 1);
}

std::string TUTExportTableObjectData::GetObjectName() const {
  return Package->GetName(ObjectNameIndex);
}

// The walk starts at the outer object, so the export's own name is not part of the result.
std::string TUTExportTableObjectData::GetPackagePath() const {
  return Package->GetObjectPath(PackageRef, -1);
}

// The entry keeps ownership. The pointer is good until the package is reopened or destroyed, as
// both reset Instance.
TUTObject* TUTExportTableObjectData::GetInstance() {
  if (!Instance) Instance = UTClassFactory().Create(GetClassName(), Package, ExportIndex);
  return Instance.get();
}

// ---- TUTImportTableObjectData

std::string TUTImportTableObjectData::GetClassName() const {
  // An import stores its class as a name index, not as an object reference like an export's
  // ClassRef, so no path is walked.
  return Package->GetName(ClassNameIndex);
}

std::string TUTImportTableObjectData::GetClassPackage() const {
  return Package->GetName(ClassPackageIndex);
}

std::string TUTImportTableObjectData::GetObjectName() const {
  return Package->GetName(ObjectNameIndex);
}

std::string TUTImportTableObjectData::GetPackagePath() const {
  return Package->GetObjectPath(PackageRef, -1);
}

// ---- TUTPackage

TUTPackage::TUTPackage() = default;

// During construction the virtual detection methods resolve to this class's own versions. A
// subclass that overrides them has to construct empty and call Open for its overrides to run.
TUTPackage::TUTPackage(const std::string& fileName, uint8_t game) {
  if (!fileName.empty()) Load(fileName, game, nullptr);
}

// Members are destroyed in reverse order of declaration, which would take imports_ away before
// exports_ and the objects it owns.
TUTPackage::~TUTPackage() {
  // Objects go before the tables they refer to.
  for (auto& e : exports_) e->Instance.reset();
}

void TUTPackage::Open(const std::string& fileName, uint8_t game) {
  Load(fileName, game, nullptr);
}

// Passing the address of the parameter is enough, because Load moves the bytes into memory_ before
// it returns.
void TUTPackage::OpenMemory(const std::string& fileName, std::vector<uint8_t> bytes, uint8_t game) {
  Load(fileName, game, &bytes);
}

void TUTPackage::Reset() {
  // Loaded objects are released first, while the stream and all tables are still in place. They
  // are destroyed in a second pass, before the tables are cleared.
  for (auto& e : exports_)
    if (e->Instance && e->Instance->Loaded) e->Instance->ReleaseObject();
  // A caller still holding the stream of the previous file loses it here.
  streamUseCount_ = 0;
  stream_.reset();
  // Load opens the file only when memory_ is null, so a buffer left here would be read in place of
  // the next file.
  memory_.reset();
  for (auto& e : exports_) e->Instance.reset();
  names_.clear();
  exports_.clear();
  imports_.clear();
  guids_.clear();
  generations_.clear();
  // The lookup caches hold export indexes of the old file. Without clearing them and their built
  // flags, a search would return positions that mean something else in the new table.
  classExports_.clear();
  classExportsBuilt_ = false;
  byteEnums_.clear();
  byteProperties_.clear();
  bytePropertiesBuilt_ = false;
}

void TUTPackage::Load(const std::string& fileName, uint8_t game, std::vector<uint8_t>* memory) {
  Reset();
  game_ = game;
  fileName_ = fileName;
  if (memory) memory_ = std::make_shared<const std::vector<uint8_t>>(std::move(*memory));
  // A game code given by the caller skips this guess and the one after the tables are read.
  if (game_ == kGameUnknown) DetectGameByExtension();
  try {
    // Only the header and tables are read; object data is read when an object is.
    std::unique_ptr<files::FileRanges> file;
    if (!memory_) file = OpenPackageFile(fileName_);
    ReadTables(file.get());
  } catch (const EInvalidUTPackage&) {
    // Passed on unwrapped so that callers can tell a file that is no package from a package that
    // could not be read, which becomes EProcessingUTPackage below.
    throw;
  } catch (const std::exception& e) {
    throw EProcessingUTPackage(ProcessingPackageMessage(fileName_, e.what()));
  }
  // This has to wait for ReadTables, since it looks at the imports, the package flags and the
  // version.
  if (game_ == kGameUnknown) DetectGameByImports();
}

void TUTPackage::OpenStream() {
  // A package opened from memory shares its buffer here instead of copying it.
  if (streamUseCount_ == 0) stream_ = memory_ ? memory_ : ReadWholeFile(fileName_);
  // Counted after the read, so a read that throws leaves the count at 0 and the next call tries
  // again.
  ++streamUseCount_;
}

void TUTPackage::CloseStream() {
  // Reset sets the count to 0, so a holder that closes after the package was reopened may arrive
  // here with nothing left to close.
  if (streamUseCount_ <= 0) return;
  if (--streamUseCount_ == 0) stream_.reset();
}

const std::vector<uint8_t>& TUTPackage::StreamBytes() const {
  // This holds for a package opened from memory too: its bytes are reachable here only between
  // OpenStream and CloseStream.
  if (!stream_) throw EUTAssertion(fileName_ + ": the package stream is not open");
  return *stream_;
}

std::vector<uint8_t> TUTPackage::ReadObjectData(int32_t offset, int32_t size,
                                                const std::string& objectName) {
  // An object without data returns before its offset is looked at, which matches the 0 that
  // ReadTables stores for it.
  if (size <= 0) {
    if (size < 0)
      throw EProcessingUTPackage(ProcessingPackageMessage(
          fileName_, Format("The object %s has a negative data size (%d)", {objectName, size})));
    return {};
  }
  auto outside = [&](uint64_t fileSize) {
    return EProcessingUTPackage(ProcessingPackageMessage(
        fileName_, Format("The data of object %s (offset %d, %d bytes) lies outside the file "
                          "(%d bytes)",
                          {objectName, offset, size, static_cast<long long>(fileSize)})));
  };
  // An open stream comes first, then the memory buffer. When neither is there, the file is opened
  // for this one call.
  const std::vector<uint8_t>* buffer = stream_ ? stream_.get() : memory_.get();
  if (buffer) {
    // The sum is taken in 64 bits: an offset and a size of 2000000000 each would overflow a 32-bit
    // integer. The sign is tested first because the cast turns a negative offset into a huge one.
    if (offset < 0 || static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) > buffer->size())
      throw outside(buffer->size());
    return std::vector<uint8_t>(buffer->begin() + offset, buffer->begin() + offset + size);
  }
  std::unique_ptr<files::FileRanges> file;
  try {
    file = std::make_unique<files::FileRanges>(fileName_);
  } catch (const FileError& e) {
    throw EProcessingUTPackage(ProcessingPackageMessage(fileName_, e.what()));
  }
  if (offset < 0 || !file->Holds(static_cast<uint64_t>(offset), static_cast<uint64_t>(size)))
    throw outside(file->Size());
  try {
    return file->Read(static_cast<uint64_t>(offset), static_cast<uint64_t>(size));
  } catch (const FileError& e) {
    // The file shrank since it was opened, or the read itself failed.
    throw EProcessingUTPackage(ProcessingPackageMessage(
        fileName_,
        Format("The data of object %s cannot be read: %s", {objectName, std::string(e.what())})));
  }
}

void TUTPackage::ReadTables(const files::FileRanges* fileRanges) {
  const TableBytes file(fileRanges, memory_.get());
  const uint64_t fileSize = file.Size();
  // A file too short for the signature is reported as no package at all, not as a damaged one.
  if (fileSize < 4) throw EInvalidUTPackage(kNotAnUnrealPackage);
  // ReadTable leaves its entries untouched when the count is 0, so the tables must be empty
  // beforehand.
  names_.clear();
  exports_.clear();
  imports_.clear();
  guids_.clear();
  generations_.clear();
  int32_t nameCount = 0, nameOffset = 0, exportCount = 0, exportOffset = 0, importCount = 0,
          importOffset = 0;
  int32_t guidOffset = 0;
  int32_t guidCount = 0;
  // The header; a page holds it with its generations in every real package.
  file.Read(0, 4096, [&](ByteReader& r) {
    // This exception is not a ReadError, so TableBytes::Read does not retry with a larger range.
    if (r.ReadUInt32() != kUTPackageSignature) throw EInvalidUTPackage(kNotAnUnrealPackage);
    version_ = r.ReadWord();
    licensee_ = r.ReadWord();
    packageFlags_ = r.ReadUInt32();
    nameCount = r.ReadInt32();
    nameOffset = r.ReadInt32();
    exportCount = r.ReadInt32();
    exportOffset = r.ReadInt32();
    importCount = r.ReadInt32();
    importOffset = r.ReadInt32();
    // The tables are read as the version lays them out whatever the flags say: a flag bit
    // (0x20 marks the game's saves) must not turn a package into an empty one. Tables that do
    // not fit the file are damage, reported as such below.
    generations_.clear();
    if (version_ >= 68) {
      // The range starts at 0, so the reader's position is also a file offset, here 4 + 2 + 2 + 4
      // + 6 * 4 = 36. From version 68 the header holds a single GUID; recording it as a table of
      // one lets the last ReadTable call serve both layouts.
      guidOffset = static_cast<int32_t>(r.Position());
      guidCount = 1;
      r.Skip(16);
      int32_t generationCount = r.ReadInt32();
      if (generationCount < 0)
        throw ReadError(Format("Invalid generation count %d", {generationCount}));
      // Measured against the whole file, not the range at hand, which may still grow. In a file of
      // 1000 bytes the generations start at 56, so at most (1000 - 56) / 8 = 118 are accepted.
      if (static_cast<uint64_t>(generationCount) > (fileSize - r.Position()) / kGenerationSize)
        throw ReadError(Format("The generation count %d does not fit in the file (%d bytes)",
                               {generationCount, static_cast<long long>(fileSize)}));
      generations_.reserve(static_cast<size_t>(generationCount));
      for (int32_t i = 0; i < generationCount; ++i) {
        TUTGeneration g;
        g.ExportCount = r.ReadInt32();
        g.NameCount = r.ReadInt32();
        generations_.push_back(g);
      }
    } else {
      // Older versions keep the GUIDs in a table of their own, with the count stored before the
      // offset. Both are checked later by ReadTable.
      guidCount = r.ReadInt32();
      guidOffset = r.ReadInt32();
    }
  });

  // Each table is read from its offset, as many bytes as its entries can take at most (names
  // vary: a guess, grown when short).
  ReadTable(file, nameOffset, nameCount, kMinNameEntry, kGuessNameEntry, "name", names_,
            [&](ByteReader& r, int32_t) {
              TUTName n;
              // The layout of a name entry depends on the version, so the header has to be read
              // before this table.
              n.Name = ReadNameEntry(r, version_);
              n.Flags = r.ReadInt32();
              return n;
            });
  ReadTable(file, exportOffset, exportCount, kMinExportEntry, kMaxExportEntry, "export", exports_,
            [&](ByteReader& r, int32_t i) {
              auto e = std::make_unique<TUTExportTableObjectData>(this, i);
              e->ClassRef = ReadCompactIndex(r);
              e->SuperRef = ReadCompactIndex(r);
              e->PackageRef = r.ReadInt32();
              e->ObjectNameIndex = ReadCompactIndex(r);
              e->ObjectFlags = r.ReadInt32();
              e->SerialSize = ReadCompactIndex(r);
              // The offset is present in the file only after a positive size. Reading it
              // regardless would take bytes of the next entry and shift all that follow. A
              // negative size is kept here and refused by ReadObjectData.
              e->SerialOffset = e->SerialSize > 0 ? ReadCompactIndex(r) : 0;
              return e;
            });
  ReadTable(file, importOffset, importCount, kMinImportEntry, kMaxImportEntry, "import", imports_,
            [&](ByteReader& r, int32_t) {
              auto im = std::make_unique<TUTImportTableObjectData>(this);
              im->ClassPackageIndex = ReadCompactIndex(r);
              im->ClassNameIndex = ReadCompactIndex(r);
              im->PackageRef = r.ReadInt32();
              im->ObjectNameIndex = ReadCompactIndex(r);
              return im;
            });
  // GUIDs have a fixed size, so the guess equals the minimum and the first range is already exact.
  ReadTable(file, guidOffset, guidCount, kGuidSize, kGuidSize, "GUID", guids_,
            [&](ByteReader& r, int32_t) {
              TUTGuid g;
              r.ReadBuffer(g.data(), g.size());
              return g;
            });
}

std::string TUTPackage::GetName(int32_t index) const {
  return IsValidName(index) ? names_[static_cast<size_t>(index)].Name : std::string();
}

// Takes a table index, not an object reference. Callers holding a reference convert it first, and
// a damaged one comes back as null.
TUTExportTableObjectData* TUTPackage::GetExport(int32_t index) const {
  if (index < 0 || index >= ExportCount()) return nullptr;
  return exports_[static_cast<size_t>(index)].get();
}

TUTImportTableObjectData* TUTPackage::GetImport(int32_t index) const {
  if (index < 0 || index >= ImportCount()) return nullptr;
  return imports_[static_cast<size_t>(index)].get();
}

std::string TUTPackage::PackageName() const {
  return std::filesystem::path(fileName_).stem().string();
}

std::string TUTPackage::GetFullObjectPath(int32_t reference) const {
  std::string path = GetObjectPath(reference, -1);
  // An import's path is returned as it stands, because the package it comes from is itself among
  // its outer objects. An export's path stops at the top level of this file, so the package name
  // has to be added.
  if (reference <= 0 || path.empty()) return path;
  const std::string package = PackageName();
  return package.empty() ? path : package + "." + path;
}

std::string TUTPackage::GetObjectPath(int32_t reference, int depth) const {
  // The names from the object outwards, joined once: listings ask for thousands of paths.
  static const std::string kNoName;
  // Pointers into names_ avoid copying each component. They stay good because nothing here changes
  // the table.
  std::array<const std::string*, kMaxObjectPathDepth> parts{};
  int count = 0;
  size_t length = 0;
  // A depth of -1 counts further down and does not reach 0, so such a walk ends at a reference of
  // 0, an invalid index or the component limit.
  while (depth != 0 && reference != 0) {
    // References of a damaged file can form a cycle; no real path is this deep.
    if (count == kMaxObjectPathDepth) return std::string();
    int32_t name = 0;
    if (reference < 0) {
      // Reference -1 is import 0 and -2 is import 1. Adding 1 before negating keeps the smallest
      // 32-bit value from overflowing.
      const TUTImportTableObjectData* im = GetImport(-(reference + 1));
      if (!im) return std::string();
      name = im->ObjectNameIndex;
      reference = im->PackageRef;
    } else {
      const TUTExportTableObjectData* e = GetExport(reference - 1);
      if (!e) return std::string();
      name = e->ObjectNameIndex;
      reference = e->PackageRef;
    }
    // A bad name index gives an empty component and the walk goes on, whereas a bad object
    // reference empties the whole path.
    const std::string* text =
        IsValidName(name) ? &names_[static_cast<size_t>(name)].Name : &kNoName;
    parts[static_cast<size_t>(count++)] = text;
    length += text->size() + 1;
    --depth;
  }
  std::string result;
  result.reserve(length);
  // The parts were gathered from the inside out, so they are joined backwards: Skin, then
  // Textures, becomes Textures.Skin.
  for (int i = count - 1; i >= 0; --i) {
    result += *parts[static_cast<size_t>(i)];
    if (i > 0) result += '.';
  }
  return result;
}

std::string TUTPackage::GetObjectClassName(int32_t reference) const {
  if (reference < 0) {
    const TUTImportTableObjectData* im = GetImport(-(reference + 1));
    return im ? im->GetClassName() : std::string();
  }
  if (reference > 0) {
    const TUTExportTableObjectData* e = GetExport(reference - 1);
    if (!e) return std::string();
    std::string name = e->GetClassName();
    return name.empty() ? std::string("Class") : name;
  }
  return std::string();
}

std::string TUTPackage::GetObjectName(int32_t reference) const {
  if (reference < 0) {
    const TUTImportTableObjectData* im = GetImport(-(reference + 1));
    return im ? im->GetObjectName() : std::string();
  }
  if (reference > 0) {
    const TUTExportTableObjectData* e = GetExport(reference - 1);
    return e ? e->GetObjectName() : std::string();
  }
  return std::string();
}

// Scans in table order and returns the first match. Class exports have an empty class name, so
// they are found with an empty className and not with "Class".
int32_t TUTPackage::FindExport(std::string_view objectName, std::string_view className) const {
  for (const auto& e : exports_)
    if (SameText(e->GetObjectName(), objectName) && SameText(e->GetClassName(), className))
      return e->ExportIndex;
  return -1;
}

int32_t TUTPackage::FindClassExport(std::string_view name) const {
  if (!classExportsBuilt_) {
    for (int32_t i = 0; i < ExportCount(); ++i) {
      const auto& e = *exports_[static_cast<size_t>(i)];
      // emplace keeps the entry already there, so of several class exports with the same name the
      // first index wins.
      if (e.ClassRef == 0) classExports_.emplace(LowerCase(e.GetObjectName()), i);
    }
    classExportsBuilt_ = true;
  }
  auto it = classExports_.find(LowerCase(name));
  return it == classExports_.end() ? -1 : it->second;
}

// The match bits combine as "and", and an argument whose bit is not set is ignored. To go on after
// a hit, pass its index plus 1 as startIndex; a match of 0 returns startIndex itself while it lies
// inside the table. For the name table only kMatchObjectName counts.
int32_t TUTPackage::FindObject(int table, int match, int32_t startIndex, std::string_view className,
                               std::string_view objectName, std::string_view packageName) const {
  if (startIndex < 0) startIndex = 0;
  switch (table) {
    case kTableNames:
      for (int32_t i = startIndex; i < NameCount(); ++i)
        if (!(match & kMatchObjectName) ||
            SameText(names_[static_cast<size_t>(i)].Name, objectName))
          return i;
      return -1;
    case kTableExports:
      for (int32_t i = startIndex; i < ExportCount(); ++i) {
        const auto& e = *exports_[static_cast<size_t>(i)];
        if ((match & kMatchObjectName) && !SameText(e.GetObjectName(), objectName)) continue;
        if ((match & kMatchClassName) && !SameText(e.GetClassName(), className)) continue;
        // The whole dotted group path is compared, so packageName must be empty for an export at
        // top level.
        if ((match & kMatchPackagePath) && !SameText(e.GetPackagePath(), packageName)) continue;
        return i;
      }
      return -1;
    case kTableImports:
      for (int32_t i = startIndex; i < ImportCount(); ++i) {
        const auto& im = *imports_[static_cast<size_t>(i)];
        if ((match & kMatchObjectName) && !SameText(im.GetObjectName(), objectName)) continue;
        if ((match & kMatchClassName) && !SameText(im.GetClassName(), className)) continue;
        if ((match & kMatchPackagePath) && !SameText(im.GetPackagePath(), packageName)) continue;
        return i;
      }
      return -1;
    default:
      return -1;
  }
}

// Packages appear in the import table as objects of class Package. The outer object is not
// compared, so a group nested inside an imported package matches as well.
bool TUTPackage::ImportsPackage(std::string_view name) const {
  return FindObject(kTableImports, kMatchObjectName | kMatchClassName, 0, "Package", name, {}) >= 0;
}

// An extension not listed here leaves game_ as it was, and Load then turns to the imports.
void TUTPackage::DetectGameByExtension() {
  std::string ext = LowerCase(files::ExtractFileExt(fileName_));
  if (ext == ".sac" || ext == ".sav")
    game_ = kGameUndying;
  else if (ext == ".run" || ext == ".rsa")
    game_ = kGameRune;
  else if (ext == ".xcm")
    game_ = kGameXComEnforcer;
  else if (ext == ".nrf")
    game_ = kGameNerfArenaBlast;
  else if (ext == ".wot")
    game_ = kGameWheelOfTime;
  else if (ext == ".un2")
    game_ = kGameUnreal2;
}

void TUTPackage::DetectGameByImports() {
  struct Candidate {
    const char* Name;
    uint8_t Game;
  };
  static const Candidate kCandidates[] = {
      {"Enforcer", kGameXComEnforcer},    {"RuneI", kGameRune},           {"Aeons", kGameUndying},
      {"Botpack", kGameUnrealTournament}, {"NerfI", kGameNerfArenaBlast}, {"WoT", kGameWheelOfTime},
  };
  // A game's own package does not import itself, so its file name is compared too: Botpack.u is
  // recognised by its name.
  std::string own = files::ChangeFileExt(files::ExtractFileName(fileName_), "");
  // The first candidate that matches wins, so the order matters: a package importing both Enforcer
  // and Botpack is taken for XCom Enforcer.
  for (const Candidate& c : kCandidates) {
    if (SameText(own, c.Name) || ImportsPackage(c.Name)) {
      game_ = c.Game;
      return;
    }
  }
  // These weaker signs are used when no candidate matched. If neither applies, the game stays
  // kGameUnknown.
  if (packageFlags_ & kUTPackageFlagUndyingSave)
    game_ = kGameUndying;
  else if (version_ > 82)
    game_ = kGameUnreal2;
}

}  // namespace korvane
