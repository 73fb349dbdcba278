// The skin library of a game folder with 300 skins (150 compiled demo packages of two skins
// each, with their INT files): reading every INT file, opening every package's tables and
// grouping the lines into skins. The window and the gallery do this before anything else, so
// it has to stay well under half a second. Figures at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/compile_project.h"
#include "demo/demo_writer.h"
#include "models/catalogue.h"
#include "project/palettes.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinlibrary/skin_library.h"
#include "support/silent_dialogs.h"
#include "util/strings.h"

namespace {

using namespace korvane;
namespace fs = std::filesystem;

struct GameFolder {
  fs::path Base =
      fs::temp_directory_path() / ("korvane-bench-library-" + std::to_string(::getpid()));
  std::string Home, Game;
  std::unique_ptr<Workspace> Ws;
  GameFolder() {
    const DemoOutput demo = WriteDemo((Base / "home").string());
    Home = demo.ProgramFolder;
    Game = (Base / "game").string();
    Ws = std::make_unique<Workspace>(Home);
    Ws->RebuildCatalogue();
    test::SilentDialogs dialogs;
    LoadProject(*Ws, dialogs, {}, demo.Project);
    RegeneratePalettes(*Ws, dialogs);
    CompileRequest request{Ws->Tree,       Ws->CurrentModel, Ws->Options, Ws->ProjectFile,
                           Ws->GameFolder, dialogs,          {},          {}};
    const CompiledFiles files = WritePackageFiles(request);
    fs::create_directories(Game + "/Textures");
    fs::create_directories(Game + "/System");
    const std::string lines = ReadText(files.Int);
    for (int i = 0; i < 150; ++i) {
      const std::string name = "KorvaneDemoSkins_N" + std::to_string(i);
      fs::copy_file(files.Utx, Game + "/Textures/" + name + ".utx");
      std::string text = lines;
      for (size_t at = 0; (at = text.find("KorvaneDemoSkins_Demo", at)) != std::string::npos;
           at += name.size())
        text.replace(at, 21, name);
      WriteText(Game + "/System/" + name + ".int", text);
    }
  }
  ~GameFolder() {
    std::error_code ec;
    fs::remove_all(Base, ec);
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

void BM_ListGameSkins(benchmark::State& state) {
  static GameFolder folder;
  size_t skins = 0;
  for (auto _ : state) skins = ReadGameSkins(folder.Game, folder.Ws->Catalogue).Skins.size();
  state.counters["skins"] = static_cast<double>(skins);
}
BENCHMARK(BM_ListGameSkins)->Unit(benchmark::kMillisecond);

}  // namespace

// Figures (RelWithDebInfo, one core of the shared build machine, eight builds running beside):
//   BM_ListGameSkins  22.6 ms for 300 skins (150 packages and INT files)
