// The editor window left alone over the demo project for five seconds: with the animation
// stopped and nothing moving it should draw nothing and use next to no processor time; with
// the animation playing it should stay under one core (software OpenGL included). Needs an X
// server (run it under xvfb-run); without one it reports the reason and skips.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <QtTest/QtTest>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "demo/demo_writer.h"
#include "support/demo_window.h"
#include "support/silent_dialogs.h"

namespace {

using namespace korvane;

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void WindowLeftAlone(benchmark::State& state, bool playing) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  static int argc = 1;
  static char name[] = "bench_window_idle";
  static char* argv[] = {name, nullptr};
  // Made once and kept to the end of the program: the toolkit's own globals go first at exit.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  namespace fs = std::filesystem;
  const fs::path home =
      fs::temp_directory_path() / ("korvane-bench-window-" + std::to_string(::getpid()));
  fs::remove_all(home);
  const DemoOutput demo = WriteDemo((home / "program").string());
  test::SilentDialogs dialogs;
  std::unique_ptr<Tmain_unificada> window =
      test::OpenDemoWindow(demo, dialogs, (home / "no-wine").string(), {1280, 720}, false);
  if (!window) {
    state.SkipWithError("the window never showed");
    fs::remove_all(home);
    return;
  }
  QToolButton* stop = window->PreviewControls().btn_animationstopped;
  if (stop->isChecked() == playing) stop->click();
  QTest::qWait(1000);  // the layout placed, the first frames drawn
  PreviewView& view = *window->PreviewControls().View();
  for (auto _ : state) {
    const long framesBefore = view.FramesDrawn();
    const double cpuBefore = ProcessCpuMs();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(5000);
    const double seconds = clock.elapsed() / 1000.0;
    state.SetIterationTime(seconds);
    state.counters["frames_drawn"] = static_cast<double>(view.FramesDrawn() - framesBefore);
    state.counters["cpu_ms"] = ProcessCpuMs() - cpuBefore;
    state.counters["cores"] = (ProcessCpuMs() - cpuBefore) / 1000.0 / seconds;
  }
  window->close();
  window.reset();
  fs::remove_all(home);
}

void BM_WindowIdle(benchmark::State& state) {
  WindowLeftAlone(state, false);
}
BENCHMARK(BM_WindowIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowPlayingAnimation(benchmark::State& state) {
  WindowLeftAlone(state, true);
}
BENCHMARK(BM_WindowPlayingAnimation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
