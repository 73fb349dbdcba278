// The image toolkit's hot paths: Lanczos3 rescale, octree palette, Floyd-Steinberg reduction;
// and the whole `image reduce` of a 1 KB run-length bitmap claiming 16384 x 4096.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/bitmap.h"
#include "image/image_io.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "image/resample.h"
#include "image/simd_target.h"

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

// The refined palette (the palette job of `image reduce` and of projects that ask for it), on
// the photograph-like picture and on flat-shaded art resampled to a few thousand colours.
void BM_RefinedPalette(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Bitmap source = PhotoLike(size);
  if (state.range(1) == 1) {
    Bitmap flat(size / 4, size / 4, PixelFormat::Bits24);
    for (int y = 0; y < flat.Height(); ++y)
      for (int x = 0; x < flat.Width(); ++x)
        flat.SetPixel(x, y,
                      Rgb{static_cast<uint8_t>(x / 8 * 24), static_cast<uint8_t>(y / 8 * 24),
                          static_cast<uint8_t>((x + y) / 16 * 40)});
    source = ResampleLanczos3(flat, size, size);
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(OptimisedPalette({&source}, 256, true, Diffusion::EdgeAware));
}
BENCHMARK(BM_RefinedPalette)
    ->ArgNames({"size", "flat"})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond);

void BM_FloydSteinberg(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  Palette palette = OctreePalette(source, 256);
  for (auto _ : state) benchmark::DoNotOptimize(ReduceFloydSteinberg(source, palette));
}
BENCHMARK(BM_FloydSteinberg)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The same on one thread with each instruction set this processor has (0 portable, 1 SSE2,
// 2 SSE4.1, 3 AVX2; a target it lacks is skipped), on the photograph-like picture and on the
// compile benchmark's pattern, whose palette is dense enough that a colour's cell holds about
// a hundred candidates.
void BM_FloydSteinbergTarget(benchmark::State& state) {
  const auto target = static_cast<SimdTarget>(state.range(1));
  const std::vector<SimdTarget> supported = SupportedSimdTargets();
  if (std::find(supported.begin(), supported.end(), target) == supported.end()) {
    state.SkipWithError("this processor lacks the target");
    return;
  }
  Bitmap source = PhotoLike(256);
  if (state.range(0) == 1)
    for (int y = 0; y < 256; ++y) {
      uint8_t* row = source.ScanLine(y);
      for (int x = 0; x < 768; ++x) row[x] = static_cast<uint8_t>((x * 5 + y * 7 + (x ^ y)) & 0xFF);
    }
  Palette palette = OctreePalette(source, 256);
  ForceSimdTarget(target);
  for (auto _ : state) benchmark::DoNotOptimize(ReduceFloydSteinberg(source, palette));
  ForceSimdTarget(std::nullopt);
  state.SetLabel(SimdTargetName(target));
}
BENCHMARK(BM_FloydSteinbergTarget)
    ->ArgNames({"pattern", "target"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// Shared among the threads the picture and the machine allow: the wall time against the whole
// process's CPU time shows what the threads spend waiting for each other.
void BM_FloydSteinbergThreads(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  Palette palette = OctreePalette(source, 256);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ReduceFloydSteinberg(source, palette, static_cast<int>(state.range(1))));
}
BENCHMARK(BM_FloydSteinbergThreads)
    ->ArgNames({"size", "threads"})
    ->Args({1024, 1})
    ->Args({1024, 0})
    ->Args({1024, 4})
    ->Args({2048, 1})
    ->Args({2048, 0})
    ->Args({2048, 4})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same reduction without dithering, through MapToPalette's search.
void BM_MapToPalette(benchmark::State& state) {
  Bitmap source = PhotoLike(static_cast<int>(state.range(0)));
  Palette palette = OctreePalette(source, 256);
  for (auto _ : state) benchmark::DoNotOptimize(MapToPalette(source, palette, PixelFormat::Bits8));
}
BENCHMARK(BM_MapToPalette)->Arg(256)->Unit(benchmark::kMillisecond);

// An RLE8 bitmap whose few runs then "end of bitmap" leave almost every pixel 0.
std::vector<uint8_t> TinyRleClaimingAHugePicture() {
  auto u16 = [](std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::vector<uint8_t>& b, uint32_t v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
  std::vector<uint8_t> data;
  for (int i = 0; i < 200; ++i) data.insert(data.end(), {255, static_cast<uint8_t>(i)});
  data.insert(data.end(), {0, 1});
  const uint32_t offBits = 14 + 40 + 1024;
  std::vector<uint8_t> f = {'B', 'M'};
  u32(f, offBits + static_cast<uint32_t>(data.size())), u32(f, 0), u32(f, offBits);
  u32(f, 40), u32(f, 16384), u32(f, 4096), u16(f, 1), u16(f, 8), u32(f, 1);
  u32(f, static_cast<uint32_t>(data.size())), u32(f, 0), u32(f, 0), u32(f, 256), u32(f, 0);
  for (int i = 0; i < 256; ++i)
    f.insert(f.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                       static_cast<uint8_t>(i * 7), 0});
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

void BM_ReduceTinyRleOfAHugePicture(benchmark::State& state) {
  const std::vector<uint8_t> file = TinyRleClaimingAHugePicture();
  for (auto _ : state) {
    Bitmap image = DecodeImage(file, ImageFormat::Bmp);
    benchmark::DoNotOptimize(ReduceFloydSteinberg(image, OctreePalette(image, 256)));
  }
}
BENCHMARK(BM_ReduceTinyRleOfAHugePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
