// What a file was when the program last read or wrote it: its stamp (times, identity, size),
// its size and a hash of its bytes. A later look tells whether someone else changed it since;
// a file only touched (a new time, the same bytes) counts as unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct FileSnapshot {
  std::string Path;
  int64_t Stamp = -1;
  uint64_t Size = 0;
  uint64_t Hash = 0;
};

// Changes whenever the file is written, replaced or touched (modification and change times,
// identity and size mixed; compare for equality only); -1 when it does not exist.
int64_t SnapshotStamp(const std::string& path);
// 64-bit FNV-1a: enough to tell an edited file from the one seen, not a guard against forgery.
uint64_t ContentHash(std::string_view bytes);
// The snapshot of bytes just read from path, whose stamp was taken before the read (a change
// meanwhile then shows as a changed stamp with other bytes).
FileSnapshot SnapshotOfBytes(const std::string& path, int64_t stampBeforeRead,
                             std::string_view bytes);
// Reads the file (at most maxBytes); nothing when it is missing or cannot be read.
std::optional<FileSnapshot> TakeSnapshot(const std::string& path, uint64_t maxBytes);

enum class DiskChange {
  Same,     // the stamp is the one seen
  Touched,  // a new stamp, the same bytes
  Changed,  // other bytes, or unreadable now
  Gone,     // the file is not there any more
};
// now: the file as it is, when it could be read (to be recorded after a Touched).
DiskChange CompareWithDisk(const FileSnapshot& seen, uint64_t maxBytes,
                           std::optional<FileSnapshot>* now = nullptr);

}  // namespace korvane
