/*
 * Locates the folder of fixture files and resolves one file inside it. The command-line value is
 * kept in a function-local static, so it must be taken from the arguments before any benchmark
 * asks for a path; later lookups only read it.
 */
#include "shared_fixture.h"

#include <cstdlib>
#include <cstring>

namespace korvane::bench {

namespace {

std::optional<std::string>& FixturesArgument() {
  static std::optional<std::string> folder;
  return folder;
}

}  // namespace

void TakeFixturesArgument(int& argc, char** argv) {
  // Kept arguments are packed down in place, which is safe to do because kept never passes i:
  // {prog, --fixtures, d, --x} becomes {prog, --x} with argc 2. A last --fixtures without a value
  // stays in the list.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--fixtures") == 0 && i + 1 < argc) {
      FixturesArgument() = argv[++i];
    } else if (std::strncmp(arg, "--fixtures=", 11) == 0) {
      FixturesArgument() = arg + 11;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
}

FixtureFolder FixturesFolder() {
  if (FixturesArgument()) return {*FixturesArgument(), "--fixtures"};
  if (const char* env = std::getenv("KORVANE_FIXTURES"); env && *env)
    return {env, "$KORVANE_FIXTURES"};
  return {KORVANE_SHARED_FIXTURES, "the folder beside the source"};
}

std::optional<std::string> SharedFixtureOrSkip(benchmark::State& state, std::string_view relative) {
  const FixtureFolder folder = FixturesFolder();
  const std::filesystem::path path = std::filesystem::path(folder.Path) / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    const std::string message =
        "fixture " + std::string(relative) + " not found in " + folder.Path + " (" + folder.From +
        "); give the fixtures folder with --fixtures DIR or $KORVANE_FIXTURES";
    state.SkipWithError(message.c_str());
    return std::nullopt;
  }
  return path.string();
}

}  // namespace korvane::bench
