/*
 * Has a separate renderer program draw a list of jobs and passes each result to a callback on the
 * calling thread. RunRenderJobs writes the lines to a temporary file, starts the program with its
 * output on a pipe, and hands each complete line of that output to TakeLine. The told flags they
 * share keep a job from being reported twice, and after the program ends they show which jobs
 * still need a failure message. The call blocks until the program has ended.
 */
#include "skinlibrary/render_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/files.h"

extern char** environ;

namespace korvane {

namespace {

// An empty word needs quotes too, or it would vanish between the spaces.
bool NeedsQuotes(const std::string& w) {
  return w.empty() || w.find_first_of(" \t\"\\#") != std::string::npos;
}

// The renderer's lines: "ok<TAB>N<TAB>PATH" or "error<TAB>N<TAB>MESSAGE", N counting from 1.
void TakeLine(const std::string& line, size_t count, std::vector<bool>& told,
              const std::function<void(size_t, const std::string&, const std::string&)>& tell) {
  const size_t a = line.find('\t');
  const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
  // Covers a missing first tab as well, since b then takes over npos.
  if (b == std::string::npos) return;
  const std::string kind = line.substr(0, a);
  size_t number = 0;
  for (size_t i = a + 1; i < b; ++i) {
    // Testing number before it grows keeps a long run of digits from overflowing: with 12 jobs,
    // "1250" is dropped at its last digit, when number is already 125.
    if (line[i] < '0' || line[i] > '9' || number > count) return;
    number = number * 10 + static_cast<size_t>(line[i] - '0');
  }
  // Zero also stands for an empty number field. For a repeated number the first result stands.
  if (number == 0 || number > count || told[number - 1]) return;
  told[number - 1] = true;
  // Any kind other than "ok" counts as an error.
  if (kind == "ok")
    tell(number - 1, line.substr(b + 1), {});
  else
    tell(number - 1, {}, line.substr(b + 1));
}

}  // namespace

// Joins words with spaces, quoting where needed: the words draw and my "x" become draw "my \"x\"".
// Line breaks are not escaped, and RunRenderJobs ends each job with one, so words must not contain
// any.
std::string JobLine(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    if (!NeedsQuotes(w)) {
      out += w;
      continue;
    }
    out += '"';
    for (char c : w) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

void RunRenderJobs(const std::string& program, const std::string& home,
                   const std::string& workFolder, const std::vector<std::string>& lines,
                   const std::function<void(size_t, const std::string&, const std::string&)>& tell,
                   const std::atomic<bool>* stop) {
  if (lines.empty()) return;
  std::string list;
  for (const std::string& l : lines) list += l + "\n";
  // A name of its own: a gallery and the library window may draw at the same time.
  const std::string listFile =
      files::CreateTemporaryBeside(files::JoinPath(workFolder, "render-jobs.txt"));
  files::AtomicWrite(listFile, list, files::Links::Replace);

  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the started program; the copy that
  // adddup2 makes as its standard output stays open.
  if (::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot start the renderer: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = {program, "render", "--jobs", listFile, "--home", home};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change or go away before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // Our copy of the write end is closed next, because the read loop sees the end of the output
  // only once no write end is open.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start the renderer " + program + ": " +
                             std::strerror(spawned));
  }

  std::vector<bool> told(lines.size(), false);
  std::string pending;
  char buffer[4096];
  bool stopped = false;
  for (;;) {
    if (stop && stop->load()) {
      ::kill(pid, SIGTERM);
      stopped = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // The wait of 100 ms at most lets the loop look at the stop flag even while the renderer is
    // silent.
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t newline;
    // A read may end in the middle of a line; the rest waits in pending for the next one.
    while ((newline = pending.find('\n')) != std::string::npos) {
      TakeLine(pending.substr(0, newline), lines.size(), told, tell);
      pending.erase(0, newline + 1);
    }
    // A renderer writing endless text without line breaks is not one.
    if (pending.size() > (size_t{1} << 20)) pending.clear();
  }
  ::close(out[0]);
  // The read end is already closed, so a renderer still writing cannot hang on a full pipe while
  // we wait for it. The wait also collects the ended process.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::unlink(listFile.c_str());
  // After a stop, jobs without a result get no call at all.
  if (stopped) return;
  const std::string failure = WIFEXITED(status)
                                  ? "the renderer ended before drawing it (exit status " +
                                        std::to_string(WEXITSTATUS(status)) + ")"
                                  : "the renderer stopped before drawing it";
  // Also applies after exit status 0: a job the renderer never mentioned counts as failed.
  for (size_t i = 0; i < told.size(); ++i)
    if (!told[i]) tell(i, {}, failure);
}

}  // namespace korvane
