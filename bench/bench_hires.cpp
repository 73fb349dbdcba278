// High-resolution textures: the compressed chain of one 1024x1024 and one 2048x2048 source
// (PSNR of the largest level against the source, decoded as a graphics card
// does, as counters), the whole compile of a 4-skin x 8-texture project at 1024x1024, and
// `image reduce`'s palettes with and without refinement.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "compiler/compressed_chain.h"
#include "compiler/palettes.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "models/model_description.h"
#include "project/texture_tree.h"
#include "support/silent_dialogs.h"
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

void BM_CompileHighRes(benchmark::State& state) {
  TModelo model;
  model.Prefix = "bench";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1;
  part->Width = part->Height = 256;
  part->FormatNoTeamNoFace = part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  model.Parts.push_back({"Body", std::move(part)});
  ArbolTexturas tree;
  tree.AddProject("P (bench)");
  const Bitmap plasma = test::PlasmaPicture(1024, 5);
  for (int s = 0; s < 4; ++s) {
    TreeNode* skin = tree.AddSkin("Skin (sk" + std::to_string(s) + "x)");
    TreeNode* section = tree.AddSection(skin, "Body", model.Parts[0].Part.get());
    for (int i = 0; i < 8; ++i) {
      auto t = std::make_unique<TObjetoTextura>();
      t->Identifier = "f" + std::to_string(i);
      t->Description = "< Default >f" + std::to_string(i);
      t->Image = std::make_unique<Bitmap>(plasma);
      tree.AddTexture(section, std::move(t));
    }
  }
  ProjectOptions options;
  options.HighResTextures = true;
  test::SilentDialogs dialogs;
  GeneratePalettes(tree, options, dialogs);
  auto folder = std::filesystem::temp_directory_path() / "korvane-bench-hires";
  std::filesystem::create_directories(folder);
  CompileRequest request{tree, model, options, (folder / "benchSkins_x.kvr").string(), "", dialogs, {}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(WritePackageFiles(request));
  std::filesystem::remove_all(folder);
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
BENCHMARK(BM_CompileHighRes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReducePicture)
    ->ArgNames({"size", "refine"})
    ->ArgsProduct({{256, 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
