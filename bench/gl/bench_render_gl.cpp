// What korvane-cli render costs per picture, drawn through EGL on whatever driver the machine
// has (llvmpipe without a GPU): one picture of the demo at thumbnail and full size, and a
// project of 24 skins drawn skin by skin as --all-skins does (textures made, drawn, read
// back and encoded as PNG; no file written). Aim: the 24 skins at 256x256 in under 2 s on
// llvmpipe, whole process included (load, palettes, writing: see the figures in the report).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unistd.h>
#include "app/preview/headless/egl_context.h"
#include "app/preview/offscreen_render.h"
#include "cli/render_options.h"
#include "cli/render_scene.h"
#include "demo/demo_writer.h"
#include "image/image_io.h"
#include "support/many_skins_project.h"
#include "support/silent_dialogs.h"

#include <filesystem>

namespace korvane {
namespace {

// A folder of its own for the demo, removed afterwards.
struct Folder {
  std::filesystem::path Path = std::filesystem::temp_directory_path() /
                               ("korvane-bench-render-" + std::to_string(::getpid()));
  Folder() { std::filesystem::remove_all(Path); }
  ~Folder() { std::filesystem::remove_all(Path); }
  std::string File(const std::string& name) const { return (Path / name).string(); }
};

std::unique_ptr<OffscreenRenderer> RendererOrSkip(benchmark::State& state) {
  try {
    return std::make_unique<OffscreenRenderer>(MakeEglContext());
  } catch (const OpenGLError& error) {
    state.SkipWithError(error.what());
    return nullptr;
  }
}

Bitmap ToBitmap(const QImage& image) {
  Bitmap out(image.width(), image.height(), PixelFormat::Bits24);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      out.SetPixel(x, y,
                   {static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                    static_cast<uint8_t>(qBlue(c))});
    }
  return out;
}

void BM_RenderOnePicture(benchmark::State& state) {
  auto renderer = RendererOrSkip(state);
  if (!renderer) return;
  Folder dir;
  const DemoOutput demo = WriteDemo(dir.File("home"));
  test::SilentDialogs dialogs;
  cli::RenderProject project(demo.Project, demo.ProgramFolder, dialogs);
  cli::RenderOptions options;
  options.Output = dir.File("unused.png");
  project.ForEachPicture(options, [](const std::string&) {});
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    QImage picture = renderer->Render(project.Scene(), w, h);
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.SetLabel(renderer->Describe());
}
BENCHMARK(BM_RenderOnePicture)->Args({256, 256})->Args({480, 640})->Unit(benchmark::kMillisecond);

void BM_RenderAllSkins24(benchmark::State& state) {
  auto renderer = RendererOrSkip(state);
  if (!renderer) return;
  Folder dir;
  const DemoOutput demo = WriteDemo(dir.File("home"));
  test::GrowDemoSkins(demo.Project, 24);
  test::SilentDialogs dialogs;
  cli::RenderProject project(demo.Project, demo.ProgramFolder, dialogs);
  cli::RenderOptions options;
  options.AllSkins = true;
  options.Width = options.Height = 256;
  options.Output = dir.File("t.png");
  int pictures = 0;
  for (auto _ : state) {
    project.ForEachPicture(options, [&](const std::string&) {
      const std::vector<uint8_t> png =
          EncodePng(ToBitmap(renderer->Render(project.Scene(), 256, 256)));
      benchmark::DoNotOptimize(png.data());
      ++pictures;
    });
  }
  // Seconds per picture.
  state.counters["per_picture"] = benchmark::Counter(
      static_cast<double>(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(renderer->Describe());
}
BENCHMARK(BM_RenderAllSkins24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
