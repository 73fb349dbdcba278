// Writing a package once palettes exist: 32 textures (4 skins x 8) of 256x256 with 9 mips
// each; and the same project from 1024x1024 sources with "High-resolution textures" on, each
// texture also getting its 9-level compressed chain. High-resolution figure (15 cores shared
// with other work, load average 13-17, December 2026): 0.70-0.81 s, from 0.85-1.05 s before
// the Lanczos3 passes were sped up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "compiler/compile_project.h"
#include "models/model_description.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "support/silent_dialogs.h"
#include "support/test_pictures.h"

namespace {

using namespace korvane;

// Builds the 4 x 8 project (one 256x256 section) from picture(skin, texture), generates its
// palettes and times WritePackageFiles.
void TimeWritePackage(benchmark::State& state, ProjectOptions options,
                      const std::function<Bitmap(int skin, int texture)>& picture) {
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
  for (int s = 0; s < 4; ++s) {
    TreeNode* skin = tree.AddSkin("Skin (sk" + std::to_string(s) + "x)");
    TreeNode* section = tree.AddSection(skin, "Body", model.Parts[0].Part.get());
    for (int i = 0; i < 8; ++i) {
      auto t = std::make_unique<TObjetoTextura>();
      t->Identifier = "f" + std::to_string(i);
      t->Description = "< Default >f" + std::to_string(i);
      t->Image = std::make_unique<Bitmap>(picture(s, i));
      tree.AddTexture(section, std::move(t));
    }
  }
  test::SilentDialogs dialogs;
  GeneratePalettes(tree, options, dialogs);
  auto folder = std::filesystem::temp_directory_path() / "korvane-bench-compile";
  std::filesystem::create_directories(folder);
  CompileRequest request{tree, model,   options, (folder / "benchSkins_x.kvr").string(),
                         "",   dialogs, {},      {}};
  for (auto _ : state) benchmark::DoNotOptimize(WritePackageFiles(request));
  std::filesystem::remove_all(folder);
}

void BM_WritePackage(benchmark::State& state) {
  ProjectOptions options;
  options.ReducePalettes = static_cast<PaletteMode>(state.range(0));
  TimeWritePackage(state, options, [](int s, int i) {
    Bitmap image(256, 256, PixelFormat::Bits24);
    for (int y = 0; y < 256; ++y) {
      uint8_t* row = image.ScanLine(y);
      for (int x = 0; x < 768; ++x)
        row[x] = static_cast<uint8_t>((x * (i + 3) + y * (s + 5) + (x ^ y)) & 0xFF);
    }
    return image;
  });
}

// The same project timed by the whole process's processor time as well as the wall clock, with
// the cost per texture (the compile runs one texture per core): the ditherer's share of a
// compile shows here. Figures (January 2027, 15 processors shared, load average 20-36): 4.42-4.58
// ms per texture with the ditherer's 4-wide float search, each mip level building its own cells;
// 2.21-2.23 ms with the AVX2 search and step, one search for a chain, cells built eight wide.
void BM_WritePackagePerTexture(benchmark::State& state) {
  BM_WritePackage(state);
  state.counters["cpu_s_per_texture"] = benchmark::Counter(
      32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: the sources' size (1024 or 2048), each texture's its own picture.
void BM_WritePackageHighRes(benchmark::State& state) {
  ProjectOptions options;
  options.HighResTextures = true;
  const int size = static_cast<int>(state.range(0));
  TimeWritePackage(state, options,
                   [size](int s, int i) { return test::PlasmaPicture(size, 5 + s * 8 + i); });
}

}  // namespace

BENCHMARK(BM_WritePackage)->ArgName("mode")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePackagePerTexture)
    ->ArgName("mode")
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePackageHighRes)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
