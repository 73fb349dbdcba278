// The project file reader over arbitrary INI text, with a fixed model of two sections.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/ini_file.h"
#include "project/project_file.h"
#include "project/texture_tree.h"
#include "support/silent_dialogs.h"

// Every input shares a model of two parts and an empty catalogue, both built once. The bytes
// become project text, then an INI file, from which the options are read first, because the
// context that reads the textures carries them. Input may be refused or throw a standard
// exception, and both end the run normally; an overlong warning traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  static TModelo model;
  // The model is static, so this fills it on the first input only.
  if (model.Parts.empty()) {
    model.Name = "Fuzz";
    model.Prefix = "fuzz";
    for (int n : {1, 2}) {
      auto part = std::make_unique<TModeloPart>();
      part->Flags = static_cast<uint32_t>(n);
      part->Width = part->Height = 4;
      model.Parts.push_back({n == 1 ? "Body" : "Head", std::move(part)});
    }
  }
  static ModelCatalogue catalogue;
  try {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<ProjectText> read = ReadProjectText(text);
    if (!read) return 0;
    for (const std::string& damage : read->Damage)
      if (damage.size() > 300) __builtin_trap();  // a warning line quotes a bounded piece
    IniFile ini = IniFile::Parse(read->Text);
    ArbolTexturas tree;
    // The project node must exist before the loop below dereferences tree.Project().
    tree.AddProject("P (fuzz)");
    ProjectOptions options;
    ReadProjectOptions(ini, options);
    korvane::test::SilentDialogs dialogs;
    ProjectContext context{tree, model, catalogue, options, "/nonexistent-korvane-fuzz", dialogs};
    ProjectReadNotes notes;
    ReadProjectTextures(context, ini, notes);
    for (TreeNode* n : tree.Nodes()) (void)CompareNodes(*n, *tree.Project());
  } catch (const std::exception&) {
  }
  return 0;
}
