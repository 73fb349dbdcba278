#include "platform/commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "platform/files.h"
#include "util/strings.h"

namespace korvane::files {

std::function<void(size_t renamed)> AfterJournalledRename;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "Korvane pending renames 1";
// A compile commits at most three files; the bound keeps a planted journal cheap to read.
constexpr size_t kMaxEntries = 16;
constexpr uint64_t kMaxJournalBytes = 64 * 1024;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether name is "." + the target's own name + kind + a non-empty suffix of [0-9a-f], in the
// target's folder: the program's own temporary or backup of that target.
bool IsOwnSibling(const std::string& path, const std::string& target, std::string_view kind) {
  const fs::path p(path), t(target);
  if (p.parent_path() != t.parent_path()) return false;
  const std::string name = p.filename().string(),
                    start = "." + t.filename().string() + std::string(kind);
  if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0) return false;
  for (size_t i = start.size(); i < name.size(); ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  return true;
}

std::string Suffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  uint64_t value = generator();
  std::string out;
  for (int i = 0; i < 12; ++i, value >>= 4) out += kDigits[value & 15];
  return out;
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The old target linked aside under a fresh name; empty when there is no old file (or the
// file system cannot link, when a failed set cannot be put back but still is never mixed
// after a kill: the journal completes it).
std::string LinkBackup(const std::string& target) {
  if (!IsRegularFile(target)) return {};
  const fs::path t(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string backup =
        (t.parent_path() / ("." + t.filename().string() + ".old-" + Suffix())).string();
    if (::link(target.c_str(), backup.c_str()) == 0) return backup;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

std::string JournalText(const std::vector<PendingRename>& renames) {
  std::string text(kHeader);
  text += '\n';
  for (const PendingRename& r : renames)
    text += r.Temporary + '\t' + r.Target + '\t' + r.Backup + '\n';
  return text;
}

std::optional<std::vector<PendingRename>> ParseJournal(std::string_view text) {
  if (text.size() > kMaxJournalBytes) return std::nullopt;
  size_t end = text.find('\n');
  if (end == std::string_view::npos || text.substr(0, end) != kHeader) return std::nullopt;
  std::vector<PendingRename> out;
  for (size_t at = end + 1; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;  // cut short: not written whole
    const std::string_view line = text.substr(at, end - at);
    const size_t tab1 = line.find('\t'),
                 tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos)
      return std::nullopt;
    PendingRename r;
    r.Temporary = std::string(line.substr(0, tab1));
    r.Target = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
    r.Backup = std::string(line.substr(tab2 + 1));
    if (r.Target.empty() || r.Target.find('\0') != std::string::npos ||
        !IsOwnSibling(r.Temporary, r.Target, ".tmp-") ||
        (!r.Backup.empty() && !IsOwnSibling(r.Backup, r.Target, ".old-")))
      return std::nullopt;
    if (out.size() == kMaxEntries) return std::nullopt;
    out.push_back(std::move(r));
  }
  return out;
}

void CommitJournalled(std::vector<PendingRename> renames, const std::string& journal) {
  for (PendingRename& r : renames) {
    r.Temporary = fs::absolute(r.Temporary).string();
    r.Target = fs::absolute(r.Target).string();
    r.Backup = LinkBackup(r.Target);
  }
  auto removeBackups = [&] {
    for (const PendingRename& r : renames)
      if (!r.Backup.empty()) ::unlink(r.Backup.c_str());
  };
  try {
    AtomicWrite(journal, JournalText(renames), Links::Replace);
  } catch (...) {
    removeBackups();
    for (const PendingRename& r : renames) ::unlink(r.Temporary.c_str());
    throw;
  }
  for (size_t k = 0; k < renames.size(); ++k) {
    std::string failure;
    size_t renamed = k;
    if (::rename(renames[k].Temporary.c_str(), renames[k].Target.c_str()) != 0) {
      failure = renames[k].What + ": " + std::strerror(errno);
    } else {
      renamed = k + 1;
      try {
        if (AfterJournalledRename) AfterJournalledRename(renamed);
      } catch (const std::exception& e) {
        failure = renames[k].What + ": " + e.what();
      }
    }
    if (failure.empty()) continue;
    // Put back what was renamed, newest first, and drop what was not: the old set whole.
    for (size_t j = renamed; j-- > 0;) {
      const PendingRename& r = renames[j];
      if (!r.Backup.empty())
        (void)::rename(r.Backup.c_str(), r.Target.c_str());
      else
        ::unlink(r.Target.c_str());
    }
    for (size_t j = renamed; j < renames.size(); ++j) ::unlink(renames[j].Temporary.c_str());
    removeBackups();
    for (const PendingRename& r : renames) SyncFolderOf(r.Target);
    DeleteFile(journal);
    throw FileError(failure);
  }
  std::set<std::string> synced;
  for (const PendingRename& r : renames)
    if (synced.insert(fs::path(r.Target).parent_path().string()).second) SyncFolderOf(r.Target);
  DeleteFile(journal);
  removeBackups();
}

bool FinishJournalledCommit(const std::string& journal) {
  if (!IsRegularFile(journal)) return false;
  std::optional<std::vector<PendingRename>> renames;
  try {
    const std::string text = ReadFileText(journal, kMaxJournalBytes);
    renames = ParseJournal(text);
  } catch (const FileError&) {
  }
  if (renames) {
    // The journal is written only once every temporary is complete: what is still pending goes
    // into place, so the set is the new one whole.
    for (const PendingRename& r : *renames)
      if (IsRegularFile(r.Temporary)) (void)::rename(r.Temporary.c_str(), r.Target.c_str());
    for (const PendingRename& r : *renames) SyncFolderOf(r.Target);
    for (const PendingRename& r : *renames)
      if (!r.Backup.empty() && IsRegularFile(r.Backup)) ::unlink(r.Backup.c_str());
  }
  DeleteFile(journal);
  SyncFolderOf(journal);
  return true;
}

void RemoveStaleTemporaries(const std::string& target) {
  const fs::path t = fs::absolute(target);
  std::error_code ec;
  for (fs::directory_iterator it(t.parent_path(), ec), done; !ec && it != done; it.increment(ec)) {
    const std::string path = it->path().string();
    if ((IsOwnSibling(path, t.string(), ".tmp-") || IsOwnSibling(path, t.string(), ".old-")) &&
        IsRegularFile(path))
      ::unlink(path.c_str());
  }
}

}  // namespace korvane::files
