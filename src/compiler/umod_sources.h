// The read-me and logo bitmap a project names for its UMOD archive. A project may come from
// anyone, so only files inside its own folder (or ones the user chose in this session's file
// dialog) are packed, and only when they are what they claim to be.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvane {

struct UmodSource {
  std::string Path;  // resolved
  std::vector<uint8_t> Data;
};

inline constexpr uint64_t kMaxUmodReadmeBytes = uint64_t{1} << 20;
inline constexpr uint64_t kMaxUmodBitmapBytes = uint64_t{4} << 20;

// stored as the project holds it (relative to the project's folder, either separator).
// chosen: absolute paths the user picked in the file dialog. Throws std::runtime_error naming
// the file and the cause: outside the folder, missing, too large, not text (.txt, .htm,
// .html without 0 bytes) or not a BMP picture.
UmodSource ReadUmodReadme(const std::string& stored, const std::string& projectFolder,
                          const std::set<std::string>& chosen);
UmodSource ReadUmodBitmap(const std::string& stored, const std::string& projectFolder,
                          const std::set<std::string>& chosen);

// How the option field stores a file chosen in the dialog: relative to the project's folder
// when inside it, else as chosen.
std::string StoredUmodPath(const std::string& chosen, const std::string& projectFolder);

}  // namespace korvane
