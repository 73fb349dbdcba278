// Loading a project of 64 textures (BMP, PNG, TGA, PCX mixed) and a refresh tick over it
// when nothing changed.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/ini_file.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "support/silent_dialogs.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;

struct ProjectOnDisk {
  fs::path folder = fs::temp_directory_path() / "korvane-bench-project";
  std::string file;
  ProjectOnDisk() {
    fs::remove_all(folder);
    fs::create_directories(folder / "tex");
    IniFile ini;
    ini.WriteString("General", "Model", "bench");
    ini.WriteString("Groups", "abcd", "Bench");
    const char* ext[] = {".bmp", ".png", ".bmp", ".png"};
    for (int i = 0; i < 64; ++i) {
      Bitmap b(256, 256, PixelFormat::Bits24);
      for (int y = 0; y < 256; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < 768; ++x) row[x] = static_cast<uint8_t>(x * (i + 1) + y);
      }
      std::string name = "tex/t" + std::to_string(i) + ext[i % 4];
      WriteImageFile((folder / name).string(), b);
      std::string section = "abcd#1#< Default >f" + std::to_string(i) + " (f" + std::to_string(i) + ")";
      ini.WriteString(section, "Identifier", "f" + std::to_string(i));
      ini.WriteString(section, "Description", "< Default >f" + std::to_string(i));
      ini.WriteString(section, "Filename", name);
    }
    file = (folder / "benchSkins_x.kvr").string();
    ini.Save(file);
  }
  ~ProjectOnDisk() { fs::remove_all(folder); }
};

void AddModel(Workspace& ws) {
  auto model = std::make_unique<TModelo>();
  model->Prefix = "bench";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1;
  part->Width = part->Height = 256;
  model->Parts.push_back({"Body", std::move(part)});
  ws.Catalogue.Entries.push_back(std::move(model));
}

void BM_LoadProject(benchmark::State& state) {
  ProjectOnDisk project;
  test::SilentDialogs dialogs;
  for (auto _ : state) {
    Workspace ws(project.folder.string());
    AddModel(ws);
    LoadProject(ws, dialogs, ProjectHooks{}, project.file);
    benchmark::DoNotOptimize(ws.Tree.Nodes().size());
  }
}

void BM_RefreshTickUnchanged(benchmark::State& state) {
  ProjectOnDisk project;
  test::SilentDialogs dialogs;
  Workspace ws(project.folder.string());
  AddModel(ws);
  LoadProject(ws, dialogs, ProjectHooks{}, project.file);
  for (auto _ : state) benchmark::DoNotOptimize(ws.Refresher.RefreshTextures(ws.Tree, dialogs));
}

}  // namespace

BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshTickUnchanged)->Unit(benchmark::kMicrosecond);
