// Opening a large script package and reading every export interpreted (class default
// properties included), and decoding every property value; throughput in bytes of package.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shared_fixture.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace {

using namespace korvane;

// Returns before the timed loop when the fixture gives no path. Both variants walk the same
// exports through the bench helper of the same name; decodeValues adds the property loop, so the
// difference between their times is the cost of decoding.
void ReadEveryExport(benchmark::State& state, const char* name, bool decodeValues) {
  const std::optional<std::string> path = bench::SharedFixtureOrSkip(state, name);
  if (!path) return;
  RegisterReaderClasses();
  auto fileSize = static_cast<int64_t>(std::filesystem::file_size(*path));
  // Summed over all iterations: 2 failures a pass over 10 iterations are reported as 20, and 0
  // means that no pass had one.
  int64_t failures = 0;
  for (auto _ : state) {
    failures += bench::ReadEveryExport(*path, [&](TUTObject& object) {
      if (!decodeValues) return;
      TUTPropertyList& list = object.GetProperties();
      // DoNotOptimize uses each value, which stops the compiler from dropping a decode whose
      // result is otherwise ignored.
      for (int32_t j = 0; j < list.Count(); ++j)
        benchmark::DoNotOptimize(list.GetItem(j)->GetValue());
    });
  }
  state.SetBytesProcessed(state.iterations() * fileSize);
  state.counters["failures"] = static_cast<double>(failures);
}

void BM_EngineEveryExport(benchmark::State& state) {
  ReadEveryExport(state, "ut99/Engine.u", false);
}
void BM_EngineEveryExportAndValue(benchmark::State& state) {
  ReadEveryExport(state, "ut99/Engine.u", true);
}
// Constructs and destroys the package in every iteration without requesting an export. The
// throughput still divides the whole file size by the time, so compare it with the other two
// benchmarks by time.
void BM_OpenEngineTables(benchmark::State& state) {
  const std::optional<std::string> path = bench::SharedFixtureOrSkip(state, "ut99/Engine.u");
  if (!path) return;
  for (auto _ : state) {
    TUTPackage package(*path);
    benchmark::DoNotOptimize(package.ExportCount());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(*path)));
}

BENCHMARK(BM_OpenEngineTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineEveryExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineEveryExportAndValue)->Unit(benchmark::kMillisecond);

}  // namespace
