// Palette generation over a project of 16 textures of 256x256 in each palette mode, plain and
// with "Refine palettes". Refined (load average 6, December 2026): 88 ms with a palette per
// texture, 48 ms with one for all, from 63 and 16 ms before the palettes were tuned for the
// dither (the plain modes are as they were).
#include <benchmark/benchmark.h>

#include "models/model_description.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "support/silent_dialogs.h"

namespace {

using namespace korvane;

void BM_GeneratePalettes(benchmark::State& state) {
  TModeloPart part;
  part.Flags = 1;
  part.Width = part.Height = 256;
  ArbolTexturas tree;
  tree.AddProject("P (bench)");
  for (int s = 0; s < 4; ++s) {
    TreeNode* skin = tree.AddSkin("Skin (sk" + std::to_string(s) + "x)");
    TreeNode* section = tree.AddSection(skin, "Body", &part);
    for (int i = 0; i < 4; ++i) {
      auto t = std::make_unique<TObjetoTextura>();
      t->Identifier = "f" + std::to_string(i);
      t->Description = t->Identifier;
      t->Image = std::make_unique<Bitmap>(256, 256, PixelFormat::Bits24);
      for (int y = 0; y < 256; ++y) {
        uint8_t* row = t->Image.Edit().ScanLine(y);
        for (int x = 0; x < 768; ++x)
          row[x] = static_cast<uint8_t>((x * (i + 2) + y * (s + 3)) ^ (x >> 3));
      }
      tree.AddTexture(section, std::move(t));
    }
  }
  ProjectOptions options;
  options.ReducePalettes = static_cast<PaletteMode>(state.range(0));
  options.Brightness = static_cast<int>(state.range(1));
  options.RefinePalettes = state.range(2) != 0;
  test::SilentDialogs dialogs;
  for (auto _ : state) GeneratePalettes(tree, options, dialogs);
}

}  // namespace

BENCHMARK(BM_GeneratePalettes)
    ->ArgNames({"mode", "brightness", "refine"})
    ->Args({0, 50, 0})
    ->Args({1, 50, 0})
    ->Args({2, 50, 0})
    ->Args({0, 70, 0})
    ->Args({0, 50, 1})
    ->Args({2, 50, 1})
    ->Unit(benchmark::kMillisecond);
