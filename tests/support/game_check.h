// The game's own engine as the judge of files the program writes: ../shared/tools/game-check.sh
// run on them, its findings captured. Tests skip with a clear message where it is absent.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace korvane::test {

// The script beside the shared fixtures, or empty when it (or its engine) is absent.
inline std::filesystem::path GameCheckScript() {
  const std::filesystem::path fixtures = SharedFixtures();
  if (fixtures.empty()) return {};
  const std::filesystem::path shared = fixtures.parent_path();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(shared / "tools" / "game-check.sh", ec) ||
      !std::filesystem::is_regular_file(shared / "engine" / "ut469" / "System64" / "ucc-bin", ec))
    return {};
  return shared / "tools" / "game-check.sh";
}

struct GameCheckResult {
  int Code = -1;
  std::string Out;  // one finding a line, "ok ..." or "FAIL ..."

  // The finding lines (not the engine's indented log lines under them) starting with start.
  std::vector<std::string> Lines(const std::string& start) const {
    std::vector<std::string> out;
    std::istringstream in(Out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(start, 0) == 0) out.push_back(line);
    return out;
  }
};

// args: options and files as the script takes them (--resave, --int FILE, --skins PREFIX, ...).
inline GameCheckResult RunGameCheck(const std::vector<std::string>& args) {
  TempDir capture;
  std::string command = ShellQuote(GameCheckScript().string());
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(capture.File("out")) + " 2>&1 </dev/null";
  const int status = std::system(command.c_str());
  GameCheckResult r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFileText(capture.File("out"));
  return r;
}

}  // namespace korvane::test

// Skips the current test with a message when the game's engine is not there to judge.
#define KORVANE_REQUIRE_GAME_CHECK()                                                            \
  do {                                                                                          \
    if (::korvane::test::GameCheckScript().empty())                                             \
      GTEST_SKIP() << "the game's engine (../shared/tools/game-check.sh and ../shared/engine) " \
                      "is not present";                                                         \
  } while (0)
