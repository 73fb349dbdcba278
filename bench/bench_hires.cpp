// High-resolution textures: the compressed chain of one 1024x1024 and one 2048x2048 source
// (PSNR of the largest level against the source, decoded as a graphics card does, as
// counters; the whole compile at 1024x1024 is in bench_compile), and `image reduce`'s
// palettes with and without refinement.
#include <benchmark/benchmark.h>

#include "compiler/compressed_chain.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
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
  const Bitmap decoded = ToBitmap(DecompressBlocks(top.Data, top.Width, top.Height, BlockFormat::Dxt1));
  state.counters["psnr_dB"] = test::Psnr(source, decoded);
  state.counters["levels"] = static_cast<double>(chains[0].Levels.size());
}

// Args: size, refine. PSNR of the Floyd-Steinberg reduction against the plasma picture.
void BM_ReducePicture(benchmark::State& state) {
  const Bitmap picture = test::PlasmaPicture(static_cast<int>(state.range(0)), 3);
  Bitmap reduced;
  for (auto _ : state) reduced = ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, state.range(1) != 0));
  state.counters["psnr_dB"] = test::Psnr(picture, reduced);
}

}  // namespace

BENCHMARK(BM_CompressedChain)
    ->ArgNames({"picture", "size"})
    ->ArgsProduct({{0, 1}, {1024, 2048}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReducePicture)
    ->ArgNames({"size", "refine"})
    ->ArgsProduct({{256, 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
