// How long the window goes without its events during long work: the longest gap between
// two calls that let it paint (events, bar steps, progress shown or closed) while loading a
// project of 25 pictures of 2048x2048 with its palettes, importing 90 pictures of 512x512
// with theirs, and compiling the loaded project (files, installed, UMOD). The aim is no gap over
// 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "compiler/compile_project.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/ini_file.h"
#include "platform/long_work.h"
#include "project/palettes.h"
#include "project/project_commands.h"
#include "project/skin_commands.h"
#include "project/workspace.h"
#include "support/silent_dialogs.h"
#include "support/test_pictures.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Turns every dialog call it overrides into a time stamp, so the longest stretch between two
// stamps is how long the window would have gone unpainted. Start begins a measurement and
// LongestMs ends it; the work under test must get this same object as its dialogs, or its calls go
// uncounted.
class GapDialogs : public test::SilentDialogs {
 public:
  void ShowProgress(const std::string&, bool) override { Mark(); }
  void SetProgress(int, int) override { Mark(); }
  void CloseProgress() override { Mark(); }
  void ProcessEvents() override { Mark(); }
  // Drops whatever was measured before, so setup done since construction or the last reading
  // doesn't count as a gap.
  void Start() {
    last_ = Clock::now();
    longest_ = {};
  }
  // Marks once more before reading, so the stretch after the last dialog call counts too. With
  // calls 30 and 110 ms after Start and the reading at 150 ms, the gaps are 30, 80 and 40, and the
  // result is 80.
  double LongestMs() {
    Mark();
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

 private:
  void Mark() {
    const auto now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
};

// The process id in the name keeps simultaneous runs apart. Declare it before anything that uses
// its files, as its destructor deletes the whole tree.
struct Folder {
  fs::path Path =
      fs::temp_directory_path() / ("korvane-bench-long-work-" + std::to_string(::getpid()));
  Folder() {
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~Folder() { fs::remove_all(Path); }
  std::string File(const std::string& name) const { return (Path / name).string(); }
};

// The catalogue takes ownership of the model. Its Prefix is the same text that WriteProject stores
// as the project's Model.
void AddModel(Workspace& ws, int size) {
  auto model = std::make_unique<TModelo>();
  model->Name = "Bench";
  model->Prefix = "bench";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1 | TModeloPart::AllowsFace;
  part->Width = part->Height = size;
  part->FormatNoTeamNoFace = part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  model->Parts.push_back({"Body", std::move(part)});
  ws.Catalogue.Entries.push_back(std::move(model));
}

// count PNG pictures named for import into skin abcd, section 1.
std::vector<std::string> WritePictures(const Folder& folder, int count, int size) {
  std::vector<std::string> paths;
  const Bitmap base = test::PlasmaPicture(size, 7);
  for (int i = 0; i < count; ++i) {
    Bitmap picture = base;
    // Changes one byte so that no two pictures are identical while plasma is generated only once;
    // the values stay distinct up to 256 pictures.
    picture.ScanLine(0)[0] = static_cast<uint8_t>(i);
    paths.push_back(folder.File("abcd1f" + std::to_string(i) + ".png"));
    WriteImageFile(paths.back(), picture);
  }
  return paths;
}

std::string WriteProject(const Folder& folder, const std::vector<std::string>& pictures) {
  IniFile ini;
  ini.WriteString("General", "Model", "bench");
  ini.WriteString("Groups", "abcd", "Bench");
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string id = "f" + std::to_string(i);
    // For i = 3 this gives "abcd#1#< Default >f3 (f3)"; abcd is the group written above.
    const std::string section = "abcd#1#< Default >" + id + " (" + id + ")";
    ini.WriteString(section, "Identifier", id);
    ini.WriteString(section, "Description", "< Default >" + id);
    ini.WriteString(section, "Filename", pictures[i]);
  }
  const std::string file = folder.File("benchSkins_x.kvr");
  ini.Save(file);
  return file;
}

void BM_LoadProjectLongestGap(benchmark::State& state) {
  Folder folder;
  const std::string project = WriteProject(folder, WritePictures(folder, 25, 2048));
  GapDialogs dialogs;
  double longest = 0;
  for (auto _ : state) {
    // A fresh workspace for each iteration, so the second load doesn't start from the first one's
    // project.
    Workspace ws(folder.Path.string());
    AddModel(ws, 2048);
    ProjectHooks hooks;
    // Passes the same dialogs as the load, so palette work run through this hook is measured with
    // it.
    hooks.GeneratePalettes = [&] { RegeneratePalettes(ws, dialogs); };
    dialogs.Start();
    LoadProject(ws, dialogs, hooks, project);
    // Start clears the gap on each iteration, so the worst one is carried here.
    longest = std::max(longest, dialogs.LongestMs());
  }
  state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_LoadProjectLongestGap)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportLongestGap(benchmark::State& state) {
  Folder folder;
  const std::vector<std::string> pictures = WritePictures(folder, 90, 512);
  GapDialogs dialogs;
  double longest = 0;
  for (auto _ : state) {
    Workspace ws(folder.Path.string());
    AddModel(ws, 512);
    // No project is loaded here, so the current model and the tree's project are set up by hand
    // before the import.
    ws.CurrentModel.Assign(*ws.Catalogue.Entries.front());
    ws.Tree.AddProject("benchSkins_x (bench)");
    dialogs.Start();
    {
      // The inner scope destroys the progress object before the palettes are made; the measurement
      // runs on across both.
      LongWork work(dialogs, "Importing textures...", static_cast<int>(pictures.size()));
      ImportTextures(ws.Tree, ws.CurrentModel, pictures, nullptr, false, &work);
    }
    RegeneratePalettes(ws, dialogs);
    longest = std::max(longest, dialogs.LongestMs());
  }
  state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_ImportLongestGap)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CompileLongestGap(benchmark::State& state) {
  Folder folder;
  const std::string project = WriteProject(folder, WritePictures(folder, 25, 2048));
  GapDialogs dialogs;
  Workspace ws(folder.Path.string());
  AddModel(ws, 2048);
  ProjectHooks hooks;
  hooks.GeneratePalettes = [&] { RegeneratePalettes(ws, dialogs); };
  // Loaded once, outside the timed loop; Start below discards the gaps this records.
  LoadProject(ws, dialogs, hooks, project);
  const auto target = static_cast<CompileTarget>(state.range(0));
  // Lies inside the temporary folder, so it is deleted with it, but it isn't emptied between
  // iterations.
  const std::string game = folder.File("game");
  fs::create_directories(game + "/System");
  fs::create_directories(game + "/Textures");
  double longest = 0;
  for (auto _ : state) {
    const CompileRequest request{
        ws.Tree, ws.CurrentModel, ws.Options, ws.ProjectFile, game, dialogs, {}, {}, {}};
    dialogs.Start();
    CompileProject(request, target);
    longest = std::max(longest, dialogs.LongestMs());
  }
  state.counters["longest_gap_ms"] = longest;
}
// Files, Install, Umod.
BENCHMARK(BM_CompileLongestGap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
