// A project of 24 textures at 2048x2048, each its own picture (so each has its own palette to
// make) and its own face (so the package names each apart), on a one-section model written
// beside it: the large case of the window's pace tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "image/image_io.h"
#include "models/model_description.h"
#include "models/model_extension_file.h"
#include "platform/ini_file.h"
#include "support/test_pictures.h"

namespace korvane::test {

// The one-section model ("giant", its section 2048x2048 with faces) in home's CustomModels,
// so home is the program folder.
inline void WriteLargeModel(const std::filesystem::path& home, int size = 2048) {
  TModelo model;
  model.Name = "Giant";
  model.Prefix = "giant";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1 | TModeloPart::AllowsFace;
  part->Width = part->Height = size;
  part->FormatNoTeamNoFace = part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  model.Parts.push_back({"Body", std::move(part)});
  std::filesystem::create_directories(home / "CustomModels");
  WriteModelExtensionFile(model, (home / "CustomModels/Giant.kvre").string());
}

struct LargeProject {
  static constexpr int kTextures = 24;
  static constexpr int kSize = 2048;
  // The project file; the model lies in home's CustomModels, so home is the program folder.
  std::string Project;

  explicit LargeProject(const std::filesystem::path& home) {
    const auto file = [&home](const std::string& name) { return (home / name).string(); };
    WriteLargeModel(home);
    IniFile ini;
    ini.WriteString("General", "Model", "giant");
    ini.WriteString("Groups", "abcd", "Big");
    const Bitmap base = PlasmaPicture(kSize, 5, 0);
    for (int i = 0; i < kTextures; ++i) {
      const std::string id = "f" + std::to_string(i);
      Bitmap picture = base;
      for (int x = 0; x < kSize; ++x) picture.SetPixel(x, i, {static_cast<uint8_t>(i * 10), 0, 0});
      WriteImageFile(file(id + ".bmp"), picture);
      const std::string section = "abcd#1#< Default >" + id + " (" + id + ")";
      ini.WriteString(section, "Identifier", id);
      ini.WriteString(section, "Description", "< Default >" + id);
      ini.WriteString(section, "Filename", id + ".bmp");
    }
    Project = file("giantSkins_big.kvr");
    ini.Save(Project);
  }
};

}  // namespace korvane::test
