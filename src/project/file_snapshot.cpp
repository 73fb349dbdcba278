/*
 * Detects whether a file changed by two tests of rising cost. SnapshotStamp mixes the file's
 * metadata into one number, and an equal stamp ends the comparison without opening the file. Only
 * when the stamp differs does CompareWithDisk read the bytes again through TakeSnapshot and let
 * size and hash decide.
 */
#include "project/file_snapshot.h"

#include <sys/stat.h>

#include "platform/files.h"

namespace korvane {

int64_t SnapshotStamp(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  // The change time too: a rewrite that puts the old modification time back still moves it.
  uint64_t stamp = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                   static_cast<uint64_t>(st.st_mtim.tv_nsec);
  stamp ^= (static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u +
            static_cast<uint64_t>(st.st_ctim.tv_nsec)) *
           0xFF51AFD7ED558CCDu;
  // Each field is multiplied by its own odd constant before the XOR, so equal changes in two
  // fields do not simply cancel out.
  stamp ^= static_cast<uint64_t>(st.st_ino) * 0x9E3779B97F4A7C15u;
  stamp ^= static_cast<uint64_t>(st.st_size) * 0xC2B2AE3D27D4EB4Fu;
  // Clearing the top bit keeps the result at zero or above, so no real file can produce the -1
  // that means there is none.
  return static_cast<int64_t>(stamp & 0x7FFFFFFFFFFFFFFFu);
}

uint64_t ContentHash(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

FileSnapshot SnapshotOfBytes(const std::string& path, int64_t stampBeforeRead,
                             std::string_view bytes) {
  FileSnapshot snapshot;
  snapshot.Path = path;
  snapshot.Stamp = stampBeforeRead;
  snapshot.Size = bytes.size();
  snapshot.Hash = ContentHash(bytes);
  return snapshot;
}

std::optional<FileSnapshot> TakeSnapshot(const std::string& path, uint64_t maxBytes) {
  // The stamp must come before the read. Taken afterwards, it could pair a newer stamp with older
  // bytes, and that edit would later pass as Same.
  const int64_t stamp = SnapshotStamp(path);
  if (stamp == -1) return std::nullopt;
  try {
    return SnapshotOfBytes(path, stamp, files::ReadFileText(path, maxBytes));
  } catch (const FileError&) {
    return std::nullopt;
  }
}

DiskChange CompareWithDisk(const FileSnapshot& seen, uint64_t maxBytes,
                           std::optional<FileSnapshot>* now) {
  const int64_t stamp = SnapshotStamp(seen.Path);
  if (stamp == -1) return DiskChange::Gone;
  if (stamp == seen.Stamp) return DiskChange::Same;
  std::optional<FileSnapshot> current = TakeSnapshot(seen.Path, maxBytes);
  const bool same = current && current->Size == seen.Size && current->Hash == seen.Hash;
  // Reached only for Touched and Changed, so Same and Gone leave the caller's value as it was.
  // After Changed it may be empty, when the file could not be read.
  if (now) *now = std::move(current);
  return same ? DiskChange::Touched : DiskChange::Changed;
}

}  // namespace korvane
