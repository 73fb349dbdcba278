// Opening a large script package and reading every class's default properties: the model
// compiler's path to player classes.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <string>

#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

std::string EnginePath() {
  return std::string(KORVANE_SHARED_FIXTURES) + "/ut99/Engine.u";
}

void BM_EngineClassDefaults(benchmark::State& state) {
  const std::string path = EnginePath();
  std::error_code ec;
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec) {
    state.SkipWithError("shared fixture ut99/Engine.u not found");
    return;
  }
  RegisterReaderClasses();
  int64_t classes = 0;
  int64_t properties = 0;
  for (auto _ : state) {
    TUTPackage package(path);
    package.OpenStream();
    classes = 0;
    properties = 0;
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTExportTableObjectData* entry = package.GetExport(i);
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
  const std::string path = EnginePath();
  std::error_code ec;
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec) {
    state.SkipWithError("shared fixture ut99/Engine.u not found");
    return;
  }
  RegisterReaderClasses();
  for (auto _ : state) {
    TUTPackage package(path);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTObject* object = package.GetExport(i)->GetInstance();
      try {
        object->ReadObject(true);
      } catch (const std::exception&) {
      }
      object->ReleaseObject();
    }
    package.CloseStream();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fileSize));
}
BENCHMARK(BM_EngineEveryExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
