// A downloaded skin archive (.zip or the game's .umod) read in place: which files it holds
// and their bytes, read into memory with a size limit. Names that would reach outside a
// folder they were unpacked into ("..", absolute paths, drive letters) are refused and never
// read, so nothing of an archive is ever written by its own names.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class UmodArchive;

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Packages above this are cut off unread: a skin's, high-resolution levels included, holds a
// few megabytes, while a small hostile archive can claim gigabytes.
inline constexpr uint64_t kMaxArchivedPackageSize = uint64_t{128} << 20;

struct ArchiveMember {
  std::string Name;      // as stored, with "/" separators
  std::string BareName;  // after the last separator
  size_t Index = 0;      // position in the archive's own table
};

// Whether the name ends with ".zip" or ".umod", ignoring case.
bool IsSkinArchiveName(std::string_view path);
// Why an archive's entry name is refused, or empty when it is safe to use.
std::string UnsafeMemberName(std::string_view name);

class SkinArchive {
 public:
  // Opens the archive; ZIP or UMOD is told by its bytes, not its name. Throws ArchiveError.
  explicit SkinArchive(const std::string& path);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  const std::string& Path() const { return path_; }
  // The usable files, in archive order (folders left out).
  const std::vector<ArchiveMember>& Members() const { return members_; }
  // "name: reason" for each entry refused.
  const std::vector<std::string>& Refused() const { return refused_; }
  // The first member with this bare name, ignoring case; nullptr when none.
  const ArchiveMember* Find(std::string_view bareName) const;
  // The member's bytes; throws ArchiveError when it is larger than maxBytes or damaged.
  std::vector<uint8_t> Read(const ArchiveMember& member, uint64_t maxBytes) const;

 private:
  std::string path_;
  std::unique_ptr<UmodArchive> umod_;  // null for a ZIP archive
  std::vector<ArchiveMember> members_;
  std::vector<std::string> refused_;
};

}  // namespace korvane
