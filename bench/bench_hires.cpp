// High-resolution textures: the compressed chain of one 1024x1024 and one 2048x2048 source,
// each level made from the one above (its loss against levels resampled from the full source
// as a counter), 32 chains as a project makes them,
// (PSNR of the largest level against the source, decoded as a graphics card does, as
// counters; the whole compile at 1024x1024 is in bench_compile), and `image reduce`'s
// palettes with and without refinement; one thread compressing a picture's blocks, and
// compressing them again once decoded.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "compiler/compressed_chain.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "image/resample.h"
#include "support/test_pictures.h"

namespace {

using namespace korvane;

Bitmap Picture(int kind, int size) {
  return kind == 0 ? test::PlasmaPicture(size, 11, 0) : test::FlatShadedSkinPicture(size);
}

// Args: picture (0 photographic plasma, 1 flat-shaded skin), size.
void BM_CompressedChain(benchmark::State& state) {
  const Bitmap source = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<CompressedChain> chains;
  for (auto _ : state) chains = BuildCompressedChains({{&source, false}});
  const CompressedLevel& top = chains[0].Levels[0];
  const Bitmap decoded =
      ToBitmap(DecompressBlocks(top.Data, top.Width, top.Height, BlockFormat::Dxt1));
  state.counters["psnr_dB"] = test::Psnr(source, decoded);
  state.counters["levels"] = static_cast<double>(chains[0].Levels.size());
}

// The chain level from level against each level resampled from the full source and then
// compressed: the largest loss over the levels (dB) is a counter; args: picture, size.
void BM_PyramidChain(benchmark::State& state) {
  const Bitmap source = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<CompressedChain> chains;
  for (auto _ : state) chains = BuildCompressedChains({{&source, false}});
  double worst = -1e9;
  for (size_t k = 1; k < chains[0].Levels.size(); ++k) {
    const CompressedLevel& level = chains[0].Levels[k];
    const Bitmap reference = ResampleLanczos3(source, level.Width, level.Height);
    const RgbaPicture direct = ToRgba(reference);
    std::vector<uint8_t> blocks(static_cast<size_t>(BlockColumns(level.Width)) *
                                BlockRows(level.Height) * 8);
    for (int r = 0; r < BlockRows(level.Height); ++r)
      CompressBlockRow(direct, r, BlockFormat::Dxt1,
                       blocks.data() + static_cast<size_t>(r) * BlockColumns(level.Width) * 8);
    const double full = test::Psnr(
        reference,
        ToBitmap(DecompressBlocks(blocks, level.Width, level.Height, BlockFormat::Dxt1)));
    const double pyramid = test::Psnr(
        reference,
        ToBitmap(DecompressBlocks(level.Data, level.Width, level.Height, BlockFormat::Dxt1)));
    if (level.Width >= 16) worst = std::max(worst, full - pyramid);
  }
  state.counters["worst_loss_dB"] = worst;
}

// 32 chains at once (a 32-texture project's), as the compile makes them; args: size.
void BM_PyramidChains32(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::vector<Bitmap> sources;
  for (int i = 0; i < 32; ++i) sources.push_back(test::PlasmaPicture(size, 11 + i, 0));
  std::vector<ChainSource> chainSources;
  for (const Bitmap& b : sources) chainSources.push_back({&b, false});
  for (auto _ : state) benchmark::DoNotOptimize(BuildCompressedChains(chainSources));
}

// One thread compressing a 1024x1024 picture's blocks: the picture itself, or what its blocks
// decode to (a picture opened from a package, every block found again exactly: the PSNR
// against it is then 99). Args: picture, decoded.
void BM_CompressBlocks(benchmark::State& state) {
  const Bitmap source = Picture(static_cast<int>(state.range(0)), 1024);
  RgbaPicture input = ToRgba(source);
  if (state.range(1) != 0)
    input =
        DecompressBlocks(CompressBlocks(input, BlockFormat::Dxt1), 1024, 1024, BlockFormat::Dxt1);
  std::vector<uint8_t> blocks;
  for (auto _ : state) blocks = CompressBlocks(input, BlockFormat::Dxt1);
  state.counters["psnr_dB"] = test::Psnr(
      ToBitmap(input), ToBitmap(DecompressBlocks(blocks, 1024, 1024, BlockFormat::Dxt1)));
}

// Args: size, refine. PSNR of the Floyd-Steinberg reduction against the plasma picture.
void BM_ReducePicture(benchmark::State& state) {
  const Bitmap picture = test::PlasmaPicture(static_cast<int>(state.range(0)), 3);
  Bitmap reduced;
  for (auto _ : state)
    reduced = ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, state.range(1) != 0));
  state.counters["psnr_dB"] = test::Psnr(picture, reduced);
}

}  // namespace

BENCHMARK(BM_CompressedChain)
    ->ArgNames({"picture", "size"})
    ->ArgsProduct({{0, 1}, {1024, 2048}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PyramidChain)
    ->ArgNames({"picture", "size"})
    ->ArgsProduct({{0, 1}, {1024, 2048}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PyramidChains32)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_CompressBlocks)
    ->ArgNames({"picture", "decoded"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReducePicture)
    ->ArgNames({"size", "refine"})
    ->ArgsProduct({{256, 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
