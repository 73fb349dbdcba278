/*
 * Lists, extracts, adds and packs ZIP entries through the libzip functions that Zip() supplies,
 * turning failures of the library and of file access into ZipError. Reads open the archive itself
 * read-only. Writes never touch it in place: they build a temporary file beside the target, close
 * it so that libzip writes it out, then flush and rename it over the target, so a failure before
 * the rename leaves the old archive as it was. Entries are looked up by bare name, ignoring
 * folders and case.
 */
#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/files.h"
#include "platform/zip_library.h"
#include "util/strings.h"

namespace korvane::zip {

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int code) {
  zip_error_t error;
  Zip().error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied before error_fini releases it.
  std::string text = Zip().error_strerror(&error);
  Zip().error_fini(&error);
  return text;
}

std::string ErrorText(zip_t* archive) {
  return Zip().error_strerror(Zip().get_error(archive));
}

// An open archive, discarded (never written) unless Close() is called.
class Archive {
 public:
  // name is the archive as the user knows it (path may be a temporary copy).
  Archive(const std::string& path, int flags, const std::string& name) : path_(name) {
    int code = 0;
    if (flags & ZIP_RDONLY) {
      // Through a descriptor checked to be a regular file: a FIFO or device would hang the
      // open or never end.
      int fd = -1;
      // The constructor's callers expect ZipError alone, so the FileError is translated here.
      try {
        fd = files::OpenRegular(path, "Cannot open " + name);
      } catch (const FileError& e) {
        throw ZipError(e.what());
      }
      zip_ = Zip().fdopen(fd, flags & ZIP_CHECKCONS, &code);
      // libzip takes over the descriptor only when fdopen succeeds; after a failure it is still
      // ours to close.
      if (!zip_) ::close(fd);
    } else {
      zip_ = Zip().open(path.c_str(), flags, &code);
    }
    if (zip_) return;
    const std::string& shown = name;
    if (code == ZIP_ER_NOZIP) throw ZipError(shown + " is not a ZIP archive");
    if (code == ZIP_ER_INCONS)
      throw ZipError(shown + " is not a valid ZIP archive (" + ErrorText(code) + ")");
    throw ZipError("Cannot open " + shown + ": " + ErrorText(code));
  }
  ~Archive() {
    // Discarding drops pending changes, so an exception between opening and Close() writes nothing
    // to the path.
    if (zip_) Zip().discard(zip_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  zip_t* Get() const { return zip_; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw ZipError(what + ": " + ErrorText(zip_));
  }
  void Close() {
    // A failed close leaves the archive open. zip_ is therefore cleared only after success: Fail
    // can still read the error from it, and the destructor then discards it.
    if (Zip().close(zip_) != 0) Fail("Cannot write " + path_);
    zip_ = nullptr;
  }

 private:
  std::string path_;
  zip_t* zip_ = nullptr;
};

// Index of the first entry whose bare name equals bareName ignoring case, or -1.
zip_int64_t FindEntry(zip_t* archive, std::string_view bareName) {
  std::string wanted = files::ExtractFileName(bareName);
  if (wanted.empty()) return -1;  // folder entries have no bare name
  zip_int64_t count = Zip().get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // ZIP_FL_ENC_RAW gives the name's stored bytes without conversion. With several matches, such
    // as "a/Skin.utx" and "b/skin.utx", the lower index wins.
    const char* name = Zip().get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name && SameText(files::ExtractFileName(name), wanted)) return i;
  }
  return -1;
}

std::string TemporaryBeside(const std::string& target) {
  try {
    return files::CreateTemporaryBeside(target);
  } catch (const FileError& e) {
    throw ZipError(e.what());
  }
}

// The file a rewrite replaces: the target of a symbolic link, so the link survives.
std::string RewriteTarget(const std::string& archive) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(archive, ec))) {
    // When the link cannot be resolved, the path is returned as given, and the rename then
    // replaces the link itself.
    fs::path real = fs::weakly_canonical(archive, ec);
    if (!ec) return real.string();
  }
  return archive;
}

// Flushes the finished temporary archive, gives it the old archive's permissions and renames
// it over the target.
void Commit(const std::string& temp, const std::string& target) {
  // The contents must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // errno is saved first because close may change it.
    int error = errno;
    if (fd >= 0) ::close(fd);
    throw ZipError("Cannot write " + target + ": " + std::strerror(error));
  }
  ::close(fd);
  struct stat old;
  // Only the permission bits are copied, so mode 0100644 gives 0644. With no old archive the
  // temporary file keeps its own mode, and a failed chmod does not stop the commit.
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::chmod(temp.c_str(), old.st_mode & 07777);
  // Both names are in one folder, so the rename is a single step and readers see either the old
  // archive or the new one.
  if (::rename(temp.c_str(), target.c_str()) != 0)
    throw ZipError("Cannot write " + target + ": " + std::strerror(errno));
}

