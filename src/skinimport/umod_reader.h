// The game's installer archive read back: its entry table, and each entry's bytes on request.
// Every number of the file is checked against the file's size before it is used, so a damaged
// or hostile archive gives a clear error, never a large allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

namespace files {
class FileRanges;
}

class UmodError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UmodTableEntry {
  std::string Name;  // as stored, "\" separated
  uint32_t Offset = 0;
  uint32_t Size = 0;
  int32_t Flags = 0;
};

// Archives list a few dozen files; a table claiming more is damaged.
inline constexpr size_t kMaxUmodEntries = 65536;

// The entry table of an archive held in memory. Throws UmodError with the reason.
std::vector<UmodTableEntry> ReadUmodTable(const std::vector<uint8_t>& archive);

class UmodArchive {
 public:
  // Opens a regular file and reads its table. Throws UmodError (also for a file that is not
  // an installer archive).
  explicit UmodArchive(const std::string& path);
  ~UmodArchive();
  UmodArchive(const UmodArchive&) = delete;
  UmodArchive& operator=(const UmodArchive&) = delete;

  const std::vector<UmodTableEntry>& Entries() const { return entries_; }
  // The entry's bytes; refused with UmodError when larger than maxBytes.
  std::vector<uint8_t> Read(const UmodTableEntry& entry, uint64_t maxBytes) const;

 private:
  std::string path_;
  std::unique_ptr<files::FileRanges> file_;
  std::vector<UmodTableEntry> entries_;
};

// Whether the first bytes of a file end like an installer archive: its trailer's signature
// sits 20 bytes before the end.
bool IsUmodTrailer(const std::vector<uint8_t>& lastTwentyBytes);

}  // namespace korvane
