// Opening a large script package and reading every class's default properties: the model
// compiler's path to player classes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shared_fixture.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

// Times two readings of one script package and reports bytes per second from the file's size. Both
// benchmarks register the reader classes before the timed loop, and open and close the package
// inside it, so opening is part of each pass. The first picks out the class exports and counts
// their properties; the second hands the whole file to ReadEveryExport.
void BM_EngineClassDefaults(benchmark::State& state) {
  const std::optional<std::string> found = bench::SharedFixtureOrSkip(state, "ut99/Engine.u");
  if (!found) return;
  const std::string& path = *found;
  const auto fileSize = std::filesystem::file_size(path);
  RegisterReaderClasses();
  int64_t classes = 0;
  int64_t properties = 0;
  for (auto _ : state) {
    TUTPackage package(path);
    package.OpenStream();
    // Reset on each pass, so the counters describe one reading of the package however many
    // iterations run.
    classes = 0;
    properties = 0;
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTExportTableObjectData* entry = package.GetExport(i);
      // A class reference of 0 marks an export that is itself a class; one with no serialized data
      // has nothing to read.
      if (entry->ClassRef != 0 || entry->SerialSize == 0) continue;
      TUTObject* object = entry->GetInstance();
      object->ReadObject(true);
      properties += object->GetProperties().Count();
      ++classes;
      object->ReleaseObject();
    }
    package.CloseStream();
    benchmark::DoNotOptimize(properties);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fileSize));
  state.counters["classes"] = static_cast<double>(classes);
  state.counters["properties"] = static_cast<double>(properties);
}
BENCHMARK(BM_EngineClassDefaults)->Unit(benchmark::kMillisecond);

// Every export interpreted: the walker runs over every function's and state's code too.
void BM_EngineEveryExport(benchmark::State& state) {
  const std::optional<std::string> path = bench::SharedFixtureOrSkip(state, "ut99/Engine.u");
  if (!path) return;
  const auto fileSize = std::filesystem::file_size(*path);
  RegisterReaderClasses();
  // The empty callback leaves opening, reading and releasing as the work timed.
  for (auto _ : state) bench::ReadEveryExport(*path, [](TUTObject&) {});
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fileSize));
}
BENCHMARK(BM_EngineEveryExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
