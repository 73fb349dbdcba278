// What a stroke costs the window now that palettes are made aside: the window's own work from
// the pointer's release to taking input again (the stroke's end, its undo step, the
// controller's request), and the background job that makes the palette of the one edited
// texture, in a project of 24 textures at 2048x2048 (and on demo-sized 256x256 textures).
// Figures (load average about 50 on 15 cores, January 2027): release to input 0.17 ms at
// 256x256 and 10.5 ms at 2048x2048 (most of it the stroke's end scanning its mask and copying
// its undo patch); the job for one edited 2048x2048 texture 64 ms (113 ms with "Refine
// palettes"), 3.7 ms at 256x256, where every stroke used to rebuild all palettes under the
// busy lock (about 4.4 s on 24 x 2048x2048).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/texture_editor.h"
#include "models/model_description.h"
#include "project/palettes.h"
#include "project/project_controller.h"
#include "project/texture_tree.h"
#include "project/undo_history.h"
#include "project/workspace.h"
#include "support/silent_dialogs.h"
#include "support/test_pictures.h"

namespace {

using namespace korvane;

struct Project {
  TModeloPart part;
  // Nothing is written: the workspace only names its folder.
  Workspace ws{(std::filesystem::temp_directory_path() / "korvane-bench").string()};
  test::SilentDialogs dialogs;
  ProjectController controller{ws, {}};
  TObjetoTextura* First = nullptr;

  explicit Project(int size) {
    part.Flags = 1;
    part.Width = part.Height = size;
    ws.Tree.AddProject("P (bench)");
    TreeNode* skin = ws.Tree.AddSkin("Skin (abcd)");
    TreeNode* section = ws.Tree.AddSection(skin, "Body", &part);
    const Bitmap base = test::PlasmaPicture(size, 9, 0);
    for (int i = 0; i < 24; ++i) {
      auto t = std::make_unique<TObjetoTextura>();
      t->Identifier = t->Description = "f" + std::to_string(i);
      Bitmap picture = base;
      for (int x = 0; x < size; ++x) picture.SetPixel(x, i, {static_cast<uint8_t>(i * 10), 0, 0});
      t->Image = SharedBitmap(std::move(picture));
      TObjetoTextura* raw = ws.Tree.AddTexture(section, std::move(t))->Texture();
      if (!First) First = raw;
    }
    GeneratePalettes(ws.Tree, ws.Options, dialogs);
    controller.AdoptPalettes();
  }
};

// Pointer release to input: the last move and the release of a stroke, and what the window
// runs after it; the palette job it starts runs on (not timed).
void BM_StrokeReleaseToInput(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Project p(size);
  TextureEditor editor(p.dialogs);
  editor.SetTexture(p.First, &p.part);
  editor.SetBrushSize(8);
  editor.SetPaintColour({255, 0, 255});
  editor.OnStroke = [&](int x, int y, Bitmap before, bool modifiedBefore) {
    RecordPatch(p.ws.History, *p.First, "Paint Stroke", x, y, std::move(before), modifiedBefore);
  };
  int column = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int x = 10 + (column++ * 7) % (size - 20);
    editor.Press(x, 10);
    editor.Move(x, size / 4);
    state.ResumeTiming();
    editor.Release(x, size / 2);
    p.controller.Changed(ProjectChange::Pictures);
    state.PauseTiming();
    p.controller.WaitUntilIdle();
    state.ResumeTiming();
  }
}

// The background job for one edited texture: its processed picture and palette.
void BM_PaletteJobOneEditedTexture(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Project p(size);
  p.ws.Options.RefinePalettes = state.range(1) != 0;
  GeneratePalettes(p.ws.Tree, p.ws.Options, p.dialogs);
  p.controller.AdoptPalettes();
  uint8_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Bitmap& picture = p.First->Image.Edit();
    for (int x = 0; x < size; ++x) picture.SetPixel(x, x, {++value, 0, 0});
    state.ResumeTiming();
    p.controller.RequestPalettes();
    p.controller.WaitUntilIdle();
  }
}

}  // namespace

BENCHMARK(BM_StrokeReleaseToInput)
    ->ArgNames({"size"})
    ->Arg(256)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteJobOneEditedTexture)
    ->ArgNames({"size", "refine"})
    ->Args({256, 0})
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
