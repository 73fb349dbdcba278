// Opening a large script package and reading every export interpreted (class default
// properties included), and decoding every property value; throughput in bytes of package.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace {

using namespace korvane;

std::string Fixture(const char* name) {
  return (std::filesystem::path(KORVANE_SHARED_FIXTURES) / "ut99" / name).string();
}

void ReadEveryExport(benchmark::State& state, const char* name, bool decodeValues) {
  std::string path = Fixture(name);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("fixture not found: " + path).c_str());
    return;
  }
  RegisterReaderClasses();
  auto fileSize = static_cast<int64_t>(std::filesystem::file_size(path));
  int64_t failures = 0;
  for (auto _ : state) {
    TUTPackage package(path);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTObject* object = package.GetExport(i)->GetInstance();
      try {
        object->ReadObject(true);
        if (decodeValues) {
          TUTPropertyList& list = object->GetProperties();
          for (int32_t j = 0; j < list.Count(); ++j)
            benchmark::DoNotOptimize(list.GetItem(j)->GetValue());
        }
      } catch (const EUTPackageError&) {
        ++failures;
      }
      object->ReleaseObject();
    }
    package.CloseStream();
  }
  state.SetBytesProcessed(state.iterations() * fileSize);
  state.counters["failures"] = static_cast<double>(failures);
}

void BM_EngineEveryExport(benchmark::State& state) {
  ReadEveryExport(state, "Engine.u", false);
}
void BM_EngineEveryExportAndValue(benchmark::State& state) {
  ReadEveryExport(state, "Engine.u", true);
}
void BM_OpenEngineTables(benchmark::State& state) {
  std::string path = Fixture("Engine.u");
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("fixture not found: " + path).c_str());
    return;
  }
  for (auto _ : state) {
    TUTPackage package(path);
    benchmark::DoNotOptimize(package.ExportCount());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(BM_OpenEngineTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineEveryExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineEveryExportAndValue)->Unit(benchmark::kMillisecond);

}  // namespace
