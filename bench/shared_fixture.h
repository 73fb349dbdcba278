// The shared game files the benchmarks read, found at run time; a benchmark whose file is
// absent is skipped with a message rather than measuring nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace korvane::bench {

// Where the fixtures are looked for, in this order: `--fixtures DIR` (or `--fixtures=DIR`) on
// the command line, $KORVANE_FIXTURES, then ../shared/fixtures beside the source tree.
struct FixtureFolder {
  std::string Path;
  std::string From;  // which of the three gave it, for the message when a file is absent
};
FixtureFolder FixturesFolder();

// Removes `--fixtures DIR` from the arguments (main calls it before Google Benchmark sees them).
void TakeFixturesArgument(int& argc, char** argv);

// The path of the fixture `relative` (e.g. "ut99/Engine.u"), or nothing after skipping the
// benchmark with a message saying where it looked and how to point it elsewhere.
std::optional<std::string> SharedFixtureOrSkip(benchmark::State& state, std::string_view relative);

// Opens the package and reads every export interpreted, handing each read object to use()
// before it is released; returns how many exports failed to read. RegisterReaderClasses must
// have run.
template <typename Use>
int64_t ReadEveryExport(const std::string& path, Use&& use) {
  int64_t failures = 0;
  TUTPackage package(path);
  package.OpenStream();
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTObject* object = package.GetExport(i)->GetInstance();
    try {
      object->ReadObject(true);
      use(*object);
    } catch (const std::exception&) {
      ++failures;
    }
    object->ReleaseObject();
  }
  package.CloseStream();
  return failures;
}

}  // namespace korvane::bench
