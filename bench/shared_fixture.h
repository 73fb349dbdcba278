// The shared game files the benchmarks read (KORVANE_SHARED_FIXTURES); a benchmark whose file
// is absent is skipped with a message rather than measuring nothing.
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

// The path of the fixture `relative` (e.g. "ut99/Engine.u"), or nothing after skipping the
// benchmark when it is absent.
inline std::optional<std::string> SharedFixtureOrSkip(benchmark::State& state,
                                                      std::string_view relative) {
  const std::filesystem::path path = std::filesystem::path(KORVANE_SHARED_FIXTURES) / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    state.SkipWithError(("shared fixture not found: " + path.string()).c_str());
    return std::nullopt;
  }
  return path.string();
}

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
