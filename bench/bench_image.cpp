// The image toolkit's hot paths: Lanczos3 rescale, octree palette, Floyd-Steinberg reduction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "image/bitmap.h"
#include "image/quantize.h"
#include "image/resample.h"

namespace korvane {
namespace {

// Smooth gradients and soft blobs with a little per-pixel noise, the same on every run, so
// the quantizer sees the many nearby colours of a photograph.
Bitmap PhotoLike(int size) {
  Bitmap b(size, size, PixelFormat::Bits24);
  uint32_t state = 12345;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 24) % 17) - 8;
  };
  auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  for (int y = 0; y < size; ++y) {
    uint8_t* row = b.ScanLine(y);
    double fy = static_cast<double>(y) / size;
    for (int x = 0; x < size; ++x) {
      double fx = static_cast<double>(x) / size;
      double blob = 60 * std::sin(6.0 * fx + 2.0 * fy) * std::cos(5.0 * fy - fx);
      row[3 * x] = clamp(200 * fy + blob + noise());
      row[3 * x + 1] = clamp(128 + 100 * std::sin(3.0 * fx) * fy + noise());
      row[3 * x + 2] = clamp(255 * fx - blob + noise());
    }
  }
  return b;
}

void BM_Lanczos3(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ResampleLanczos3(source, 256, 256));
}
BENCHMARK(BM_Lanczos3)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_OctreePalette(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(OctreePalette(source, 256));
}
BENCHMARK(BM_OctreePalette)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_FloydSteinberg(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  Palette palette = OctreePalette(source, 256);
  for (auto _ : state) benchmark::DoNotOptimize(ReduceFloydSteinberg(source, palette));
}
BENCHMARK(BM_FloydSteinberg)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The same reduction without dithering, through MapToPalette's search.
void BM_MapToPalette(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  Palette palette = OctreePalette(source, 256);
  for (auto _ : state) benchmark::DoNotOptimize(MapToPalette(source, palette, PixelFormat::Bits8));
}
BENCHMARK(BM_MapToPalette)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
