// The game's installer archive: two generated manifests, the package files, an entry table
// and a trailer closed by the CRC.
#pragma once

#include <cstdint>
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
  std::string Version;      // empty: "100"
  std::string BitmapFile;   // optional
  std::string ReadmeFile;   // optional
  bool ServerSupport = true;
  UmodRequirementUrls Requirement;
};

struct UmodEntry {
  std::string Name;  // name inside the archive, "\" separated
  std::vector<uint8_t> Data;
  int32_t Flags = 0;
};

inline constexpr uint32_t kUmodSignature = 0x9FE3C5A3;
// The installer joins entry names to the game folder; Windows paths end at 259 characters.
inline constexpr size_t kMaxUmodEntryName = 259;

// File entries (UTX, INT, then read-me and bitmap when set) for package base name `base`,
// with the archive names the installer expects. Sizes come from the data.
std::vector<UmodEntry> UmodFileEntries(const std::string& base, const std::vector<uint8_t>& utx,
                                       const std::vector<uint8_t>& intFile, const UmodOptions& options,
                                       const std::vector<uint8_t>* readme, const std::vector<uint8_t>* bitmap);

std::string BuildManifestInt(const std::string& base, const UmodOptions& options);
// fileEntries: the entries from the UTX on (names and sizes are listed in "[SkinGroup]").
std::string BuildManifestIni(const std::string& base, const UmodOptions& options, size_t manifestIntLength,
                             const std::vector<UmodEntry>& fileEntries);

// The whole archive. Throws std::runtime_error naming the entry when a name is longer than
// kMaxUmodEntryName.
std::vector<uint8_t> BuildUmodArchive(const std::string& base, const UmodOptions& options,
                                      const std::vector<UmodEntry>& fileEntries);

}  // namespace korvane
