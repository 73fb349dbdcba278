// PaintBlend runs over the whole texture at every pointer move of the editor, and over every
// texture for the brightness and saturation corrections.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/paint_blend.h"

namespace {

korvane::Bitmap Pattern(int size, int salt) {
  korvane::Bitmap b(size, size, korvane::PixelFormat::Bits24);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 3 * size; ++x)
      row[x] = static_cast<uint8_t>((x * 7 + y * 13 + salt) & 0xFF);
  }
  return b;
}

// The masks PaintBlend meets: every weight mixed (the worst case), one weight over the whole
// image (the brightness and saturation corrections, or a texture painted all over), and an
// editor stroke: a diagonal band of weight 127 over about a quarter of the texture.
enum MaskKind { kMixed = 0, kUniform = 1, kStroke = 2 };

korvane::Bitmap Mask(int size, int kind) {
  if (kind == kMixed) return Pattern(size, 5);
  korvane::Bitmap b(size, size, korvane::PixelFormat::Bits24);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < size; ++x) {
      bool painted = kind == kUniform || (x - y < size / 8 && y - x < size / 8);
      if (painted) std::memset(row + 3 * x, 127, 3);
    }
  }
  return b;
}

void BM_PaintBlend(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  korvane::Bitmap src = Pattern(size, 1), mask = Mask(size, static_cast<int>(state.range(2)));
  korvane::Bitmap dst(size, size, korvane::PixelFormat::Bits24);
  for (auto _ : state) {
    korvane::PaintBlend(src, mask, {200, 40, 90}, mode, dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}

// A new colour at every call: nothing computed for one call serves the next.
void BM_PaintBlendNewColour(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  korvane::Bitmap src = Pattern(size, 1), mask = Mask(size, static_cast<int>(state.range(1)));
  korvane::Bitmap dst(size, size, korvane::PixelFormat::Bits24);
  uint8_t red = 0;
  for (auto _ : state) {
    korvane::PaintBlend(src, mask, {++red, 40, 90}, korvane::kPaintBrush, dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}

// The yardstick: a plain copy of the same image.
void BM_CopyImage(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  korvane::Bitmap src = Pattern(size, 1), dst(size, size, korvane::PixelFormat::Bits24);
  for (auto _ : state) {
    std::memcpy(dst.Pixels().data(), src.Pixels().data(), src.Pixels().size());
    benchmark::DoNotOptimize(dst.ScanLine(0));
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_PaintBlend)
    ->ArgNames({"size", "mode", "mask"})
    ->ArgsProduct({{256}, {0, 1, 2, 3, -1, -2}, {kMixed, kUniform, kStroke}})
    ->ArgsProduct({{1024}, {0, -1}, {kMixed, kUniform, kStroke}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBlendNewColour)
    ->ArgNames({"size", "mask"})
    ->ArgsProduct({{256}, {kMixed, kUniform, kStroke}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyImage)->ArgName("size")->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
