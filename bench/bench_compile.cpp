// Writing a package once palettes exist: 32 textures of 256x256 with 9 mips each.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "compiler/palettes.h"
#include "models/model_description.h"
#include "project/texture_tree.h"
#include "support/silent_dialogs.h"

namespace {

using namespace korvane;


void BM_WritePackage(benchmark::State& state) {
  const auto mode = static_cast<PaletteMode>(state.range(0));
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
      t->Image = std::make_unique<Bitmap>(256, 256, PixelFormat::Bits24);
      for (int y = 0; y < 256; ++y) {
        uint8_t* row = t->Image->ScanLine(y);
        for (int x = 0; x < 768; ++x) row[x] = static_cast<uint8_t>((x * (i + 3) + y * (s + 5) + (x ^ y)) & 0xFF);
      }
      tree.AddTexture(section, std::move(t));
    }
  }
  ProjectOptions options;
  options.ReducePalettes = mode;
  test::SilentDialogs dialogs;
  GeneratePalettes(tree, options, dialogs);
  auto folder = std::filesystem::temp_directory_path() / "korvane-bench-compile";
  std::filesystem::create_directories(folder);
  CompileRequest request{tree, model, options, (folder / "benchSkins_x.kvr").string(), "", dialogs, {}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(WritePackageFiles(request));
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_WritePackage)->ArgName("mode")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
