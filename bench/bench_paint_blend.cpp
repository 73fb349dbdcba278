// PaintBlend runs over the whole texture at every pointer move of the editor.
#include <benchmark/benchmark.h>

#include "editor/paint_blend.h"

namespace {

korvane::Bitmap Pattern(int size, int salt) {
  korvane::Bitmap b(size, size, korvane::PixelFormat::Bits24);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 3 * size; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 13 + salt) & 0xFF);
  }
  return b;
}

void BM_PaintBlend(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  korvane::Bitmap src = Pattern(size, 1), mask = Pattern(size, 5), dst(size, size, korvane::PixelFormat::Bits24);
  for (auto _ : state) {
    korvane::PaintBlend(src, mask, {200, 40, 90}, mode, dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}

}  // namespace

BENCHMARK(BM_PaintBlend)
    ->ArgNames({"size", "mode"})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({256, 2})
    ->Args({256, -1})
    ->Args({256, -2})
    ->Args({1024, 0})
    ->Unit(benchmark::kMicrosecond);
