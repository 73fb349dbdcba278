// The lock file kept beside an open project, so a second window (or a second user on a shared
// folder) is told before two programs save over each other. It has the name desktop programs
// use for the purpose, ".~lock.<file name>#", and holds one line of comma-separated fields:
//   ,<user>,<host>,<process id>,<date>,<token>,
// The token tells two windows of one process apart. The file is outside input: it is read
// with a small cap, and its fields are only shown and compared, never used as paths.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A lock file larger than this is not one of ours.
inline constexpr size_t kMaxLockFileBytes = 1024;

struct LockOwner {
  std::string User, Host;
  int64_t Pid = 0;
  std::string Date;
  std::string Token;
  friend bool operator==(const LockOwner&, const LockOwner&) = default;
};

// The lock file's path for a project file: beside the file a link leads to, ".~lock.<name>#".
std::string LockFileOf(const std::string& projectFile);
// The line written; fields are cleaned of commas and line breaks.
std::string LockLine(const LockOwner& owner);
// Nothing when the bytes are not a lock line (too long, control bytes, missing fields, a
// process id that is not a positive number).
std::optional<LockOwner> ParseLockLine(std::string_view bytes);

// Who is asking: this host and process, and how to tell whether a process still runs.
struct LockEnvironment {
  std::string User, Host;
  int64_t Pid = 0;
  std::function<bool(int64_t pid)> Alive;
  // When a running process started (seconds since the epoch); nothing when it cannot be told.
  // A process that started after the lock was written did not write it: its id was reused
  // after the holder ended (a crash, a restart of the machine), and the lock is stale.
  std::function<std::optional<int64_t>(int64_t pid)> StartTime = {};
};
LockEnvironment ThisProcess();

enum class LockState {
  Free,       // no lock file
  Own,        // the lock this ProjectLock holds
  Live,       // held by a running process on this host
  OtherHost,  // held on another host: whether it runs cannot be told, so taken as running
  Stale,      // held by a process of this host that is gone: replaced silently
  Damaged,    // a file by that name that cannot be read as a lock
};

struct LockFinding {
  LockState State = LockState::Free;
  LockOwner Owner;  // when State is Own, Live, OtherHost or Stale
};

// The lock one window holds; the destructor gives it up.
class ProjectLock {
 public:
  explicit ProjectLock(LockEnvironment environment = ThisProcess());
  ~ProjectLock();
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;

  LockFinding Inspect(const std::string& projectFile) const;
  // Gives up the lock held (if any) and writes this one's for projectFile, replacing a lock
  // file found there. False when it cannot be written (a read-only folder): no lock is held
  // then, and nothing else changes.
  bool Take(const std::string& projectFile);
  // Removes the lock file when it is still this one's (another window that opened anyway may
  // have put its own there).
  void Release();
  // The project file whose lock is held; empty when none.
  const std::string& Held() const { return held_; }
  const LockOwner& Owner() const { return owner_; }

 private:
  // The holder's process id now belongs to a process started after the lock was written.
  bool StartedAfter(const LockOwner& owner, const std::string& lockFile) const;

  LockEnvironment environment_;
  LockOwner owner_;
  std::string held_;
};

// The holder as the question names them: "user on host (process 123) since <date>".
std::string DescribeLockOwner(const LockOwner& owner);

}  // namespace korvane
