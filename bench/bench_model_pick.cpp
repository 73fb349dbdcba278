// Painting on the model: finding the face and texel under the pointer, and one pointer
// move's stroke segment composited into the texture.
#include <benchmark/benchmark.h>

#include "editor/model_stroke.h"
#include "preview/model_pick.h"
#include "project/texture_tree.h"
#include "support/demo_scene.h"

namespace korvane {
namespace {

// Prepare (the shown pose in window space) and one pick at the view's centre, 800 x 600.
void BM_PrepareAndPick(benchmark::State& state) {
  PreviewScene scene;
  test::FillSheetScene(scene, static_cast<int>(state.range(0)));
  scene.GLCamera.Position = {0, 0, 1000};
  ModelPicker picker;
  for (auto _ : state) {
    picker.Prepare(scene, 800, 600);
    benchmark::DoNotOptimize(picker.Pick(400.5, 300.5));
  }
  state.counters["faces"] = static_cast<double>(scene.Actors[0].Mesh.FaceCount);
}
BENCHMARK(BM_PrepareAndPick)->Arg(300)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A 40-texel segment of a size-15 brush and the composite of the whole texture.
void BM_StrokeSegmentAndComposite(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  TObjetoTextura texture;
  texture.Image = std::make_unique<Bitmap>(size, size, PixelFormat::Bits24);
  ModelStroke stroke({EditorTool::Brush, 15, 50, {255, 0, 0}});
  int x = 20;
  for (auto _ : state) {
    stroke.Segment(texture, x, size / 2, x + 40, size / 2);
    benchmark::DoNotOptimize(stroke.Composite());
    x = (x + 40) % (size - 60);
  }
}
BENCHMARK(BM_StrokeSegmentAndComposite)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane
