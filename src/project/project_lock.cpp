#include "project/project_lock.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"

namespace korvane {

namespace {

constexpr int kMaxPidDigits = 10;

// Fields are separated by commas and the line ends at a line break: neither may be inside one.
// A field is cut to a length that keeps every line this program writes within what it reads
// back (a user name from the environment can be of any length).
std::string Cleaned(std::string_view field) {
  constexpr size_t kMaxFieldBytes = 200;
  std::string out;
  for (char c : field.substr(0, kMaxFieldBytes)) {
    const auto u = static_cast<unsigned char>(c);
    out += c == ',' || u < 0x20 || u == 0x7f ? '_' : c;
  }
  return out;
}

std::string NewToken() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (uint8_t byte : NewGuid()) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

bool ProcessRuns(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  // EPERM: it runs, under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Read from the kernel's process table: the boot time and the process's start in clock ticks
// after it.
std::optional<std::string> ReadProcFile(const std::string& path) {
  constexpr size_t kMaxProcBytes = 64 * 1024;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxProcBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::optional<int64_t> ProcessStartTime(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return std::nullopt;
  const std::optional<std::string> stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::optional<std::string> system = ReadProcFile("/proc/stat");
  if (!stat || !system) return std::nullopt;
  // The command name, in parentheses, may hold blanks: fields are counted after its ")".
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  std::string field;
  // Field 22 of the line is the start time; the one after ")" is field 3.
  for (int number = 3; number <= 22 && fields >> field; ++number)
    if (number == 22) {
      const size_t at = system->find("\nbtime ");
      const long ticks = ::sysconf(_SC_CLK_TCK);
      if (at == std::string::npos || ticks <= 0 || field.empty() || field.size() > 19 ||
          field.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      const long long boot = std::atoll(system->c_str() + at + 7);
      return boot +
             static_cast<int64_t>(std::stoull(field) / static_cast<unsigned long long>(ticks));
    }
  return std::nullopt;
}

// Seconds since the epoch of the file's last write; nothing when it cannot be told.
std::optional<int64_t> WrittenAt(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

bool LockFileThere(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() !=
             std::filesystem::file_type::not_found &&
         !ec;
}

}  // namespace

std::string LockFileOf(const std::string& projectFile) {
  // Beside the file itself: a project opened through a link or a "./" path meets the same lock.
  std::error_code ec;
  std::string real = std::filesystem::weakly_canonical(projectFile, ec).string();
  if (ec || real.empty()) real = projectFile;
  return files::ExtractFilePath(real) + ".~lock." + files::ExtractFileName(real) + "#";
}

std::string LockLine(const LockOwner& owner) {
  return "," + Cleaned(owner.User) + "," + Cleaned(owner.Host) + "," + std::to_string(owner.Pid) +
         "," + Cleaned(owner.Date) + "," + Cleaned(owner.Token) + ",\n";
}

std::optional<LockOwner> ParseLockLine(std::string_view bytes) {
  if (bytes.size() > kMaxLockFileBytes) return std::nullopt;
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  if (bytes.empty() || bytes.front() != ',') return std::nullopt;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return std::nullopt;
  }
  // ",a,b,c," splits into "", "a", "b", "c", "".
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (true) {
    const size_t comma = bytes.find(',', at);
    fields.push_back(bytes.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  // The leading empty field, user, host, process id, date; the token is ours alone.
  if (fields.size() < 5) return std::nullopt;
  LockOwner owner;
  owner.User = fields[1];
  owner.Host = fields[2];
  const std::string_view pid = fields[3];
  if (owner.Host.empty() || pid.empty() || pid.size() > kMaxPidDigits) return std::nullopt;
  for (char c : pid)
    if (c < '0' || c > '9') return std::nullopt;
  owner.Pid = std::stoll(std::string(pid));
  if (owner.Pid <= 0) return std::nullopt;
  owner.Date = fields[4];
  if (fields.size() > 5) owner.Token = fields[5];
  return owner;
}

LockEnvironment ThisProcess() {
  LockEnvironment environment;
  if (const char* user = std::getenv("USER"); user && *user) {
    environment.User = user;
  } else if (const passwd* entry = ::getpwuid(::getuid())) {
    environment.User = entry->pw_name;
  }
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) environment.Host = host;
  if (environment.Host.empty()) environment.Host = "localhost";
  environment.Pid = ::getpid();
  environment.Alive = ProcessRuns;
  environment.StartTime = ProcessStartTime;
  return environment;
}

ProjectLock::ProjectLock(LockEnvironment environment) : environment_(std::move(environment)) {
  owner_.User = environment_.User;
  owner_.Host = environment_.Host;
  owner_.Pid = environment_.Pid;
  owner_.Token = NewToken();
}

ProjectLock::~ProjectLock() {
  Release();
}

LockFinding ProjectLock::Inspect(const std::string& projectFile) const {
  LockFinding finding;
  const std::string path = LockFileOf(projectFile);
  if (!LockFileThere(path)) return finding;
  std::optional<LockOwner> owner;
  try {
    const std::vector<uint8_t> bytes = files::ReadFileBytes(path, kMaxLockFileBytes);
    owner =
        ParseLockLine(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const FileError&) {
    // Too large, not a regular file, unreadable: not a lock this program can judge.
  }
  if (!owner) {
    finding.State = LockState::Damaged;
    return finding;
  }
  finding.Owner = *owner;
  if (owner->Token == owner_.Token && owner->Pid == owner_.Pid && owner->Host == owner_.Host)
    finding.State = LockState::Own;
  else if (owner->Host != environment_.Host)
    finding.State = LockState::OtherHost;
  else if (environment_.Alive && environment_.Alive(owner->Pid) && !StartedAfter(*owner, path))
    finding.State = LockState::Live;
  else
    finding.State = LockState::Stale;
  return finding;
}

bool ProjectLock::StartedAfter(const LockOwner& owner, const std::string& lockFile) const {
  // A wide margin: the process table's times move with steps of the wall clock (a time server
  // correcting it), and a live holder taken for stale would be replaced without a question.
  constexpr int64_t kMarginSeconds = 120;
  if (!environment_.StartTime) return false;
  const std::optional<int64_t> started = environment_.StartTime(owner.Pid);
  const std::optional<int64_t> written = WrittenAt(lockFile);
  return started && written && *started > *written + kMarginSeconds;
}

bool ProjectLock::Take(const std::string& projectFile) {
  Release();
  owner_.Date = NowText();
  try {
    // A link planted under the lock's name is replaced, never written through.
    files::AtomicWrite(LockFileOf(projectFile), LockLine(owner_), files::Links::Replace);
  } catch (const FileError&) {
    return false;
  }
  held_ = projectFile;
  return true;
}

void ProjectLock::Release() {
  if (held_.empty()) return;
  const std::string project = std::exchange(held_, {});
  if (Inspect(project).State == LockState::Own) files::DeleteFile(LockFileOf(project));
}

std::string DescribeLockOwner(const LockOwner& owner) {
  std::string text = owner.User.empty() ? std::string("someone") : owner.User;
  text += " on " + owner.Host + " (process " + std::to_string(owner.Pid) + ")";
  if (!owner.Date.empty()) text += " since " + owner.Date;
  return text;
}

}  // namespace korvane
