/*
 * Builds a UMOD archive in memory. UmodFileEntries names and collects the files to install;
 * BuildUmodArchive puts two generated manifests before them, writes all data back to back, then
 * the entry table and a trailer. Both calls need the same base name and options, since the
 * manifests repeat archive names that UmodFileEntries forms from them.
 */
#include "compiler/umod_writer.h"

#include <stdexcept>

#include "compiler/unreal_crc.h"
#include "platform/byte_reader.h"
#include "platform/files.h"
#include "unrealpackage/compact_index.h"
#include "util/format.h"

namespace korvane {

namespace {

void Line(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

std::string Product(const std::string& base, const UmodOptions& o) {
  return o.ProductName.empty() ? base : o.ProductName;
}

// Names the read-me after the package and keeps only the source file's extension: base "MySkin"
// with "notes.txt" gives "Help\MySkin_readme.txt". The entry and the manifest's ReadMe line both
// use it, so the two agree.
std::string ReadmeName(const std::string& base, const UmodOptions& o) {
  return "Help\\" + base + "_readme" + files::ExtractFileExt(o.ReadmeFile);
}

}  // namespace

std::vector<UmodEntry> UmodFileEntries(const std::string& base, const std::vector<uint8_t>& utx,
                                       const std::vector<uint8_t>& intFile, const UmodOptions& options,
                                       const std::vector<uint8_t>* readme, const std::vector<uint8_t>* bitmap) {
  std::vector<UmodEntry> entries;
  entries.push_back({"Textures\\" + base + ".utx", utx, 0});
  entries.push_back({"System\\" + base + ".int", intFile, 0});
  // An entry needs both the option and the bytes, while BuildManifestInt goes by the option alone.
  // A caller that sets the option has to pass the bytes as well, or the manifest names an entry
  // the archive lacks.
  if (!options.ReadmeFile.empty() && readme) entries.push_back({ReadmeName(base, options), *readme, 0});
  if (!options.BitmapFile.empty() && bitmap) entries.push_back({"Help\\" + base + ".bmp", *bitmap, 0});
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

std::string BuildManifestIni(const std::string& base, const UmodOptions& o, size_t manifestIntLength,
                             const std::vector<UmodEntry>& fileEntries) {
  std::string s;
  Line(s, "[Setup]");
  Line(s, "Product=" + base);
  Line(s, "Version=" + (o.Version.empty() ? std::string("100") : o.Version));
  Line(s, "Archive=" + base + ".umod");
  Line(s, "SrcPath=.");
  Line(s, "MasterPath=..");
  Line(s, "Requires=UnrealTournamentRequirement");
  Line(s, "Group=SetupGroup");
  Line(s, "Group=SkinGroup");
  // Announces the [umodINIGroup] section written further down under the same condition; the two
  // have to stay together.
  if (o.ServerSupport) Line(s, "Group=umodINIGroup");
  Line(s, "");
  Line(s, "[UnrealTournamentRequirement]");
  Line(s, "Product=UnrealTournament");
  Line(s, "Version=400");
  Line(s, "");
  Line(s, "[SetupGroup]");
  // The installer only needs a size here; the original always wrote 393.
  Line(s, "Copy=(Src=System\\Manifest.ini,Master=System\\Manifest.ini,Size=393,Flags=3)");
  Line(s, Format("Copy=(Src=System\\Manifest.int,Master=System\\Manifest.int,Size=%d,Flags=3)",
                 {static_cast<long long>(manifestIntLength)}));
  Line(s, "");
  Line(s, "[SkinGroup]");
  for (const auto& e : fileEntries)
    Line(s, Format("File=(Src=%s,Size=%d)", {e.Name, static_cast<long long>(e.Data.size())}));
  if (o.ServerSupport) {
    Line(s, "");
    Line(s, "[umodINIGroup]");
    Line(s, "AddIni=UnrealTournament.ini,Engine.GameEngine.ServerPackages=" + base);
  }
  Line(s, "");
  return s;
}

std::vector<uint8_t> BuildUmodArchive(const std::string& base, const UmodOptions& options,
                                      const std::vector<UmodEntry>& fileEntries) {
  // Manifest.int is built first because Manifest.ini states its length in bytes.
  std::string manifestInt = BuildManifestInt(base, options);
  std::string manifestIni = BuildManifestIni(base, options, manifestInt.size(), fileEntries);

  std::vector<UmodEntry> entries;
  // The 3 repeats the Flags=3 of the two Copy lines in Manifest.ini.
  entries.push_back({"System\\Manifest.ini", std::vector<uint8_t>(manifestIni.begin(), manifestIni.end()), 3});
  entries.push_back({"System\\Manifest.int", std::vector<uint8_t>(manifestInt.begin(), manifestInt.end()), 3});
  entries.insert(entries.end(), fileEntries.begin(), fileEntries.end());

  ByteWriter out;
  std::vector<int32_t> offsets;
  for (const auto& e : entries) {
    // Offsets and sizes are stored as signed 32-bit numbers, so the limit is tested before an
    // entry's data is added.
    if (out.Size() + e.Data.size() > 0x7FFFFFFFu) throw std::runtime_error("The UMOD archive would exceed 2 GB");
    offsets.push_back(static_cast<int32_t>(out.Size()));
    out.WriteBytes(e.Data.data(), e.Data.size());
  }
  const auto tableOffset = static_cast<int32_t>(out.Size());
  // The count and every name length are compact indices, as the installer reads them.
  WriteCompactIndex(out, static_cast<int32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.Name.size() > kMaxUmodEntryName)
      throw std::runtime_error("The file name \"" + e.Name + "\" is too long for a UMOD archive (" +
                               std::to_string(e.Name.size()) + " characters; the game installs names of at most " +
                               std::to_string(kMaxUmodEntryName) + ")");
    // The stored length counts the 0 byte that follows the text: the 19 characters of
    // "System\Manifest.ini" are written as 20.
    WriteCompactIndex(out, static_cast<int32_t>(e.Name.size() + 1));
    out.WriteText(e.Name);
    out.WriteByte(0);
    out.WriteInt32(offsets[i]);
    out.WriteInt32(static_cast<int32_t>(e.Data.size()));
    out.WriteInt32(e.Flags);
  }
  // The CRC is chained over 16 KiB blocks, as the game's own tools read the file.
  uint32_t crc = 0;
  // The CRC covers the data and the table but not the trailer, so it has to be computed before the
  // trailer is written. 40000 bytes go in as blocks of 16384, 16384 and 7232.
  const auto& bytes = out.Bytes();
  for (size_t pos = 0; pos < bytes.size(); pos += 16384) {
    size_t n = std::min<size_t>(16384, bytes.size() - pos);
    crc = UnrealCrc(bytes.data() + pos, n, crc);
  }
  out.WriteUInt32(kUmodSignature);
  out.WriteInt32(tableOffset);
  // The size of the whole archive. Signature and table offset are already counted, and this field,
  // the 1 and the CRC add 12 bytes: 1000 bytes of data and table give 1008 + 12 = 1020.
  out.WriteInt32(static_cast<int32_t>(out.Size() + 12));
  out.WriteInt32(1);
  out.WriteUInt32(crc);
  return out.Take();
}

}  // namespace korvane
