// Loading a project of 64 textures (BMP, PNG, TGA, PCX mixed) and a refresh tick over it
// when nothing changed; the stress case of 500 texture entries naming 100 pictures, with
// the memory the loaded project holds and the process's peak; and loading and compiling
// projects of 1,000 and 5,000 entries all naming one 256x256 picture (run first, so the
// process's peak is theirs).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "support/silent_dialogs.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;

// entries texture entries naming pictures distinct files (entry i names file i % pictures).
struct ProjectOnDisk {
  fs::path folder =
      fs::temp_directory_path() / ("korvane-bench-project-" + std::to_string(::getpid()));
  std::string file;
  explicit ProjectOnDisk(int entries = 64, int pictures = 64) {
    fs::remove_all(folder);
    fs::create_directories(folder / "tex");
    IniFile ini;
    ini.WriteString("General", "Model", "bench");
    ini.WriteString("Groups", "abcd", "Bench");
    for (int i = 0; i < pictures; ++i) {
      Bitmap b(256, 256, PixelFormat::Bits24);
      for (int y = 0; y < 256; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < 768; ++x) row[x] = static_cast<uint8_t>(x * (i + 1) + y);
      }
      WriteImageFile((folder / Picture(i)).string(), b);
    }
    for (int i = 0; i < entries; ++i) {
      std::string name = Picture(i % pictures);
      std::string section =
          "abcd#1#< Default >f" + std::to_string(i) + " (f" + std::to_string(i) + ")";
      ini.WriteString(section, "Identifier", "f" + std::to_string(i));
      ini.WriteString(section, "Description", "< Default >f" + std::to_string(i));
      ini.WriteString(section, "Filename", name);
    }
    file = (folder / "benchSkins_x.kvr").string();
    ini.Save(file);
  }
  static std::string Picture(int i) {
    const char* ext[] = {".bmp", ".png", ".bmp", ".png"};
    return "tex/t" + std::to_string(i) + ext[i % 4];
  }
  ~ProjectOnDisk() { fs::remove_all(folder); }
};

// The section is 256x256, the size of the pictures ProjectOnDisk writes, and the prefix repeats
// the model name stored in its project file.
void AddModel(Workspace& ws) {
  auto model = std::make_unique<TModelo>();
  model->Prefix = "bench";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1;
  part->Width = part->Height = 256;
  part->FormatNoTeamNoFace = part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  model->Parts.push_back({"Body", std::move(part)});
  ws.Catalogue.Entries.push_back(std::move(model));
}

void LoadEachTime(benchmark::State& state, const ProjectOnDisk& project) {
  test::SilentDialogs dialogs;
  for (auto _ : state) {
    Workspace ws(project.folder.string());
    AddModel(ws);
    LoadProject(ws, dialogs, ProjectHooks{}, project.file);
    benchmark::DoNotOptimize(ws.Tree.Nodes().size());
  }
}

void BM_LoadProject(benchmark::State& state) {
  LoadEachTime(state, ProjectOnDisk());
}

// The project is loaded once and its files are not touched afterwards, so each timed call meets
// the unchanged case.
void BM_RefreshTickUnchanged(benchmark::State& state) {
  ProjectOnDisk project;
  test::SilentDialogs dialogs;
  Workspace ws(project.folder.string());
  AddModel(ws);
  LoadProject(ws, dialogs, ProjectHooks{}, project.file);
  for (auto _ : state) benchmark::DoNotOptimize(ws.Refresher.RefreshTextures(ws.Tree, dialogs));
}

// Linux reports ru_maxrss in kilobytes, hence the division by 1024. It is a high-water mark of the
// whole process and never falls, so a benchmark also reports the peak of those run before it.
double PeakRssMB() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Adds the bytes in use inside the malloc arenas to those in blocks mapped separately. glibc
// serves large requests, such as picture buffers, by mapping, so the first figure alone could miss
// much of a project.
size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_LoadProjectOf500Entries(benchmark::State& state) {
  ProjectOnDisk project(500, 100);
  test::SilentDialogs dialogs;
  size_t held = 0;
  for (auto _ : state) {
    size_t before = HeapInUse();
    Workspace ws(project.folder.string());
    AddModel(ws);
    LoadProject(ws, dialogs, ProjectHooks{}, project.file);
    // Must be read while ws is still alive. The difference then covers the workspace, its model
    // and the loaded project, and the largest of the iterations is kept.
    held = std::max(held, HeapInUse() - before);
    benchmark::DoNotOptimize(ws.Tree.Nodes().size());
  }
  state.counters["held_MB"] = static_cast<double>(held) / (1 << 20);
  state.counters["peak_rss_MB"] = PeakRssMB();
}

// What korvane-cli project info reads: a project of very many entries naming a few pictures,
// each entry's picture read aside as the window would.
void BM_LoadProjectOf10000Entries(benchmark::State& state) {
  LoadEachTime(state, ProjectOnDisk(10000, 4));
}

// What korvane-cli compile does: load with palettes, then write the package to its file.
void BM_CompileProjectNamingOnePicture(benchmark::State& state) {
  ProjectOnDisk project(static_cast<int>(state.range(0)), 1);
  test::SilentDialogs dialogs;
  size_t package = 0;
  for (auto _ : state) {
    Workspace ws(project.folder.string());
    AddModel(ws);
    // The pictures checked at the load and read again by the compile, which makes the palettes.
    ProjectHooks hooks;
    hooks.PicturesOnDemand = true;
    LoadProject(ws, dialogs, hooks, project.file);
    CompileRequest request{ws.Tree, ws.CurrentModel, ws.Options, ws.ProjectFile,
                           "",      dialogs,         {},         {}};
    request.PicturesFromFiles = true;
    PackageBuild build = BuildPackageFiles(request);
    files::StagedFiles staged;
    build.StageUtx(staged, build.Files.Utx);
    staged.Commit();
    package = static_cast<size_t>(std::filesystem::file_size(build.Files.Utx));
  }
  state.counters["package_MB"] = static_cast<double>(package) / (1 << 20);
  state.counters["peak_rss_MB"] = PeakRssMB();
}

}  // namespace

BENCHMARK(BM_CompileProjectNamingOnePicture)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProjectOf500Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProjectOf10000Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshTickUnchanged)->Unit(benchmark::kMicrosecond);
