// Opening a compiled skin as a project writes every texture as a PNG into a new folder and
// reads them back: the PNG encoding of a working picture (Fast) against a document's (Small),
// for the 256x256 paletted textures of an ordinary skin and the 1024x1024 true-colour
// pictures of a high-resolution one; the whole folder written; the pictures read back; and
// the picture a masked high-resolution texture settles to (BM_MaskedChainPicture).
// Whole-process figures of `korvane-cli open-package` on projects made by
// bench/make_skin_project.py are in the comment at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <string>

#include "compiler/compressed_chain.h"
#include "image/image_io.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "project/palettes.h"
#include "project/project_options.h"
#include "skinimport/chain_picture.h"
#include "skinimport/picture_folder.h"
#include "support/test_pictures.h"
#include "unrealpackage/ut_texture_decode.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;

Bitmap Picture(bool paletted, int size) {
  const Bitmap plasma = test::PlasmaPicture(size, 11);
  if (!paletted) return plasma;
  return ReduceFloydSteinberg(plasma, OptimisedPalette({&plasma}, 256, false));
}

// The picture a masked 1024x1024 high-resolution texture opens as: its chain's largest level
// mapped to the texture's palette and settled where compiling and opening again change
// nothing. The source is a paletted plasma (arg 0) or flat-shaded skin (arg 1) with a ring of
// holes; counter: PSNR of what the settled picture compiles to against the source, where it
// shows (what the first trip keeps of it; the source's own chain as a counter beside it).
void BM_MaskedChainPicture(benchmark::State& state) {
  const int size = 1024;
  const Bitmap art =
      state.range(0) ? test::FlatShadedSkinPicture(size) : test::PlasmaPicture(size, 11);
  const Bitmap source = test::MaskedRingsPicture(art);
  auto topOf = [](const Bitmap& picture) {
    const auto processed = ProcessedPicture(picture, ProjectOptions{});
    const CompressedLevel top = BuildCompressedChains({{processed.get(), true, true}})[0].Levels[0];
    return DecompressBlocks(top.Data, top.Width, top.Height, BlockFormat::Dxt5);
  };
  const RgbaPicture first = topOf(source);
  std::vector<uint8_t> alpha(first.Pixels.size() / 4);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = first.Pixels[4 * i + 3];
  const Bitmap decoded = ToBitmap(first);
  const Palette palette = ProcessedPicture(source, ProjectOptions{})->Colors();
  Bitmap opened;
  for (auto _ : state) opened = MaskedChainPicture(decoded, alpha, palette);
  auto psnr = [&](const Bitmap& b) {
    double sum = 0;
    int64_t n = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        if (source.Index(x, y) == 0) continue;
        const Rgb p = source.Pixel(x, y), q = b.Pixel(x, y);
        sum += (p.R - q.R) * (p.R - q.R) + (p.G - q.G) * (p.G - q.G) + (p.B - q.B) * (p.B - q.B);
        ++n;
      }
    return 10.0 * std::log10(255.0 * 255.0 * 3 * static_cast<double>(n) / sum);
  };
  state.counters["first_dB"] = psnr(decoded);
  state.counters["second_dB"] = psnr(ToBitmap(topOf(opened)));
}
BENCHMARK(BM_MaskedChainPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Arguments: 0 Small / 1 Fast; 0 paletted 256x256 / 1 true-colour 1024x1024.
void BM_EncodePng(benchmark::State& state) {
  const PngEffort effort = state.range(0) ? PngEffort::Fast : PngEffort::Small;
  const bool paletted = state.range(1) == 0;
  const Bitmap picture = Picture(paletted, paletted ? 256 : 1024);
  size_t bytes = 0;
  for (auto _ : state) bytes = EncodePng(picture, effort).size();
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.Pixels().size()));
}
BENCHMARK(BM_EncodePng)
    ->ArgNames({"fast", "hires"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A new project's folder of pictures: 1,000 paletted 256x256 (distinct palettes and pixels
// matter little to zlib's speed, so one picture serves), or 32 true-colour 1024x1024.
void BM_WritePictureFolder(benchmark::State& state) {
  const bool hires = state.range(0) == 1;
  const Bitmap picture = Picture(!hires, hires ? 1024 : 256);
  const int count = hires ? 32 : 1000;
  std::vector<std::pair<std::string, const Bitmap*>> pictures;
  for (int i = 0; i < count; ++i) pictures.emplace_back("p" + std::to_string(i) + ".png", &picture);
  const fs::path base =
      fs::temp_directory_path() / ("korvane-bench-open-" + std::to_string(::getpid()));
  int run = 0;
  for (auto _ : state) {
    const fs::path folder = base / std::to_string(run++);
    WritePictureFolder(folder.string(), pictures);
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  fs::remove_all(base);
}
BENCHMARK(BM_WritePictureFolder)
    ->ArgName("hires")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Figures (January 2027, 15 cores shared with seven other builds and test runs: load average
// 34-50, 690 MB of other programs' writes waiting for the disk).
//   BM_EncodePng: paletted 256x256 2.7 ms / 33.5 KB Small, 1.3 ms / 35.2 KB Fast; true colour
//   1024x1024 270 ms / 553 KB Small, 36 ms / 746 KB Fast (zlib level 1 with the Up filter:
//   level 2 took 43 ms for 706 KB, level 3 80 ms for 666 KB; the Sub filter 35 ms for 781 KB).
//   korvane-cli open-package, farm-bench paired medians against the code before (B): 1,000
//   textures of 256x256 (bench/make_skin_project.py --textures 1000): 7.1 s against 19.7 s
//   under that load (0.79-0.85 s in a quieter moment, 6.5 s before); 32 high-resolution
//   textures of 1024x1024 (--textures 32 --size 1024 --hires): 1.26 s against 9.8 s, peak
//   216 MB against 202 MB. The files are flushed together at the end, several at once: that
//   took 0.2-0.3 s for 1,000 files where one flush of the whole file system (syncfs) took
//   1.1-1.5 s behind the other programs' writes, and one file after another 2.7-5.4 s.
