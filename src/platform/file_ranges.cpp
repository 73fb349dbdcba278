/*
 * Serves byte ranges of one regular file from a descriptor held for the object's lifetime,
 * checking each range against the size taken at opening.
 */
#include "platform/file_ranges.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace korvane::files {

FileRanges::FileRanges(const std::string& path) : path_(path) {
  const std::string what = "Cannot read " + path;
  fd_ = OpenRegular(path, what);
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    // Saved first, since close may overwrite errno; closed by hand, since a throwing constructor
    // never runs the destructor.
    const int error = errno;
    ::close(fd_);
    throw FileError(what + ": " + std::strerror(error));
  }
  size_ = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

FileRanges::~FileRanges() {
  ::close(fd_);
}

std::vector<uint8_t> FileRanges::Read(uint64_t offset, uint64_t size) const {
  const std::string what = "Cannot read " + path_;
  const auto outside = [&] {
    return FileError(what + ": " + std::to_string(size) + " bytes at offset " +
                     std::to_string(offset) + " lie outside the file (" + std::to_string(size_) +
                     " bytes)");
  };
  if (!Holds(offset, size)) throw outside();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    // A short read resumes where it stopped: if 60 of 100 bytes at offset 40 arrive, the next call
    // asks for 40 at offset 100. pread leaves the descriptor's own position alone.
    ssize_t n =
        ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(what + ": " + std::strerror(errno));
    }
    // Without this throw, done would stop advancing and the loop would never end.
    if (n == 0)
      throw FileError(what + ": the file ends early, at " + std::to_string(offset + done) +
                      " bytes, before the " + std::to_string(size) + " bytes at offset " +
                      std::to_string(offset));
    done += static_cast<size_t>(n);
  }
  return bytes;
}

}  // namespace korvane::files
