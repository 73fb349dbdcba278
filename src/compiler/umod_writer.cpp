/*
 * Assembles a UMOD archive and hands it to a sink strictly in order. The two manifests are
 * generated first, Manifest.int before Manifest.ini because the latter states the former's length;
 * then come the bytes of all entries, the entry table and the trailer. On the way a small output
 * object counts the bytes and chains the CRC, which gives the trailer its values without a second
 * pass. BuildUmodArchive is the same writer with a vector as its sink.
 */
#include "compiler/umod_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "compiler/unreal_crc.h"
#include "platform/byte_reader.h"
#include "platform/files.h"
#include "unrealpackage/compact_index.h"
#include "util/format.h"

namespace korvane {

namespace {

// The line end is CRLF on every platform, and its two bytes count in the length stated for
// Manifest.int.
void Line(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

std::string Product(const std::string& base, const UmodOptions& o) {
  return o.ProductName.empty() ? base : o.ProductName;
}

// Used for both the archive entry and the manifest's ReadMe line, so the two agree. Base "Foo"
// with "notes.txt" gives "Help\Foo_readme.txt".
std::string ReadmeName(const std::string& base, const UmodOptions& o) {
  return "Help\\" + base + "_readme" + files::ExtractFileExt(o.ReadmeFile);
}

}  // namespace

// An optional file becomes an entry when the option names it and its bytes are passed.
// BuildManifestInt goes by the option alone, so a caller must pass the bytes for each name it
// sets, or the manifest would refer to an absent entry. The entries hold copies of the bytes.
std::vector<UmodEntry> UmodFileEntries(const std::string& base, const std::vector<uint8_t>& utx,
                                       const std::vector<uint8_t>& intFile,
                                       const UmodOptions& options,
                                       const std::vector<uint8_t>* readme,
                                       const std::vector<uint8_t>* bitmap) {
  std::vector<UmodEntry> entries;
  entries.push_back({"Textures\\" + base + ".utx", utx, 0, {}, 0});
  entries.push_back({"System\\" + base + ".int", intFile, 0, {}, 0});
  if (!options.ReadmeFile.empty() && readme)
    entries.push_back({ReadmeName(base, options), *readme, 0, {}, 0});
  if (!options.BitmapFile.empty() && bitmap)
    entries.push_back({"Help\\" + base + ".bmp", *bitmap, 0, {}, 0});
  return entries;
}

std::string BuildManifestInt(const std::string& base, const UmodOptions& o) {
  std::string product = Product(base, o);
  std::string s;
  Line(s, "[Setup]");
  Line(s, "LocalProduct=" + product);
  Line(s, "SetupWindowTitle=" + product + " Setup");
  Line(s, "AutoplayWindowTitle=" + product + " Options");
  if (!o.Developer.empty()) Line(s, "Developer=" + o.Developer);
  if (!o.Url.empty()) {
    Line(s, "ProductURL=" + o.Url);
    Line(s, "VersionURL=" + o.Url);
    Line(s, "DeveloperURL=" + o.Url);
  }
  if (!o.BitmapFile.empty()) Line(s, "Logo=Help\\" + base + ".bmp");
  if (!o.ReadmeFile.empty()) Line(s, "ReadMe=" + ReadmeName(base, o));
  Line(s, "");
  Line(s, "[UnrealTournamentRequirement]");
  Line(s, "LocalProduct=UnrealTournament");
  Line(s, "ProductURL=" + o.Requirement.ProductUrl);
  Line(s, "VersionURL=" + o.Requirement.VersionUrl);
  Line(s, "Developer=Epic Games, Inc.");
  Line(s, "DeveloperURL=" + o.Requirement.DeveloperUrl);
  return s;
}

std::string BuildManifestIni(const std::string& base, const UmodOptions& o,
                             size_t manifestIntLength, const std::vector<UmodEntry>& fileEntries) {
  std::string s;
  Line(s, "[Setup]");
  // The package's base name is used here even when the options give a product name; that one goes
  // into Manifest.int.
  Line(s, "Product=" + base);
  Line(s, "Version=" + (o.Version.empty() ? std::string("100") : o.Version));
  Line(s, "Archive=" + base + ".umod");
  Line(s, "SrcPath=.");
  Line(s, "MasterPath=..");
  Line(s, "Requires=UnrealTournamentRequirement");
  Line(s, "Group=SetupGroup");
  Line(s, "Group=SkinGroup");
  // Tied to the same option as the section of that name below, so the group is not listed without
  // its section.
  if (o.ServerSupport) Line(s, "Group=umodINIGroup");
  Line(s, "");
  Line(s, "[UnrealTournamentRequirement]");
  Line(s, "Product=UnrealTournament");
  Line(s, "Version=400");
  Line(s, "");
  Line(s, "[SetupGroup]");
  // The installer only needs a size here; the original always wrote 393.
  Line(s, "Copy=(Src=System\\Manifest.ini,Master=System\\Manifest.ini,Size=393,Flags=3)");
  // This size is the real one, so the text of Manifest.int must be final before this function is
  // called.
  Line(s, Format("Copy=(Src=System\\Manifest.int,Master=System\\Manifest.int,Size=%d,Flags=3)",
                 {static_cast<long long>(manifestIntLength)}));
  Line(s, "");
  Line(s, "[SkinGroup]");
  for (const auto& e : fileEntries)
    Line(s, Format("File=(Src=%s,Size=%d)", {e.Name, static_cast<long long>(e.Size())}));
  if (o.ServerSupport) {
    Line(s, "");
    Line(s, "[umodINIGroup]");
    Line(s, "AddIni=UnrealTournament.ini,Engine.GameEngine.ServerPackages=" + base);
  }
  Line(s, "");
  return s;
}

namespace {

// What goes to the sink, counted and taken into the archive's CRC on the way.
class ArchiveOutput {
 public:
  // Keeps a reference to the sink, which must outlive this object.
  explicit ArchiveOutput(const std::function<void(const uint8_t*, size_t)>& sink) : sink_(sink) {}
  void Put(const uint8_t* data, size_t size) {
    crc_ = UnrealCrc(data, size, crc_);
    size_ += size;
    sink_(data, size);
  }
  void Put(const ByteWriter& bytes) { Put(bytes.Bytes().data(), bytes.Size()); }
  uint64_t Size() const { return size_; }
  uint32_t Crc() const { return crc_; }

