// The game's installer archive: two generated manifests, the package files, an entry table
// and a trailer closed by the CRC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The addresses of the game's requirement section; settings, these are their defaults.
struct UmodRequirementUrls {
  std::string ProductUrl = "http://www.unrealtournament.com/";
  std::string VersionUrl = "http://www.unrealtournament.com/";
  std::string DeveloperUrl = "http://www.epicgames.com/";
};

struct UmodOptions {
  std::string ProductName;  // empty: the package name
  std::string Url;
  std::string Developer;
  std::string Version;     // empty: "100"
  std::string BitmapFile;  // optional
  std::string ReadmeFile;  // optional
  bool ServerSupport = true;
  UmodRequirementUrls Requirement;
};

struct UmodEntry {
  std::string Name;  // name inside the archive, "\" separated
  std::vector<uint8_t> Data;
  int32_t Flags = 0;
  // When set, the entry's bytes are this file's (of SourceSize bytes), read a piece at a time
  // as the archive is written, and Data is unused: a large package is never held whole.
  std::string SourceFile;
  size_t SourceSize = 0;
  size_t Size() const { return SourceFile.empty() ? Data.size() : SourceSize; }
};

inline constexpr uint32_t kUmodSignature = 0x9FE3C5A3;
// The installer joins entry names to the game folder; Windows paths end at 259 characters.
inline constexpr size_t kMaxUmodEntryName = 259;

// File entries (UTX, INT, then read-me and bitmap when set) for package base name `base`,
// with the archive names the installer expects. Sizes come from the data.
std::vector<UmodEntry> UmodFileEntries(const std::string& base, const std::vector<uint8_t>& utx,
                                       const std::vector<uint8_t>& intFile,
                                       const UmodOptions& options,
                                       const std::vector<uint8_t>* readme,
                                       const std::vector<uint8_t>* bitmap);

std::string BuildManifestInt(const std::string& base, const UmodOptions& options);
// fileEntries: the entries from the UTX on (names and sizes are listed in "[SkinGroup]").
std::string BuildManifestIni(const std::string& base, const UmodOptions& options,
                             size_t manifestIntLength, const std::vector<UmodEntry>& fileEntries);

// The whole archive. Throws std::runtime_error naming the entry when a name is longer than
// kMaxUmodEntryName.
std::vector<uint8_t> BuildUmodArchive(const std::string& base, const UmodOptions& options,
                                      const std::vector<UmodEntry>& fileEntries);
// The same archive handed to sink in order, a piece at a time. Also throws when an entry's
// source file cannot be read or no longer has its size.
void WriteUmodArchive(const std::string& base, const UmodOptions& options,
                      const std::vector<UmodEntry>& fileEntries,
                      const std::function<void(const uint8_t* data, size_t size)>& sink);

}  // namespace korvane
