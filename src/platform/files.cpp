#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <set>

#include "platform/commit_journal.h"
#include "util/parallel.h"
#include "util/strings.h"

namespace korvane::files {

namespace {

namespace fs = std::filesystem;

// When a write reaches the disk: before it returns, or when DurableWrites::Sync runs.
enum class Durability { Now, Later };

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

size_t LastSeparator(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

std::string Reason(int error) {
  return std::strerror(error);
}

// Closes a descriptor on every exit path.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Hands the descriptor over to the caller.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now so the caller sees the error close reports (delayed write failures).
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

class Directory {
 public:
  explicit Directory(const std::string& folder)
      : dir_(::opendir(folder.empty() ? "." : folder.c_str())) {}
  ~Directory() {
    if (dir_) ::closedir(dir_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* Get() const { return dir_; }

 private:
  DIR* dir_;
};

bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The entry's type, following symbolic links for files (a link to a file counts as the file)
// but not for folders, so a recursive scan cannot run round a link loop.
enum class EntryKind { kFile, kFolder, kOther };

EntryKind KindOf(const std::string& folder, const dirent* entry) {
  unsigned char type = entry->d_type;
  if (type == DT_REG) return EntryKind::kFile;
  if (type == DT_DIR) return EntryKind::kFolder;
  if (type != DT_UNKNOWN && type != DT_LNK) return EntryKind::kOther;
  std::string full = JoinPath(folder, entry->d_name);
  struct stat st;
  if (::lstat(full.c_str(), &st) != 0) return EntryKind::kOther;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISLNK(st.st_mode) && ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return EntryKind::kFile;
  return EntryKind::kOther;
}

std::string RandomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  uint64_t value = generator();
  std::string out;
  for (int i = 0; i < 12; ++i) {
    out += kDigits[value & 15];
    value >>= 4;
  }
  return out;
}

// Writes all bytes, riding over short writes and interrupted calls; returns 0 or errno.
int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// The file a save must replace: the target of a symbolic link, so the link itself survives.
std::string SaveTarget(const std::string& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path real = fs::weakly_canonical(path, ec);
    if (!ec) return real.string();
  }
  return path;
}

// Creates a fresh temporary file beside target; returns its descriptor and name, or errno.
int CreateTemporary(const std::string& target, std::string& tempName) {
  std::string folder = ExtractFilePath(target);
  std::string name = ExtractFileName(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempName = folder + "." + name + ".tmp-" + RandomSuffix();
    int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

// Temporary file beside target, filled by fill(fd) (returns 0 or errno), flushed and closed;
// returns its name. On failure it goes and FileError is thrown; target is not touched.
template <typename Fill>
std::string StageFile(const std::string& target, const std::string& what, Fill fill,
                      Durability durability = Durability::Now) {
  // Found now, not at the rename, so a set of files fails before any of them is replaced.
  if (DirectoryExists(target)) throw FileError(what + ": " + Reason(EISDIR));
  std::string tempName;
  int fd = CreateTemporary(target, tempName);
  if (fd < 0) throw FileError(what + ": " + Reason(-fd));
  Descriptor file(fd);
  // Keep the permissions of the file being replaced.
  struct stat old;
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd, old.st_mode & 07777);
  int error = fill(fd);
  if (error == 0 && durability == Durability::Now && ::fsync(fd) != 0) error = errno;
  if (file.Close() != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(tempName.c_str());
    throw FileError(what + ": " + Reason(error));
  }
  return tempName;
}

// Renames a staged file over target (the temporary goes on failure) and makes it durable.
void CommitStaged(const std::string& tempName, const std::string& target, const std::string& what,
                  Durability durability = Durability::Now) {
  if (::rename(tempName.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(tempName.c_str());
    throw FileError(what + ": " + Reason(error));
  }
  if (durability == Durability::Later) return;
  // Make the rename itself durable; a failure here does not undo the complete write.
  std::string folder = ExtractFilePath(target);
  int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
}

// Temporary file, filled, flushed, closed and renamed over target. On failure the temporary
// file goes and the old target stays as it was.
template <typename Fill>
void ReplaceFile(const std::string& path, const std::string& what, Links links, Fill fill,
                 Durability durability = Durability::Now) {
  std::string target = links == Links::Follow ? SaveTarget(path) : path;
  CommitStaged(StageFile(target, what, fill, durability), target, what, durability);
}

// Copies everything from the descriptor in to out; 0 or errno.
int CopyAll(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (int error = WriteAll(out, buffer.data(), static_cast<size_t>(n))) return error;
  }
}

}  // namespace

int OpenRegular(const std::string& path, const std::string& what) {
  // Non-blocking, so a FIFO cannot stall the open waiting for a writer; the type is checked
  // on the opened descriptor, so the name cannot be swapped for a device in between.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw FileError(what + ": " + Reason(errno));
  Descriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) throw FileError(what + ": " + Reason(errno));
  if (S_ISDIR(st.st_mode)) throw FileError(what + ": " + Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) throw FileError(what + ": not a regular file");
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw FileError(what + ": " + Reason(errno));
  return file.Release();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t ModificationStamp(const std::string& path) {
  struct stat st;
  // A folder is not a file: -1 as for a missing one, matching FileExists.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  // Nanoseconds since the epoch, mixed with the file's identity and size: the file system's
  // clock ticks coarsely, and a file replaced (or rewritten to another length) within one tick
  // must still read as changed. Only equality of stamps means anything.
  uint64_t stamp = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                   static_cast<uint64_t>(st.st_mtim.tv_nsec);
  stamp ^= static_cast<uint64_t>(st.st_ino) * 0x9E3779B97F4A7C15u;
  stamp ^= static_cast<uint64_t>(st.st_size) * 0xC2B2AE3D27D4EB4Fu;
  stamp &= 0x7FFFFFFFFFFFFFFFu;  // never negative, so never the -1 of a missing file
  return static_cast<int64_t>(stamp);
}

bool DeleteFile(const std::string& path) {
  if (path.empty()) return true;
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT || errno == ENOTDIR;
}

void CopyFileReplace(const std::string& source, const std::string& target, Links links) {
  std::string what = "Cannot copy " + source + " to " + target;
  Descriptor input(OpenRegular(source, what));
  ReplaceFile(target, what, links, [&](int out) { return CopyAll(input.Get(), out); });
}

bool LinkPointsInside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return false;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  const fs::path relative = real.lexically_relative(base);
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

StagedFiles::~StagedFiles() {
  for (const auto& f : staged_) ::unlink(f.Temporary.c_str());
}

void StagedFiles::Write(const std::string& path, const void* data, size_t size, Links links) {
  if (path.empty()) throw FileError("Cannot write an empty file name");
  const std::string what = "Cannot write " + path;
  std::string target = links == Links::Follow ? SaveTarget(path) : path;
  std::string temp = StageFile(target, what, [&](int fd) { return WriteAll(fd, data, size); });
  staged_.push_back({temp, target, what});
}

void StagedFiles::Write(const std::string& path,
                        const std::function<void(const Sink& sink)>& produce, Links links) {
  if (path.empty()) throw FileError("Cannot write an empty file name");
  const std::string what = "Cannot write " + path;
  std::string target = links == Links::Follow ? SaveTarget(path) : path;
  std::exception_ptr failure;
  std::string temp;
  try {
    temp = StageFile(target, what, [&](int fd) {
      int error = 0;
      try {
        produce([&](const uint8_t* data, size_t size) {
          if (error == 0) error = WriteAll(fd, data, size);
        });
      } catch (...) {
        failure = std::current_exception();
        return EIO;
      }
      return error;
    });
  } catch (const FileError&) {
    if (failure) std::rethrow_exception(failure);
    throw;
  }
  staged_.push_back({temp, target, what});
}

std::optional<std::string> StagedFiles::TemporaryOf(const std::string& path) const {
  const std::string target = SaveTarget(path);
  for (const Staged& f : staged_)
    if (f.Target == target || f.Target == path) return f.Temporary;
  return std::nullopt;
}

void StagedFiles::Commit() {
  while (!staged_.empty()) {
    Staged f = staged_.front();
    staged_.erase(staged_.begin());
    CommitStaged(f.Temporary, f.Target, f.What);
  }
}

void StagedFiles::Commit(const std::string& journal) {
  std::vector<PendingRename> renames;
  for (Staged& f : staged_) renames.push_back({f.Temporary, f.Target, {}, f.What});
  staged_.clear();
  CommitJournalled(std::move(renames), journal);
}

void CreateDirectories(const std::string& path) {
  if (path.empty() || DirectoryExists(path)) return;
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec && !DirectoryExists(path))
    throw FileError("Cannot create folder " + path + ": " + ec.message());
}

std::vector<std::string> ScanFolder(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  Directory dir(folder);
  if (!dir.Get()) return names;
  while (const dirent* entry = ::readdir(dir.Get())) {
    if (IsDotName(entry->d_name)) continue;
    std::string_view name(entry->d_name);
    if (!suffix.empty() && !EndsWithText(name, suffix)) continue;
    if (KindOf(folder, entry) == EntryKind::kFile) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> ScanSubfolders(const std::string& folder) {
  std::vector<std::string> names;
  Directory dir(folder);
  if (!dir.Get()) return names;
  while (const dirent* entry = ::readdir(dir.Get())) {
    if (IsDotName(entry->d_name)) continue;
    if (KindOf(folder, entry) == EntryKind::kFolder) names.emplace_back(entry->d_name);
  }
  return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes) {
  std::string what = "Cannot read " + path;
  int fd = OpenRegular(path, what);
  Descriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) throw FileError(what + ": " + Reason(errno));
  auto tooLarge = [&] {
    return FileError(what + ": the file is larger than " + std::to_string(maxBytes) + " bytes");
  };
  if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > maxBytes) throw tooLarge();
  std::vector<uint8_t> bytes;
  bytes.reserve(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  // Read to the end rather than trusting the size: the file may grow while it is read.
  uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(what + ": " + Reason(errno));
    }
    if (n == 0) break;
    if (static_cast<uint64_t>(n) > maxBytes - bytes.size()) throw tooLarge();
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count) {
  const std::string what = "Cannot read " + path;
  Descriptor file(OpenRegular(path, what));
  std::vector<uint8_t> bytes(count);
  size_t have = 0;
  while (have < count) {
    const ssize_t n = ::read(file.Get(), bytes.data() + have, count - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(what + ": " + Reason(errno));
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  bytes.resize(have);
  return bytes;
}

std::string ReadFileText(const std::string& path, uint64_t maxBytes) {
  std::vector<uint8_t> bytes = ReadFileBytes(path, maxBytes);
  return std::string(bytes.begin(), bytes.end());
}

void AtomicWrite(const std::string& path, const void* data, size_t size, Links links) {
  if (path.empty()) throw FileError("Cannot write an empty file name");
  ReplaceFile(path, "Cannot write " + path, links,
              [&](int fd) { return WriteAll(fd, data, size); });
}

void RenameDurably(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw FileError("Cannot rename " + from + " to " + to + ": " + Reason(errno));
  const std::string folder = ExtractFilePath(ExcludeTrailingSeparator(to));
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0 || ::fsync(dir.Get()) != 0)
    throw FileError("Cannot make " + folder + " durable: " + Reason(errno));
}

void DurableWrites::Write(const std::string& path, const std::vector<uint8_t>& bytes, Links links) {
  if (path.empty()) throw FileError("Cannot write an empty file name");
  std::string target = links == Links::Follow ? SaveTarget(path) : path;
  const std::string what = "Cannot write " + path;
  CommitStaged(StageFile(
                   target, what, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); },
                   Durability::Later),
               target, what, Durability::Later);
  std::lock_guard<std::mutex> hold(lock_);
  written_.push_back(std::move(target));
}

void DurableWrites::Sync() {
  std::vector<std::string> written;
  {
    std::lock_guard<std::mutex> hold(lock_);
    written.swap(written_);
  }
  // Flushes issued together share the file system's journal commits: many at once finish in
  // about the time of a few one after another.
  auto flush = [](const std::string& path, int flags) {
    Descriptor fd(::open(path.empty() ? "." : path.c_str(), flags | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0)
      throw FileError("Cannot make " + path + " durable: " + Reason(errno));
  };
  ParallelFor(written.size(), [&](size_t i) { flush(written[i], O_RDONLY | O_NOFOLLOW); });
  std::set<std::string> folders;
  for (const std::string& path : written) folders.insert(ExtractFilePath(path));
  for (const std::string& folder : folders) flush(folder, O_RDONLY | O_DIRECTORY);
}

std::string CreateTemporaryBeside(const std::string& target) {
  std::string name;
  int fd = CreateTemporary(target, name);
  if (fd < 0) throw FileError("Cannot write " + target + ": " + Reason(-fd));
  ::close(fd);
  return name;
}

std::optional<std::string> ResolveInFolder(const std::string& folder, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string exact = JoinPath(folder, name);
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string resolved = ResolvePath(exact);
    if (::lstat(resolved.c_str(), &st) == 0) return resolved;
    return std::nullopt;
  }
  Directory dir(folder);
  if (!dir.Get()) {
    // The folder itself may be spelled in another case.
    std::string real = folder.empty() ? folder : ResolvePath(folder);
    if (real == folder || !DirectoryExists(real)) return std::nullopt;
    return ResolveInFolder(real, name);
  }
  while (const dirent* entry = ::readdir(dir.Get())) {
    if (IsDotName(entry->d_name)) continue;
    if (SameText(entry->d_name, name)) return JoinPath(folder, entry->d_name);
  }
  return std::nullopt;
}

std::string ResolvePath(const std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  std::string current = IsSeparator(path[0]) ? "/" : "";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") {
      current = current.empty() ? part : JoinPath(current, part);
      continue;
    }
    std::optional<std::string> found = ResolveInFolder(current, part);
    if (!found) return path;
    current = *found;
  }
  if (IsSeparator(path.back()) && !current.empty() && current.back() != '/') current += '/';
  return current;
}

std::string ExtractFileName(std::string_view path) {
  size_t at = LastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ExtractFilePath(std::string_view path) {
  size_t at = LastSeparator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string ExtractFileExt(std::string_view path) {
  size_t nameStart = LastSeparator(path);
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < nameStart) return {};
  return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t nameStart = LastSeparator(path);
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  size_t dot = path.rfind('.');
  std::string out(dot == std::string_view::npos || dot < nameStart ? path : path.substr(0, dot));
  out += ext;
  return out;
}

std::string IncludeTrailingSeparator(std::string_view path) {
  std::string out(path);
  // An empty folder stays empty (the current folder), never the root.
  if (!out.empty() && !IsSeparator(out.back())) out += '/';
  return out;
}

std::string ExcludeTrailingSeparator(std::string_view path) {
  std::string out(path);
  if (out.size() > 1 && IsSeparator(out.back())) out.pop_back();
  return out;
}

std::string ToNativeSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  size_t skip = 0;
  while (skip < name.size() && IsSeparator(name[skip])) ++skip;
  return IncludeTrailingSeparator(folder) + std::string(name.substr(skip));
}

}  // namespace korvane::files