// Removes the temporary archive on every exit path that did not commit it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return path_; }
  // Call this once the rename has succeeded: the temporary name is then no longer ours to remove.
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

void SetBestCompression(const Archive& archive, zip_int64_t index, const std::string& name) {
  if (Zip().set_file_compression(archive.Get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 9) != 0)
    archive.Fail("Cannot compress " + name);
}

}  // namespace

std::vector<std::string> ListEntries(const std::string& archive) {
  Archive zip(archive, ZIP_RDONLY, archive);
  std::vector<std::string> names;
  zip_int64_t count = Zip().get_num_entries(zip.Get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = Zip().get_name(zip.Get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // An unreadable name still takes a place as empty text, so positions in the list stay the
    // indexes ExtractEntryAt expects.
    names.emplace_back(name ? name : "");
  }
  return names;
}

namespace {

std::vector<uint8_t> ReadEntry(const Archive& zip, zip_int64_t index, const std::string& what,
                               uint64_t maxBytes) {
  zip_stat_t st;
  Zip().stat_init(&st);
  if (Zip().stat_index(zip.Get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) zip.Fail(what);
  if (!(st.valid & ZIP_STAT_SIZE)) throw ZipError(what + ": the entry's size is unknown");
  // The stated size is checked before a buffer of that size is allocated.
  if (st.size > maxBytes)
    throw ZipError(what + ": the entry is larger than " + std::to_string(maxBytes) + " bytes");

  zip_file_t* file = Zip().fopen_index(zip.Get(), static_cast<zip_uint64_t>(index), 0);
  if (!file) zip.Fail(what);
  std::vector<uint8_t> bytes(static_cast<size_t>(st.size));
  uint64_t done = 0;
  std::string failure;
  // Read one byte more than stated, so an entry that holds more than its header says is
  // caught rather than silently cut.
  uint8_t extra;
  for (;;) {
    // For a stated size of 5, reads fill the buffer until done is 5, then one byte is asked for
    // into extra: 0 means the entry ended as stated, 1 means it holds more. An empty entry goes
    // straight to that last read.
    uint8_t* into = done < bytes.size() ? bytes.data() + done : &extra;
    zip_uint64_t want = done < bytes.size() ? bytes.size() - done : 1;
    zip_int64_t n = Zip().fread(file, into, want);
    if (n < 0) {
      // The message is copied now because the error belongs to file, which is closed before the
      // throw.
      failure = Zip().error_strerror(Zip().file_get_error(file));
      break;
    }
    if (n == 0) break;
    if (done >= bytes.size()) {
      failure = "the entry holds more data than its stated size";
      break;
    }
    done += static_cast<uint64_t>(n);
  }
  Zip().fclose(file);
  if (!failure.empty()) throw ZipError(what + ": " + failure);
  if (done != bytes.size()) throw ZipError(what + ": the entry is shorter than its stated size");
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ExtractEntry(const std::string& archive,
                                                 const std::string& bareName, uint64_t maxBytes) {
  Archive zip(archive, ZIP_RDONLY, archive);
  zip_int64_t index = FindEntry(zip.Get(), bareName);
  // Only an absent entry gives nullopt; an entry that is found but cannot be read throws.
  if (index < 0) return std::nullopt;
  return ReadEntry(zip, index, "Cannot extract " + bareName + " from " + archive, maxBytes);
}

std::vector<uint8_t> ExtractEntryAt(const std::string& archive, size_t index, uint64_t maxBytes) {
  Archive zip(archive, ZIP_RDONLY, archive);
  const zip_int64_t count = Zip().get_num_entries(zip.Get(), 0);
  // The negative count is ruled out before the cast, which would turn it into a huge limit. The
  // message counts from one, so index 0 is shown as entry 1.
  if (count < 0 || index >= static_cast<uint64_t>(count))
    throw ZipError("Cannot extract entry " + std::to_string(index + 1) + " from " + archive +
                   ": it has " + std::to_string(count < 0 ? 0 : count) + " entries");
  const char* name = Zip().get_name(zip.Get(), index, ZIP_FL_ENC_RAW);
  return ReadEntry(zip, static_cast<zip_int64_t>(index),
                   "Cannot extract " + std::string(name ? name : "?") + " from " + archive,
                   maxBytes);
}

void PutEntry(const std::string& archive, const std::string& entryName,
              const std::vector<uint8_t>& data) {
  PutEntries(archive, {{entryName, data}});
}

void PutEntries(const std::string& archive, const std::vector<NamedBytes>& entries) {
  // Names are checked before the temporary file is made. An empty one could not be found again by
  // FindEntry.
  for (const NamedBytes& entry : entries)
    if (files::ExtractFileName(entry.Name).empty())
      throw ZipError("Cannot add an entry without a name to " + archive);
  std::string target = RewriteTarget(archive);
  TemporaryFile temp(TemporaryBeside(target));
  bool exists = files::FileExists(target);
  if (exists) {
    try {
      // The old archive is copied so that entries not named in the list are carried over.
      files::CopyFileReplace(target, temp.Path(), files::Links::Replace);
    } catch (const FileError& e) {
      throw ZipError(e.what());
    }
  }
  {
    // The temporary file already exists, so a new archive needs ZIP_TRUNCATE to ignore its
    // contents.
    Archive zip(temp.Path(), exists ? 0 : ZIP_CREATE | ZIP_TRUNCATE, archive);
    for (const NamedBytes& entry : entries) {
      const std::string name = files::ExtractFileName(entry.Name);
      // libzip does not copy the buffer and reads it during Close(), so entries must stay
      // unchanged until then.
      zip_source_t* source =
          Zip().source_buffer(zip.Get(), entry.Data.data(), entry.Data.size(), 0);
      if (!source) zip.Fail("Cannot add " + name + " to " + archive);
      // The search includes entries added earlier in this loop, so of two equal names in the list
      // the later data wins.
      zip_int64_t index = FindEntry(zip.Get(), name);
      if (index >= 0) {
        // A replaced entry keeps its stored folder and spelling. On success the archive owns the
        // source; on failure it must be freed here.
        if (Zip().file_replace(zip.Get(), static_cast<zip_uint64_t>(index), source, 0) != 0) {
          Zip().source_free(source);
          zip.Fail("Cannot replace " + name + " in " + archive);
        }
      } else {
        index = Zip().file_add(zip.Get(), name.c_str(), source, 0);
        if (index < 0) {
          Zip().source_free(source);
          zip.Fail("Cannot add " + name + " to " + archive);
        }
      }
      SetBestCompression(zip, index, name);
    }
    zip.Close();
  }
  Commit(temp.Path(), target);
  temp.Release();
}

void PackFiles(const std::string& archive, const std::vector<std::string>& sources,
               bool deleteSources) {
  // Check everything first, so a bad list changes nothing on disk.
  std::vector<std::string> names;
  for (const std::string& path : sources) {
    if (!files::FileExists(path))
      throw ZipError("Cannot pack " + path + " into " + archive + ": no such file");
    std::string name = files::ExtractFileName(path);
    // Names are compared ignoring case because FindEntry does so too: the second of two such
    // entries could never be extracted by name.
    for (const std::string& other : names)
      if (SameText(other, name))
        throw ZipError("Cannot pack " + archive + ": two files are named " + name);
    names.push_back(name);
  }

  std::string target = RewriteTarget(archive);
  TemporaryFile temp(TemporaryBeside(target));
  if (sources.empty()) {
    // libzip writes no file for an archive without entries; an empty archive is just its end
    // record.
    static const uint8_t kEmpty[22] = {0x50, 0x4B, 0x05, 0x06};
    try {
      files::AtomicWrite(temp.Path(), kEmpty, sizeof kEmpty, files::Links::Replace);
    } catch (const FileError& e) {
      throw ZipError(e.what());
    }
  } else {
    Archive zip(temp.Path(), ZIP_CREATE | ZIP_TRUNCATE, archive);
    for (size_t i = 0; i < sources.size(); ++i) {
      // The file's contents are read during Close(), so each source must stay in place until then.
      zip_source_t* source = Zip().source_file(zip.Get(), sources[i].c_str(), 0, 0);
      if (!source) zip.Fail("Cannot pack " + sources[i]);
      zip_int64_t index = Zip().file_add(zip.Get(), names[i].c_str(), source, 0);
      if (index < 0) {
        Zip().source_free(source);
        zip.Fail("Cannot pack " + sources[i]);
      }
      SetBestCompression(zip, index, names[i]);
    }
    zip.Close();
  }
  Commit(temp.Path(), target);
  temp.Release();

  // Sources are deleted only after the commit, so a failed pack loses none of them.
  if (!deleteSources) return;
  std::error_code ec;
  for (const std::string& path : sources) {
    // Never the archive just written, whatever name the list gives it.
    if (fs::equivalent(path, target, ec)) continue;
    files::DeleteFile(path);
  }
}

}  // namespace korvane::zip
