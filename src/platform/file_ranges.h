// A regular file read piece by piece at given offsets (a package's objects, read as they are
// needed rather than the whole file at once).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::files {

class FileRanges {
 public:
  // Opens path through OpenRegular (never a FIFO, device or folder). Throws FileError
  // starting with "Cannot read <path>".
  explicit FileRanges(const std::string& path);
  ~FileRanges();
  FileRanges(const FileRanges&) = delete;
  FileRanges& operator=(const FileRanges&) = delete;

  // The size the file had when it was opened.
  uint64_t Size() const { return size_; }
  // Whether size bytes at offset lie inside the file as it was opened.
  bool Holds(uint64_t offset, uint64_t size) const {
    return offset <= size_ && size <= size_ - offset;
  }
  // Exactly size bytes at offset. Throws FileError when the range is not inside the file, or
  // the file ends early (it shrank since it was opened); nothing is allocated for a range
  // outside the file.
  std::vector<uint8_t> Read(uint64_t offset, uint64_t size) const;

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace korvane::files
