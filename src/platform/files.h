// The file system as the program uses it: existence, modification stamps, delete, copy with
// replacement, folder scans, atomic writes, and names resolved ignoring letter case (game
// folders on Linux are mixed-case while the names the program builds are not).
// Path helpers accept both "\" and "/" as separators, since stored files come from Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace files {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Changes whenever the file is rewritten or replaced (full-resolution time, identity and size
// mixed; compare stamps for equality only); -1 when the file does not exist.
int64_t ModificationStamp(const std::string& path);
// A missing file is not an error; returns false only when an existing file stays.
bool DeleteFile(const std::string& path);
// What a save does when its target is a symbolic link: write the file it points at (a user's
// file kept elsewhere), or replace the link itself (the program's own temporary files, which
// must never write through a link someone planted).
enum class Links { Follow, Replace };

// Overwrites target. Throws FileError with the reason.
void CopyFileReplace(const std::string& source, const std::string& target,
                     Links links = Links::Follow);
void CreateDirectories(const std::string& path);

// Files written to temporary names beside their targets, then renamed over them
// together by Commit: a failure before Commit leaves every target as it was. Temporaries not
// committed are removed by the destructor.
class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles();
  void Write(const std::string& path, const void* data, size_t size, Links links = Links::Follow);
  void Write(const std::string& path, const std::vector<uint8_t>& bytes,
             Links links = Links::Follow) {
    Write(path, bytes.data(), bytes.size(), links);
  }
  void Write(const std::string& path, const std::string& text, Links links = Links::Follow) {
    Write(path, text.data(), text.size(), links);
  }
  // The file's bytes come from produce, which hands them to its sink in order, a piece at a
  // time (a large file never needs to be whole in memory). What produce throws is rethrown,
  // the temporary removed.
  using Sink = std::function<void(const uint8_t* data, size_t size)>;
  void Write(const std::string& path, const std::function<void(const Sink& sink)>& produce,
             Links links = Links::Follow);
  // The complete temporary file staged for path (to be read back before the commit), or
  // nothing when path was not staged.
  std::optional<std::string> TemporaryOf(const std::string& path) const;
  // Renames every staged file over its target, in the order staged. Throws FileError.
  void Commit();
  // The same, journalled in the file `journal` (see commit_journal.h): a failed rename puts
  // the earlier files back, and a kill between two renames is completed by
  // FinishJournalledCommit, so the set is never left mixed.
  void Commit(const std::string& journal);

 private:
  struct Staged {
    std::string Temporary, Target, What;
  };
  std::vector<Staged> staged_;
};

// Regular files of a folder whose names end with suffix (ignoring case; empty = all), bare
// names in the order the file system enumerates them.
std::vector<std::string> ScanFolder(const std::string& folder, std::string_view suffix = {});
// Sub-folders of a folder, bare names in enumeration order. Symbolic links to folders are
// left out, so a recursive scan cannot run round a link loop. A missing folder gives nothing.
std::vector<std::string> ScanSubfolders(const std::string& folder);

// A read-only descriptor of a regular file (never a FIFO, device or folder: those hang or
// never end); the caller closes it. Throws FileError starting with what.
int OpenRegular(const std::string& path, const std::string& what);
// Whole regular file; throws FileError when missing, unreadable, not a regular file, or larger
// than maxBytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes = uint64_t{1} << 31);
std::string ReadFileText(const std::string& path, uint64_t maxBytes = uint64_t{1} << 31);
// At most count bytes from the start of a regular file (fewer when it is shorter); throws
// FileError as ReadFileBytes does.
std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count);
// Writes a temporary file in the same folder, flushes it and renames it over path, so the
// old file stays whole until the new one is complete. Throws FileError.
void AtomicWrite(const std::string& path, const void* data, size_t size,
                 Links links = Links::Follow);
inline void AtomicWrite(const std::string& path, const std::vector<uint8_t>& bytes,
                        Links links = Links::Follow) {
  AtomicWrite(path, bytes.data(), bytes.size(), links);
}
inline void AtomicWrite(const std::string& path, const std::string& text,
                        Links links = Links::Follow) {
  AtomicWrite(path, text.data(), text.size(), links);
}
// Whether path is a symbolic link whose final target lies inside folder (both resolved), so
// writing through it keeps the file where folder's owner put it.
bool LinkPointsInside(const std::string& path, const std::string& folder);

// Renames from to to (a file, or a folder over an empty folder) and flushes the folder that
// holds to, so the new name survives a crash. Throws FileError.
void RenameDurably(const std::string& from, const std::string& to);

// Many files written together (a folder of exports) and made durable together at the end:
// each Write replaces its file as AtomicWrite does (the old file stays whole until the new one
// is complete) but without flushing it, and Sync flushes every file written, several at once,
// then their folders. A flush per file and folder costs far more than the writing. Write may
// be called from several threads. Throws FileError.
class DurableWrites {
 public:
  void Write(const std::string& path, const std::vector<uint8_t>& bytes,
             Links links = Links::Follow);
  void Sync();

 private:
  std::mutex lock_;
  std::vector<std::string> written_;
};
// Creates a new empty file beside target under a fresh name, exclusively (never an existing
// file or link), and returns its name. Throws FileError.
std::string CreateTemporaryBeside(const std::string& target);

// The real path of the entry of folder whose name equals name ignoring case (the exact name
// first); nullopt when there is none. A folder that does not exist as spelled is itself
// resolved ignoring case.
std::optional<std::string> ResolveInFolder(const std::string& folder, const std::string& name);
// Every component of path resolved ignoring case where the exact one is missing; the path
// unchanged when some component cannot be found.
std::string ResolvePath(const std::string& path);

// Path text helpers (either separator).
std::string ExtractFileName(std::string_view path);  // after the last separator
std::string ExtractFilePath(std::string_view path);  // up to and including the last separator
std::string ExtractFileExt(std::string_view path);   // from the last "." of the name, dot included
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Appends "/" when missing; an empty path (the current folder) stays empty, never the root.
std::string IncludeTrailingSeparator(std::string_view path);
std::string ExcludeTrailingSeparator(std::string_view path);
// "\" turned into "/" (paths read from Windows-made files).
std::string ToNativeSeparators(std::string_view path);
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace files
}  // namespace korvane
