// One pointer move of the texture editor during a stroke: a dab on the stroke mask, the
// composite of the whole image from Previous, and the rebuilt picture.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/texture_editor.h"
#include "models/model_description.h"
#include "project/texture_tree.h"
#include "support/silent_dialogs.h"

namespace {

// size, zoom, wire overlay percentage.
void BM_EditorPointerMove(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  korvane::test::SilentDialogs dialogs;
  korvane::TModeloPart section;
  korvane::TObjetoTextura texture;
  texture.Image = std::make_unique<korvane::Bitmap>(size, size, korvane::PixelFormat::Bits24);
  uint8_t* pixels = texture.Image.Edit().Pixels().data();
  for (size_t i = 0; i < texture.Image->Pixels().size(); ++i)
    pixels[i] = static_cast<uint8_t>(i * 7 / 3);
  auto wire = std::make_shared<korvane::Bitmap>(size, size, korvane::PixelFormat::Bits24);
  for (int i = 0; i < size; ++i) wire->SetPixel(i, i, {255, 255, 255});
  texture.Wire = wire;

  korvane::TextureEditor editor(dialogs);
  editor.SetTexture(&texture, &section);
  editor.SetZoom(static_cast<int>(state.range(1)));
  editor.SetWireOverlay(static_cast<int>(state.range(2)));
  editor.SetPaintColour({200, 30, 60});
  const int zoom = editor.Zoom();
  editor.Press(size / 4 * zoom, size / 4 * zoom);
  // A diagonal stroke, back and forth, with the default brush (size 15, intensity 50).
  int step = 0;
  for (auto _ : state) {
    const int at = size / 4 + (step++ % (size / 2));
    editor.Move(at * zoom, at * zoom);
    benchmark::DoNotOptimize(editor.Picture().ScanLine(0));
  }
  editor.Release(0, 0);
  state.SetItemsProcessed(state.iterations() * size * size);
}

// One live preview update after a stroke segment: a 40-pixel segment of the default brush
// composited, and the picture the model takes from it (what the window hands the scene;
// the upload to the graphics card is not counted).
void BM_StrokeSegmentAndLiveModelPicture(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  korvane::test::SilentDialogs dialogs;
  korvane::TModeloPart section;
  korvane::TObjetoTextura texture;
  texture.Image = std::make_unique<korvane::Bitmap>(size, size, korvane::PixelFormat::Bits24);
  korvane::TextureEditor editor(dialogs);
  editor.SetTexture(&texture, &section);
  editor.Press(20, size / 2);
  int x = 20;
  for (auto _ : state) {
    x = x + 40 < size - 20 ? x + 40 : 20;
    editor.Move(x, size / 2);
    auto picture = std::make_shared<const korvane::Bitmap>(*texture.Image);
    benchmark::DoNotOptimize(picture->ScanLine(0));
  }
  editor.Release(x, size / 2);
}

}  // namespace

BENCHMARK(BM_StrokeSegmentAndLiveModelPicture)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EditorPointerMove)
    ->ArgNames({"size", "zoom", "wire"})
    ->Args({256, 1, 0})
    ->Args({256, 1, 50})
    ->Args({256, 2, 0})
    ->Args({256, 4, 50})
    ->Args({1024, 1, 0})
    ->Args({1024, 1, 50})
    ->Unit(benchmark::kMicrosecond);
