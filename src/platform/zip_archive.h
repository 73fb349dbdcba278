// Standard ZIP archives (deflate) for compressed model extensions, over libzip. Entries are
// stored without folder names and found by their bare name ignoring case.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace zip {

// Names of the entries in archive order. Throws ZipError for a file that is not a ZIP archive.
std::vector<std::string> ListEntries(const std::string& archive);
// The entry's bytes, or nullopt when no entry has that bare name. Entries larger than
// maxBytes are refused with ZipError.
std::optional<std::vector<uint8_t>> ExtractEntry(const std::string& archive,
                                                 const std::string& bareName,
                                                 uint64_t maxBytes = uint64_t{1} << 28);
// The entry at position index of ListEntries, with the same size limit; for archives whose
// names may repeat after their folders (a refused "../x.utx" beside an accepted "x.utx").
std::vector<uint8_t> ExtractEntryAt(const std::string& archive, size_t index, uint64_t maxBytes);
// Adds the entry, or replaces the one with that bare name, at compression level 9; creates
// the archive when missing. The archive is rewritten atomically.
void PutEntry(const std::string& archive, const std::string& entryName,
              const std::vector<uint8_t>& data);
// The same for several entries in one rewrite: either all of them are stored or, after an
// error, the archive is as it was.
struct NamedBytes {
  std::string Name;
  std::vector<uint8_t> Data;
};
void PutEntries(const std::string& archive, const std::vector<NamedBytes>& entries);
// Packs the files under their bare names at level 9 into a new archive (replacing any old
// one when complete), then deletes the sources when deleteSources is set.
void PackFiles(const std::string& archive, const std::vector<std::string>& files,
               bool deleteSources);

}  // namespace zip
}  // namespace korvane
