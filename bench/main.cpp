// Every benchmark program starts here: it takes the fixture folder from the command line
// before Google Benchmark reads the rest of the arguments.
#include <benchmark/benchmark.h>

#include "shared_fixture.h"

int main(int argc, char** argv) {
  korvane::bench::TakeFixturesArgument(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