 private:
  const std::function<void(const uint8_t*, size_t)>& sink_;
  uint64_t size_ = 0;
  uint32_t crc_ = 0;
};

// Copies an entry's source file, which must still hold the size its entry states.
void PutFile(ArchiveOutput& out, const UmodEntry& e) {
  const std::string what = "Cannot read " + e.SourceFile + " into the UMOD archive";
  const int fd = files::OpenRegular(e.SourceFile, what);
  std::vector<uint8_t> buffer(1 << 20);
  size_t left = e.SourceSize;
  // The descriptor has no owning object, so it is closed on both ways out, including when the sink
  // throws.
  try {
    while (left > 0) {
      // Never asks for more than the entry still owes: the offsets and the table rely on the
      // stated size.
      const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), left));
      // A signal interrupted the read before it got any data, so it is tried again.
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 is the end of the file before the stated size was reached; errno has a
      // meaning for negative results alone.
      if (n <= 0)
        throw std::runtime_error(what + (n < 0 ? ": " + std::string(std::strerror(errno))
                                               : ": it is shorter than it was"));
      out.Put(buffer.data(), static_cast<size_t>(n));
      left -= static_cast<size_t>(n);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

}  // namespace

// Name lengths and the total of the entries are checked before the sink is first called. A source
// file that fails while it is copied still throws midway, leaving the sink with part of an archive
// that the caller must discard.
void WriteUmodArchive(const std::string& base, const UmodOptions& options,
                      const std::vector<UmodEntry>& fileEntries,
                      const std::function<void(const uint8_t* data, size_t size)>& sink) {
  std::string manifestInt = BuildManifestInt(base, options);
  std::string manifestIni = BuildManifestIni(base, options, manifestInt.size(), fileEntries);

  std::vector<UmodEntry> entries;
  entries.push_back({"System\\Manifest.ini",
                     std::vector<uint8_t>(manifestIni.begin(), manifestIni.end()),
                     3,
                     {},
                     0});
  entries.push_back({"System\\Manifest.int",
                     std::vector<uint8_t>(manifestInt.begin(), manifestInt.end()),
                     3,
                     {},
                     0});
  // Pointers avoid copying the package's data. The vector entries must not grow after this line,
  // since a reallocation would leave the first two pointers dangling.
  std::vector<const UmodEntry*> all{&entries[0], &entries[1]};
  for (const UmodEntry& e : fileEntries) all.push_back(&e);

  // Names are checked before anything is written.
  for (const UmodEntry* e : all)
    if (e->Name.size() > kMaxUmodEntryName)
      throw std::runtime_error(
          "The file name \"" + e->Name + "\" is too long for a UMOD archive (" +
          std::to_string(e->Name.size()) + " characters; the game installs names of at most " +
          std::to_string(kMaxUmodEntryName) + ")");
  uint64_t total = 0;
  std::vector<int32_t> offsets;
  for (const UmodEntry* e : all) {
    // Offsets are stored as signed 32-bit numbers, so the sum is kept in 64 bits and tested before
    // the cast. Entries of 100, 50 and 30 bytes get the offsets 0, 100 and 150.
    if (total + e->Size() > 0x7FFFFFFFu)
      throw std::runtime_error("The UMOD archive would exceed 2 GB");
    offsets.push_back(static_cast<int32_t>(total));
    total += e->Size();
  }

  ArchiveOutput out(sink);
  for (const UmodEntry* e : all) {
    if (e->SourceFile.empty())
      out.Put(e->Data.data(), e->Data.size());
    else
      PutFile(out, *e);
  }
  // Taken before the table is put out, so it is the position right after the last entry.
  const auto tableOffset = static_cast<int32_t>(out.Size());
  // The count and every name length are compact indices, as the installer reads them.
  ByteWriter table;
  WriteCompactIndex(table, static_cast<int32_t>(all.size()));
  for (size_t i = 0; i < all.size(); ++i) {
    const UmodEntry& e = *all[i];
    // The length counts the closing 0 byte: "System\Manifest.ini" has 19 characters and is stored
    // as 20.
    WriteCompactIndex(table, static_cast<int32_t>(e.Name.size() + 1));
    table.WriteText(e.Name);
    table.WriteByte(0);
    table.WriteInt32(offsets[i]);
    table.WriteInt32(static_cast<int32_t>(e.Size()));
    table.WriteInt32(e.Flags);
  }
  out.Put(table);
  // The CRC runs over everything before the trailer (the game's tools chain it over 16 KiB
  // blocks, which comes to the same value).
  ByteWriter trailer;
  trailer.WriteUInt32(kUmodSignature);
  trailer.WriteInt32(tableOffset);
  // The size of the whole archive: the trailer's five 4-byte fields make the 20 bytes that are not
  // yet counted.
  trailer.WriteInt32(static_cast<int32_t>(out.Size() + 20));
  trailer.WriteInt32(1);
  trailer.WriteUInt32(out.Crc());
  // Goes straight to the sink, as the trailer belongs to neither the count nor the CRC it holds.
  sink(trailer.Bytes().data(), trailer.Size());
}

// Holds the whole archive in memory, including entries read from source files.
std::vector<uint8_t> BuildUmodArchive(const std::string& base, const UmodOptions& options,
                                      const std::vector<UmodEntry>& fileEntries) {
  std::vector<uint8_t> bytes;
  WriteUmodArchive(base, options, fileEntries, [&](const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
  });
  return bytes;
}

}  // namespace korvane
