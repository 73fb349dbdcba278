// Loading a project of 24 textures at 2048x2048 in the real window: the time from the start
// of the load to the window taking input again, and to the palettes being ready (made aside).
// Needs an X server (run it under xvfb-run); without one it reports the reason and skips.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QtTest/QtTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "demo/demo_writer.h"
#include "project/project_controller.h"
#include "support/demo_window.h"
#include "support/large_project.h"
#include "support/silent_dialogs.h"

namespace {

using namespace korvane;

void BM_LoadLargeProjectToInput(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  static int argc = 1;
  static char name[] = "bench_window_load";
  static char* argv[] = {name, nullptr};
  // Made once and kept to the end of the program: the toolkit's own globals go first at exit.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  namespace fs = std::filesystem;
  const fs::path home =
      fs::temp_directory_path() / ("korvane-bench-load-" + std::to_string(::getpid()));
  fs::remove_all(home);
  const test::LargeProject large(home);
  DemoOutput target;
  target.ProgramFolder = home.string();
  test::SilentDialogs dialogs;
  std::unique_ptr<Tmain_unificada> window =
      test::OpenDemoWindow(target, dialogs, (home / "no-wine").string(), {1280, 720}, false);
  if (!window) {
    state.SkipWithError("the window never showed");
    fs::remove_all(home);
    return;
  }
  QTest::qWait(500);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    window->Guard([&] { window->LoadProjectCommand(large.Project); });
    const double toInput = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(toInput);
    while (!window->Controller().PalettesCurrent()) QTest::qWait(5);
    state.counters["palettes_ready_ms"] = clock.nsecsElapsed() / 1e6;
    state.PauseTiming();
    window->Work().ProjectModified = false;
    state.ResumeTiming();
  }
  test::CloseDiscardingEdits(window);
  fs::remove_all(home);
}
BENCHMARK(BM_LoadLargeProjectToInput)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
